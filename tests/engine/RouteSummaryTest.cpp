// The remaining route's figures, summed straight from hand-built legs.
#include <gtest/gtest.h>

#include "HandRoute.h"
#include "engine/RouteSummary.h"

namespace Velm::Engine {
namespace {

using Routing::BaseEdge;
constexpr auto W = BaseEdge::WALKWAY;

TEST(RouteSummaryTest, TotalsAddEveryLegAndKeepTheLastQueueFedTime) {
    // 10 m walk, a security queue whose 300 s come from the queue feed, 20 m
    // walk, a second fed queue of 120 s, 5 m walk.
    HandRoute route({{0, 0, 1}, {0, 10, 1}, {0, 50, 1}, {0, 70, 1}, {0, 90, 1}, {0, 95, 1}},
                    {W, BaseEdge::SECURITY, W, BaseEdge::CUSTOMS, W},
                    {{8, 10, false}, {300, 40, true}, {16, 20, false}, {120, 20, true}, {4, 5, false}});
    const RouteTotals totals = totalRoute(route.nodes);
    EXPECT_FLOAT_EQ(totals.metres, 95.0f);
    EXPECT_FLOAT_EQ(totals.seconds, 448.0f);
    EXPECT_TRUE(totals.apiTime);
    EXPECT_DOUBLE_EQ(totals.apiSeconds, 120.0) << "the last fed leg's time";

    // A node whose next vertex has no edge from it counts nothing: the
    // security queue's leg is gone, and with it the first fed time.
    std::vector<Routing::PathNode> nodes = route.nodes;
    nodes[1].next = route.at(3);
    const RouteTotals broken = totalRoute(nodes);
    EXPECT_FLOAT_EQ(broken.metres, 95.0f - 40.0f);
    EXPECT_FLOAT_EQ(broken.seconds, 448.0f - 300.0f);

    const RouteTotals none = totalRoute({});
    EXPECT_EQ(none.metres, 0.0f);
    EXPECT_EQ(none.seconds, 0.0f);
    EXPECT_FALSE(none.apiTime) << "an empty route";
}

} // namespace
} // namespace Velm::Engine
