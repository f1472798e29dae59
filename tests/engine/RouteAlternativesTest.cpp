// Alternatives a person can choose between: a route that only swaps one short
// block of a parallel corridor is no alternative; the other corridor is, and
// it says what differs.
#include <gtest/gtest.h>

#include "engine/RouteAlternatives.h"
#include "engine/RouteSummary.h"
#include "EngineFixture.h"

namespace Velm::Testing {
namespace {

constexpr AsciiFloor::Options kTenMetreCells{100.0f, 0.1, 0.1, 30};

// Two corridors from A to B: the upper one 160 m, the lower one 200 m (20 m
// down, 160 m along, 20 m up), with a link on the way that lets a route swap
// blocks between them. The upper corridor has its security lane at C-D, the
// lower one at G-H.
class RouteAlternativesTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        AsciiFloor floor(pad("A-C-D---J-------B\n"
                             "|       |       |\n"
                             "E-G-H---K-------F\n"),
                         1, kTenMetreCells);
        floor.setType('C', 'D', 13).setType('G', 'H', 13);
        VenueDoc doc(floor);
        doc.pois = {poiJson(1, 1, 100, 100, {id('A')}), poiJson(2, 1, 1700, 100, {id('B')})};
        load(doc);
    }
};

TEST_F(RouteAlternativesTest, EachAlternativeReallyDiffersAndSaysHow) {
    const auto routes = Engine::findRouteAlternatives(*engine, 1, 2);
    ASSERT_GE(routes.size(), 2u);
    const auto& best = routes.front().route;
    EXPECT_EQ(routeIds(), (std::vector<int>{id('A'), id('C'), id('D'), id('J'), id('B')}))
        << "the engine keeps the best route as its route";
    EXPECT_TRUE(routes.front().differences.empty());
    for (size_t i = 1; i < routes.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& r = routes[i];
        EXPECT_LE(r.route.weight, best.weight * 1.3f);
        for (size_t j = 0; j < i; ++j) EXPECT_LE(Engine::sharedLengthFraction(r.route, routes[j].route), 0.7);
        EXPECT_FALSE(r.differences.empty());
    }
    // The lower corridor is among them, through the other security lane.
    bool lower = false;
    for (const auto& r : routes) {
        for (const auto& node : r.route.nodes) lower = lower || node.current->getId() == id('G');
        if (lower) {
            EXPECT_NE(std::find(r.differences.begin(), r.differences.end(), "another security check lane"),
                      r.differences.end());
            break;
        }
    }
    EXPECT_TRUE(lower);
}

TEST_F(RouteAlternativesTest, BothEndsInOneAreaWhoseKeyNamesNoHallStillGetAlternatives) {
    // The same corridors, each with a queued security lane of the hall North;
    // both POIs lie in the area T1_L7, which names no hall.
    AsciiFloor floor(pad("A-C D---J-------B\n"
                         "|       |       |\n"
                         "E-G H---K-------F\n"),
                     1, kTenMetreCells);
    VenueDoc doc(floor);
    const auto lane = [](int pathId, char from, char to) {
        return R"({"id":)" + std::to_string(pathId) + R"(,"path_type_id":13,"start_node_id":)" +
               std::to_string(id(from)) + R"(,"end_node_id":)" + std::to_string(id(to)) +
               R"(,"computed_distance":10,"computed_duration":1,"computed_disability_distance":10,)"
               R"("computed_disability_duration":1,"queue_key":"T1DEP@North"})";
    };
    doc.extraPaths = {lane(901, 'C', 'D'), lane(902, 'G', 'H')};
    doc.areas = {areaJson(5, "Terminal", 0, 0, 2000, 400, "T1_L7")};
    doc.pois = {poiJson(1, 1, 100, 100, {id('A')}), poiJson(2, 1, 1700, 100, {id('B')})};
    load(doc);

    const auto routes = Engine::findRouteAlternatives(*engine, 1, 2);
    ASSERT_GE(routes.size(), 2u);
    for (const auto& r : routes) EXPECT_TRUE(r.route.isIntersectPathType(13));
}

TEST_F(RouteAlternativesTest, LimitsLeaveOnlyTheBest) {
    struct Case {
        const char* what;
        Engine::AlternativeOptions options;
    };
    Engine::AlternativeOptions slowNotAllowed;
    slowNotAllowed.maxTimeFactor = 1.1; // the other ways take at least 1.25 times as long
    Engine::AlternativeOptions one;
    one.maxRoutes = 1;
    for (const Case& c : {Case{"time factor", slowNotAllowed}, Case{"one route", one}}) {
        const auto routes = Engine::findRouteAlternatives(*engine, 1, 2, c.options);
        ASSERT_EQ(routes.size(), 1u) << c.what;
    }
    EXPECT_TRUE(Engine::findRouteAlternatives(*engine, 1, 99).empty()) << "an unknown POI";
}

TEST_F(RouteAlternativesTest, SummaryNamesTheCheckpointAndTheFloorStretch) {
    const auto routes = Engine::findRouteAlternatives(*engine, 1, 2);
    ASSERT_FALSE(routes.empty());
    const Engine::RouteSummary s = Engine::summariseRoute(routes.front().route);
    ASSERT_EQ(s.steps.size(), 3u); // walk, security, walk
    EXPECT_EQ(s.steps[1].kind, 13);
    ASSERT_EQ(s.checkpoints.size(), 1u);
    EXPECT_TRUE(s.transits.empty());
    ASSERT_EQ(s.floors.size(), 1u);
    EXPECT_NEAR(s.floors[0].metres, 160.0, 0.01);
    EXPECT_NEAR(s.metres, 160.0, 0.01);
}

} // namespace
} // namespace Velm::Testing
