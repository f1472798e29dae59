// Two escalators of the same kind close together are one ride to the floor
// the second one reaches; the walk between them is measured leg by leg.
#include <gtest/gtest.h>

#include <vector>

#include "HandRoute.h"
#include "engine/GuidanceBuilder.h"

namespace Velm::Engine {
namespace {

using Routing::BaseEdge;

TEST(TransitChainTest, ASecondEscalatorCloseAfterTheFirstIsChained) {
    struct Case {
        const char* why;
        std::vector<double> walks; // metres of each walking leg between rides, a 0 starts the next ride
        int expectedMapId; // floor the look-ahead says the ride reaches
    };
    // Floor 1 -> 2 by escalator, walking legs on floor 2, escalator to 3, and so on.
    const Case cases[] = {
        {"one short leg between", {30}, 3},
        {"one long leg between", {50}, 2},
        {"two legs adding up past the limit", {25, 25}, 2},
        {"two legs within it", {15, 15}, 3},
        {"a third ride after a long walk is not chained", {10, 0, 60}, 3},
        {"a third ride after a short walk is", {10, 0, 20}, 4},
    };
    for (const Case& c : cases) {
        std::vector<HandRoute::Stop> stops = {{0, 0, 1}, {0, 100, 1}, {0, 100, 2}};
        std::vector<BaseEdge::PathType> legs = {BaseEdge::WALKWAY, BaseEdge::ESCALATOR_UP};
        std::vector<HandRoute::Figures> figures = {{}, {}};
        int floor = 2;
        float x = 0;
        for (double metres : c.walks) {
            if (metres == 0) {
                legs.push_back(BaseEdge::ESCALATOR_UP);
                figures.push_back({});
                stops.push_back({x, 100, ++floor});
                continue;
            }
            x += 10;
            legs.push_back(BaseEdge::WALKWAY);
            figures.push_back({1.0, metres, false});
            stops.push_back({x, 100, floor});
        }
        legs.push_back(BaseEdge::ESCALATOR_UP);
        figures.push_back({});
        stops.push_back({x, 100, ++floor});
        legs.push_back(BaseEdge::WALKWAY);
        figures.push_back({});
        stops.push_back({x + 10, 100, floor});

        HandRoute route(stops, legs, figures);
        TransitLookAhead state;
        GuidanceBuilder::approach(
            route.nodes, route.vertices[0], [] { return 180.0f; }, [](float, float) { return Data::Area(); }, 1.0,
            state);
        EXPECT_EQ(state.transitType, BaseEdge::ESCALATOR_UP) << c.why;
        EXPECT_EQ(state.transitStartMapId, 1) << c.why;
        EXPECT_EQ(state.transitMapId, c.expectedMapId) << c.why;
    }
}

} // namespace
} // namespace Velm::Engine
