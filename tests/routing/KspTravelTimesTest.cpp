// Travel times from one place (VertexMap::filterVertexByDuration).
#include <gtest/gtest.h>

#include <ctime>
#include <limits>
#include <map>
#include <vector>

#include "data/DataManager.h"
#include "data/Node.h"
#include "data/Path.h"
#include "data/ScheduleParser.h"
#include "routing/StepFreeSeam.h"
#include "routing/VertexMap.h"

namespace {

using Velm::Data::Node;
using Velm::Data::Path;
using Velm::Data::Schedule;
using Velm::Routing::Vertex;
using Velm::Routing::VertexMap;

// The value a vertex carries in the result when no open route leads to it.
constexpr float kUnreached = std::numeric_limits<float>::max();

// A type 1 path with the same time for ordinary and step-free use, so the step-free setting cannot
// change the expected times.
Path walkway(int id, int from, int to, double duration, std::vector<Schedule> schedules = {}) {
    return Path(id, 1, from, to, true, duration, duration, 0.0f, false, false, duration, duration, 30, "",
                std::move(schedules));
}

// 1 -> 2 -> 3 (4 s and 6 s), 3 -> 1 back, 5 at the same place as 2 (0 s), 4 reachable only
// through a gate that closes at 09:00 venue time, 6 reaches 1 but nothing reaches 6.
class TravelTimes : public ::testing::Test {
protected:
    void SetUp() override {
        store = Velm::DataManager::getInstance();
        savedPaths = store->paths;
        // Wednesday 2026-12-30 04:00 UTC, 12:00 venue time.
        Velm::ScheduleParser::setClock([] { return static_cast<std::time_t>(1798603200); });
        // Open on all weekdays, so that the hour alone decides whether the gate is passable.
        std::vector<int> everyDay{0, 1, 2, 3, 4, 5, 6};
        Schedule morningOnly("00:00", "01:00", 0, everyDay); // 08:00-09:00 venue time
        store->paths = {walkway(10, 1, 2, 4),
                        walkway(11, 2, 3, 6),
                        walkway(12, 3, 1, 5),
                        walkway(13, 2, 5, 0),
                        walkway(14, 3, 4, 2, {morningOnly}),
                        walkway(15, 6, 1, 1)};
        std::vector<Node> nodes;
        // The nodes stand 10 apart on a line, yet the expected times follow the path durations: 5
        // lies 30 units from 2 and is still 0 s away.
        for (int id = 1; id <= 6; ++id)
            nodes.emplace_back(id, 1, static_cast<float>(10 * id), 0.0f, 0.0f, 1, std::vector<int>{});
        map = std::make_unique<VertexMap>(nodes, store->paths);
    }
    // The path list and the clock are shared by the process; without this, later tests would see
    // this network and a fixed time.
    void TearDown() override {
        store->paths = savedPaths;
        Velm::ScheduleParser::setClock({});
    }
    // Runs the query and returns the times by node id. The map loses the order of the answer, so
    // the ids are also kept in sequence to check that times never decrease; equal times may come
    // in either order.
    std::map<int, float> times(int from, float maximum) {
        std::map<int, float> out;
        std::vector<int> order;
        for (auto [u, t] : map->filterVertexByDuration(map->getVertexByID(from), maximum)) {
            out[u->getId()] = t;
            order.push_back(u->getId());
        }
        // Ascending travel time.
        std::vector<float> ts;
        for (int id : order) ts.push_back(out[id]);
        EXPECT_TRUE(std::is_sorted(ts.begin(), ts.end()));
        return out;
    }

    Velm::DataManager* store = nullptr;
    std::vector<Path> savedPaths;
    std::unique_ptr<VertexMap> map;
};

TEST_F(TravelTimes, WithoutMaximumEveryOtherVertexIsListedUnreachedAtTheLargestFloat) {
    // A negative maximum means no limit. The start itself is not listed. At noon the gate is
    // closed, so 4 counts as unreached, as does 6.
    std::map<int, float> expected{{2, 4.f}, {3, 10.f}, {4, kUnreached}, {5, 4.f}, {6, kUnreached}};
    EXPECT_EQ(times(1, -1), expected);
}

TEST_F(TravelTimes, MaximumKeepsOnlyStrictlyShorterNonZeroTimes) {
    // 3 is exactly 10 s away and a maximum of 10 excludes it. From 2, vertex 1 takes 6+5=11 s and
    // stays under 12.
    std::map<int, float> fromOne{{2, 4.f}, {5, 4.f}};
    EXPECT_EQ(times(1, 10), fromOne);
    // 5 stands where 2 is: 0 s away, so it is left out.
    std::map<int, float> fromTwo{{3, 6.f}, {1, 11.f}};
    EXPECT_EQ(times(2, 12), fromTwo);
}

TEST_F(TravelTimes, OpenGateIsUsedClosedGateIsNot) {
    EXPECT_EQ(times(3, -1).at(4), kUnreached);
    // 08:30 venue time: the gate is open.
    Velm::ScheduleParser::setClock([] { return static_cast<std::time_t>(1798603200 - 3.5 * 3600); });
    // The map was not rebuilt after the clock moved, so opening hours are judged at the time of
    // the query.
    EXPECT_EQ(times(3, -1).at(4), 2.f);
}

TEST_F(TravelTimes, PlaceOutsideTheNetworkGivesNothing) {
    Vertex stranger(42);
    EXPECT_TRUE(map->filterVertexByDuration(&stranger, -1).empty());
    EXPECT_TRUE(map->filterVertexByDuration(nullptr, -1).empty());
}

TEST_F(TravelTimes, CurrentPositionTravelsOverItsPartialLegsOnly) {
    // Two-way walkway 7 <-> 8 of 40 s; standing a quarter along it from 7.
    store->paths.push_back(walkway(20, 7, 8, 40));
    store->paths.push_back(walkway(21, 8, 7, 40));
    std::vector<Node> nodes{Node(7, 1, 0.f, 100.f, 0.f, 1, {}), Node(8, 1, 40.f, 100.f, 0.f, 1, {})};
    map->updateByNodesAndPaths(nodes, store->paths);
    Vertex here(Vertex::kCurrentLocationId, 10.f, 100.f, 0.f, 1);
    map->addCustomVertex(&here, true);
    ASSERT_EQ(here.getOutgoingEdges().size(), 2u);
    std::map<int, float> got = times(Vertex::kCurrentLocationId, 100);
    // The position is 10 of 40 units along a 40 s walkway, so its legs take 10 s to 7 and 30 s to
    // 8. Going to 8 by way of 7 would take 10+40=50 s and must not win.
    std::map<int, float> expected{{7, 10.f}, {8, 30.f}};
    EXPECT_EQ(got, expected);
    // The map holds a pointer to here, a local variable, so it has to be taken out before the test
    // returns.
    map->removeCustomVertex(&here);
}

} // namespace
