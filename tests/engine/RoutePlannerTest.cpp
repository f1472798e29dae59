// How routes collected from several searches are ordered and cut.
#include <gtest/gtest.h>

#include <vector>

#include "engine/RoutePlanner.h"

namespace Velm::Engine {
namespace {

using Routing::PathResult;

TEST(RoutePlannerTest, BestFirstOrdersByWeightKeepsTiesInOrderAndCuts) {
    // Each route is told apart by its weight and a tag in its node count.
    const auto route = [](float weight, size_t tag) {
        PathResult r;
        r.weight = weight;
        r.nodes.resize(tag);
        return r;
    };
    const std::vector<PathResult> collected = {route(5, 1), route(3, 2), route(5, 3), route(3, 4), route(1, 5)};
    struct Case {
        const char* why;
        int maxResults;
        std::vector<size_t> tags;
    };
    const Case cases[] = {
        {"all of them, lightest first, equal weights in the order found", -1, {5, 2, 4, 1, 3}},
        {"cut after the best three, a tie split by its order", 3, {5, 2, 4}},
        {"more asked than found", 9, {5, 2, 4, 1, 3}},
        {"none asked", 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<size_t> tags;
        for (const PathResult& r : RoutePlanner::bestFirst(collected, c.maxResults)) tags.push_back(r.nodes.size());
        EXPECT_EQ(tags, c.tags) << c.why;
    }
    EXPECT_TRUE(RoutePlanner::bestFirst({}, 3).empty()) << "nothing collected";
}

} // namespace
} // namespace Velm::Engine
