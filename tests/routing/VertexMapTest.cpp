/*
 * Builds small walking networks from node and path records, some written by hand and some read
 * from a character drawing, and checks the graph a VertexMap makes of them. The cases follow a
 * map's life: the first build, rebuilds with changed records, snapping a point to the nearest
 * walkway, and splicing a temporary vertex into the walkway beside it. Edge order matters
 * throughout, because edge sets iterate newest first and ties between edges are settled by that
 * order. Two answers are compared with a simpler source: lookup by id with the vertex tree, and
 * snapping with a linear scan. The step-free setting lives outside the map and is read when the
 * map is built, so it has to be in place before the constructor runs.
 */
#include <cfloat>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "support/StepFreeRouting.h"
#include "support/AsciiFloor.h"
#include "support/LogCapture.h"
#include "support/scans/ReferenceScans.h"
#include "routing/StepFreeSeam.h"
#include "routing/VertexMap.h"

using Velm::Data::Node;
using Velm::Data::Path;
using Velm::Routing::BaseEdge;
using Velm::Routing::Edge;
using Velm::Routing::Point;
using Velm::Routing::Vertex;
using Velm::Routing::VertexMap;
using Velm::Testing::AsciiFloor;
using Velm::Testing::nearestPolylineLocationToCoordinateLinear;

namespace {

// The helper takes duration before distance, while Path takes distance first, so the two change
// places in the call. A negative step-free figure means "same as the ordinary one"; a step-free
// value of 0 is therefore passed on as a real 0.
Path makePath(int id, int type, int from, int to, double duration, double distance = 10.0, int blueDot = 30,
              double stepFreeDuration = -1.0, double stepFreeDistance = -1.0) {
    return Path(id, type, from, to, true, distance, duration, 0.0f, false, false,
                stepFreeDistance < 0 ? distance : stepFreeDistance, stepFreeDuration < 0 ? duration : stepFreeDuration,
                blueDot, "", {});
}

// The map id moves from second place in Node to an optional last argument, so that single-floor
// cases can leave it out. Height is fixed at 0 and the POI list is empty; tests that need either
// call Node directly.
Node makeNode(int id, float x, float y, int mapId = 1) { return Node(id, mapId, x, y, 0.0f, 1, {}); }

// Keeps the iteration order of the edge set, so a comparison with a literal list checks the order
// as well as the members.
std::vector<int> outgoingIds(const Vertex* v) {
    std::vector<int> ids;
    for (const Edge* e : v->outgoingEdges) ids.push_back(e->getId());
    return ids;
}

// Holds the step-free setting for one scope and resets it in the destructor, which also runs when
// a failed ASSERT returns early. Without that, the setting would leak into the tests that follow.
struct StepFreeGuard {
    explicit StepFreeGuard(bool on) { Velm::Testing::setStepFreeRouting(on); }
    ~StepFreeGuard() { Velm::Testing::resetStepFreeRouting(); }
};

// A---B      walkway A-B two ways (10 cells = 100 units, 10 s each way),
// |          B-C one way east,
// C>--D      C-D one way; A-C two ways.
const char* kFloor = R"(
A---------B
|
C>--------D
)";

} // namespace

TEST(VertexMapBuild, VerticesCarryNodeDataAndEdgesIterateNewestFirst) {
    std::vector<Node> nodes{Node(1, 7, 10.f, 20.f, 3.f, 1, {100, 101}), makeNode(2, 50, 20, 7)};
    // All three paths join the same two nodes, but their weights 5, 8 and 9 differ, so none counts
    // as a twin and all three edges are kept.
    std::vector<Path> paths{makePath(10, 1, 1, 2, 5.0), makePath(11, 4, 1, 2, 8.0), makePath(12, 13, 1, 2, 9.0)};
    VertexMap map(nodes, paths);

    Vertex* a = map.getVertexByID(1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getMapId(), 7);
    EXPECT_EQ(a->getPosition(), Point(10.f, 20.f, 3.f));
    EXPECT_EQ(a->getPoiIds(), (std::vector<int>{100, 101}));
    EXPECT_EQ(outgoingIds(a), (std::vector<int>{12, 11, 10}));
    // The leg type between two nodes is that of the path listed last.
    const Edge* first = a->outgoingEdges.firstTo(map.getVertexByID(2));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getPathType(), 13);
    EXPECT_EQ(map.getVertexByID(2)->incomingEdges.size(), 3u);
    EXPECT_EQ(map.getVertexByID(99), nullptr);
    EXPECT_EQ(map.edges.size(), 3u);
}

// The edge sets and the id table follow different rules. Twins are judged by ends and weight, not
// by id, so weights 5, 5 and 7 leave two outgoing edges. The table is keyed by id alone: it still
// lists the refused 21, and 20 leads to the later edge of weight 7.
TEST(VertexMapBuild, TwinEdgeIsRefusedButRepeatedIdReplacesTableEntry) {
    // Declared ahead of the map because the warning is logged while the constructor runs.
    Velm::Testing::LogCapture log;
    std::vector<Node> nodes{makeNode(1, 0, 0), makeNode(2, 10, 0)};
    // 21 is a twin of 20 (same ends, same weight); 20 appears twice with different weights.
    std::vector<Path> paths{makePath(20, 1, 1, 2, 5.0), makePath(21, 1, 1, 2, 5.0), makePath(20, 1, 1, 2, 7.0)};
    VertexMap map(nodes, paths);
    Vertex* a = map.getVertexByID(1);
    EXPECT_EQ(a->outgoingEdges.size(), 2u);
    ASSERT_EQ(map.edges.count(20), 1u);
    EXPECT_DOUBLE_EQ(map.edges.at(20)->getWeight(), 7.0);
    EXPECT_EQ(map.edges.count(21), 1u);
    EXPECT_TRUE(log.containsFragment("path id 20 is repeated"));
}

TEST(VertexMapBuild, EdgeTableIsAscendingWhateverThePathOrderAndLaterRepeatsWin) {
    Velm::Testing::LogCapture log;
    std::vector<Node> nodes{makeNode(1, 0, 0), makeNode(2, 10, 0), makeNode(3, 20, 0)};
    // The repeats of 10 and 30 have other ends as well as other weights, so a repeated id replaces
    // the table entry whatever the path joins. Taken in order, 10 goes from 2.0 to 4.0 and 30 from
    // 1.0 to 5.0, while 20 keeps 3.0.
    std::vector<Path> paths{makePath(30, 1, 1, 2, 1.0), makePath(10, 1, 2, 3, 2.0), makePath(20, 1, 3, 1, 3.0),
                            makePath(10, 1, 3, 2, 4.0), makePath(30, 1, 2, 1, 5.0)};
    VertexMap map(nodes, paths);
    std::vector<std::pair<int, double>> table;
    for (const auto& [id, e] : map.getEdges()) table.emplace_back(id, e->getWeight());
    EXPECT_EQ(table, (std::vector<std::pair<int, double>>{{10, 4.0}, {20, 3.0}, {30, 5.0}}));
    // 15 lies between two existing ids, so a lookup that settles for the next higher key would
    // wrongly find 20.
    EXPECT_EQ(map.edges.count(15), 0u);
    EXPECT_THROW(map.edges.at(15), std::out_of_range);
    // One warning per replacing path, in the order the paths are listed.
    std::vector<std::string> warnings;
    for (const std::string& m : log.messages()) {
        if (m.find("is repeated") != std::string::npos) warnings.push_back(m);
    }
    // The fourth path replaces 10 and the fifth replaces 30, so the warnings come in that order.
    // The message for 30 is second because of the list, not because 30 is the larger id.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("path id 10 "), std::string::npos);
    EXPECT_NE(warnings[1].find("path id 30 "), std::string::npos);
}

TEST(VertexMapBuild, RebuildWithHigherDegreesRefillsEveryEdgeSet) {
    std::vector<Node> nodes{makeNode(1, 0, 0), makeNode(2, 10, 0), makeNode(3, 0, 10), makeNode(4, 10, 10)};
    VertexMap map(nodes, {makePath(1, 1, 1, 2, 1.0)});
    Vertex here(Vertex::kCurrentLocationId, 5, 1, 0, 1);
    // Spliced before the rebuild on purpose: the rebuild then has to cope with a registered vertex
    // whose legs came from the old edges.
    map.addCustomVertex(&here, true);
    // Node 1 goes from one outgoing edge to three, node 2 from one incoming edge to two.
    std::vector<Path> more{makePath(1, 1, 1, 2, 2.0), makePath(2, 1, 1, 3, 2.0), makePath(3, 1, 1, 4, 2.0),
                           makePath(4, 1, 4, 2, 2.0), makePath(5, 1, 2, 1, 2.0)};
    map.updateByNodesAndPaths(nodes, more);
    // The same records a second time must give the same lists, so a rebuild starts each edge set
    // afresh instead of adding to what it held.
    map.updateByNodesAndPaths(nodes, more);
    EXPECT_EQ(outgoingIds(map.getVertexByID(1)), (std::vector<int>{3, 2, 1}));
    std::vector<int> into2;
    for (const Edge* e : map.getVertexByID(2)->incomingEdges) into2.push_back(e->getId());
    EXPECT_EQ(into2, (std::vector<int>{4, 1}));
    map.removeCustomVertex(&here);
    map.addCustomVertex(&here, true);
    std::vector<std::pair<int, double>> legs;
    for (const Edge* e : here.outgoingEdges) legs.emplace_back(e->getToVertex()->getId(), e->getWeight());
    // The position is halfway along 1-2, whose paths now weigh 2.0, so each leg weighs 1.0. With
    // the first network's weight of 1.0 the legs would be 0.5. The leg back to node 1 exists only
    // because path 5 added the way 2 to 1.
    EXPECT_EQ(legs, (std::vector<std::pair<int, double>>{{2, 1.0}, {1, 1.0}}));
    map.removeCustomVertex(&here);
}

// Ids are looked up without the vertex tree; whatever changes the vertices,
// the answer stays the tree's.
TEST(VertexMapBuild, LookupByIdAgreesWithTheVertexTreeThroughEveryChange) {
    std::vector<Node> nodes{makeNode(1, 0, 0), makeNode(2, 10, 0), makeNode(3, 0, 10), makeNode(9, 10, 10)};
    std::vector<Path> paths{makePath(1, 1, 1, 2, 1.0), makePath(2, 1, 2, 9, 1.0)};
    VertexMap map(nodes, paths);
    Vertex here(Vertex::kCurrentLocationId, 5, 1, 0, 1);
    Vertex shadow(3, 1, 9, 0, 1); // a custom vertex with a node's id
    Vertex far(1000000, 4, 4, 0, 1);
    // The steps run in order on one map and each starts from what the last one left, so moving or
    // dropping a row changes what the later rows test.
    const struct {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"built", [] {}},
        {"the position spliced in", [&] { map.addCustomVertex(&here, true); }},
        {"a vertex made for an id between the nodes'", [&] { map.obtainVertexById(5); }},
        {"one for an id far beyond them", [&] { map.obtainVertexById(50000); }},
        {"a custom vertex hides a node", [&] { map.addCustomVertex(&shadow, true); }},
        {"and goes, taking the id with it", [&] { map.removeCustomVertex(&shadow); }},
        {"a custom vertex with a far id", [&] { map.addCustomVertex(&far, false); }},
        {"rebuilt from more records",
         [&] {
             nodes.push_back(makeNode(40, 20, 20));
             map.updateByNodesAndPaths(nodes, paths);
         }},
        {"the position and the far vertex removed",
         [&] {
             map.removeCustomVertex(&here);
             map.removeCustomVertex(&far);
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // Besides the ids in use, the list holds their neighbours, such as 4, 41, 49999 and
        // 999999, where a lookup by position would slip by one or read past its end. Negative ids
        // are included because the current location uses -999.
        for (int id : {-999, -1, 0, 1, 2, 3, 4, 5, 9, 10, 40, 41, 49999, 50000, 999999, 1000000}) {
            // The tree is the reference here. Only agreement is asserted, so a step may change
            // which ids exist without this loop needing an edit.
            const auto it = map.getVertices().find(id);
            EXPECT_EQ(map.getVertexByID(id), it == map.getVertices().end() ? nullptr : it->second) << "id " << id;
        }
    }
}

TEST(VertexMapBuild, StepFreeFlagChoosesWeightsAndConditionAtBuildTime) {
    std::vector<Node> nodes{makeNode(1, 0, 0), makeNode(2, 10, 0)};
    // Ordinary figures are 5.0 and 10.0, step-free ones 50.0 and 12.0; no two are equal, so a
    // mix-up of duration and distance or of the two modes shows.
    std::vector<Path> paths{makePath(1, 1, 1, 2, 5.0, 10.0, 30, 50.0, 12.0)};
    {
        StepFreeGuard on(true);
        VertexMap map(nodes, paths);
        const Edge* e = map.edges.at(1);
        EXPECT_DOUBLE_EQ(e->getWeight(), 50.0);
        EXPECT_DOUBLE_EQ(e->getDistance(), 12.0);
        EXPECT_EQ(e->getCondition(), BaseEdge::STEP_FREE);
    }
    // Built after the guard's scope has ended, from the same records, so the difference comes from
    // the setting alone.
    VertexMap map(nodes, paths);
    EXPECT_DOUBLE_EQ(map.edges.at(1)->getWeight(), 5.0);
    EXPECT_EQ(map.edges.at(1)->getCondition(), BaseEdge::NORMAL);
}

TEST(VertexMapBuild, RebuildKeepsVerticesOfVanishedNodesWithoutStaleEdges) {
    std::vector<Node> nodes{makeNode(1, 0, 0), makeNode(2, 10, 0), makeNode(3, 20, 0)};
    VertexMap map(nodes, {makePath(1, 1, 1, 2, 5.0), makePath(2, 1, 3, 2, 5.0)});
    // The pointer is kept across the rebuild to show that the vertex object itself survives, not
    // just that some vertex with id 3 exists.
    Vertex* three = map.getVertexByID(3);
    map.updateByNodesAndPaths({makeNode(1, 1, 0), makeNode(2, 10, 0)}, {makePath(1, 1, 1, 2, 6.0)});
    EXPECT_EQ(map.getVertexByID(3), three);
    // Node 3 used to have path 2 going out. That path is gone from the new records, so its edge
    // must not remain on the surviving vertex.
    EXPECT_TRUE(three->outgoingEdges.empty());
    EXPECT_EQ(map.getVertexByID(1)->getPosition(), Point(1, 0, 0));
    EXPECT_DOUBLE_EQ(map.getVertexByID(1)->outgoingEdges.firstTo(map.getVertexByID(2))->getWeight(), 6.0);
    // Snapping still works over what is left.
    double d = 0;
    EXPECT_EQ(map.nearestPolylineLocationToCoordinate(Point(5, 3, 0), 1, BaseEdge::WALKWAY, &d), Point(5, 0, 0));
}

TEST(VertexBasics, IdZeroReadsAsMinusOneAndCopyDropsIncomingAndPois) {
    Vertex zero(0);
    EXPECT_EQ(zero.getId(), -1);
    VertexMap map({Node(1, 2, 1, 1, 0, 1, {5}), makeNode(2, 0, 0, 2)},
                  {makePath(1, 1, 1, 2, 1.0), makePath(2, 1, 2, 1, 1.0)});
    // The copy keeps the id, the map id and the outgoing edges. It still compares equal to the
    // original below, so equality does not depend on incoming edges or POIs.
    Vertex copy(*map.getVertexByID(1));
    EXPECT_EQ(copy.getId(), 1);
    EXPECT_EQ(copy.getMapId(), 2);
    EXPECT_EQ(copy.outgoingEdges.size(), 1u);
    EXPECT_TRUE(copy.incomingEdges.empty());
    EXPECT_TRUE(copy.getPoiIds().empty());
    EXPECT_TRUE(copy == *map.getVertexByID(1));
}

// Edge sets start in slots lent by the network and move to their own array
// when they outgrow them; a copy never shares the lent slots.
TEST(VertexBasics, EdgeSetOutgrowsLentSlotsKeepingOrderAndTwinRule) {
    Vertex a(1), b(2), c(3);
    // Edges 1 and 3 are twins, with equal ends and weight under different ids; edge 4 shares those
    // ends but weighs 2.0, so it is accepted. The sets hold pointers into this vector, so it must
    // not be resized while they are in use.
    std::vector<Edge> edges{Edge(1, &a, &b, 1.0, 1.0, 30, false, BaseEdge::NORMAL, BaseEdge::WALKWAY),
                            Edge(2, &a, &c, 1.0, 1.0, 30, false, BaseEdge::NORMAL, BaseEdge::WALKWAY),
                            Edge(3, &a, &b, 1.0, 1.0, 30, false, BaseEdge::NORMAL, BaseEdge::WALKWAY),
                            Edge(4, &a, &b, 2.0, 1.0, 30, false, BaseEdge::NORMAL, BaseEdge::WALKWAY)};
    auto ids = [](const Velm::Routing::EdgeSet& set) {
        std::vector<int> out;
        for (const Edge* e : set) out.push_back(e->getId());
        return out;
    };
    Velm::Routing::EdgeSet set;
    Velm::Routing::EdgeSet copy;
    {
        // The slots belong to this inner scope, so they are freed before the checks further down
        // read the two sets.
        auto lent = std::make_unique<Edge*[]>(2);
        set.borrow(lent.get(), 2);
        EXPECT_TRUE(set.insert(&edges[0]));
        EXPECT_TRUE(set.insert(&edges[1]));
        // Copied while the set still sits in the lent slots, the one moment when a plain pointer
        // copy would leave both sets sharing them.
        copy = set;
        EXPECT_FALSE(set.insert(&edges[2])); // twin of edge 1
        EXPECT_TRUE(set.insert(&edges[3])); // past the lent slots
        EXPECT_EQ(ids(set), (std::vector<int>{4, 2, 1}));
        EXPECT_TRUE(set.erase(&edges[1]));
        EXPECT_FALSE(set.erase(&edges[1]));
    } // the lent slots are gone; neither set may still point into them
    EXPECT_EQ(ids(set), (std::vector<int>{4, 1}));
    EXPECT_EQ(ids(copy), (std::vector<int>{2, 1}));
    // Edges 1 and 4 both lead to b; the newer one, 4, is returned. The copy was taken before edge
    // 4 went in, and it holds the same Edge objects rather than duplicates.
    EXPECT_EQ(set.firstTo(&b), &edges[3]);
    EXPECT_EQ(copy.firstWithId(1), &edges[0]);
    set.clear();
    EXPECT_TRUE(set.empty());
    // Edge 3 was refused earlier as a twin of edge 1. Clearing removed edge 1, so the same insert
    // now succeeds.
    EXPECT_TRUE(set.insert(&edges[2]));
    EXPECT_EQ(ids(set), (std::vector<int>{3}));
}

TEST(VertexMapSnap, NearestWalkwayCases) {
    // A---B on y=0, a staircase S-T right beside the query points, C-D on map 2.
    std::vector<Node> nodes{makeNode(1, 0, 0),    makeNode(2, 100, 0),   makeNode(3, 0, 20),
                            makeNode(4, 100, 20), makeNode(5, 0, 50, 2), makeNode(6, 100, 50, 2)};
    // The last argument gives each path its own stay time, 11, 22 or 33, so the value read after a
    // snap tells which path was chosen.
    std::vector<Path> paths{makePath(1, 1, 1, 2, 10, 10, 11), makePath(2, 4, 3, 4, 10, 10, 22),
                            makePath(3, 8, 5, 6, 10, 10, 33)};
    VertexMap map(nodes, paths);
    struct Case {
        const char* name;
        Point p;
        int mapId;
        Point expected;
        double distance;
        int blueDot;
    };
    // At (50, 19) the staircase is 1 away and the walkway 19, yet the walkway wins because path
    // type 4 is not a walkway. (104, 3) lies past the end, so it clamps to (100, 0) at a distance
    // of sqrt(16 + 9) = 5. The node case gives distance 0 although the query is 4 higher, so
    // height does not count there.
    const Case cases[] = {
        {"on a node keeps its z", Point(100, 0, 4), 1, Point(100, 0, 4), 0.0, 11},
        {"beside a staircase", Point(50, 19, 0), 1, Point(50, 0, 0), 19.0, 11},
        {"beyond an end clamps", Point(104, 3, 0), 1, Point(100, 0, 0), 5.0, 11},
        {"walkway of the second kind", Point(25, 40, 0), 2, Point(25, 50, 0), 10.0, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double d = -1;
        EXPECT_EQ(map.nearestPolylineLocationToCoordinate(c.p, c.mapId, BaseEdge::WALKWAY, &d), c.expected);
        EXPECT_DOUBLE_EQ(d, c.distance);
        EXPECT_EQ(map.getLastBlueDotStayTime(), c.blueDot);
    }
    double d = -1;
    // No walkway exists on map 9, so the result is a default Point and the distance is DBL_MAX.
    // Callers have to test the distance, since the point alone looks like a real origin. The 33
    // checked next was left by the last row of the table.
    EXPECT_EQ(map.nearestPolylineLocationToCoordinate(Point(5, 5, 0), 9, BaseEdge::WALKWAY, &d), Point());
    EXPECT_EQ(d, DBL_MAX);
    EXPECT_EQ(map.getLastBlueDotStayTime(), 33); // untouched by a miss
}

TEST(VertexMapSnap, EqualDistancesGoToLowestVertexIdThenNewestEdge) {
    // Two parallel walkways at equal distance from the query; vertex 1 is visited first.
    std::vector<Node> nodes{makeNode(4, 0, 10), makeNode(5, 100, 10), makeNode(1, 0, -10), makeNode(2, 100, -10)};
    // Both walkways are 10 away from the query. Vertex 1 wins although its node and its paths are
    // listed after those of vertex 4, and of its two edges path 3, the later one, supplies the
    // stay time 13. Their weights 1 and 2 differ, so they are not twins.
    std::vector<Path> paths{makePath(1, 1, 4, 5, 1, 1, 45), makePath(2, 1, 1, 2, 1, 1, 12),
                            makePath(3, 12, 1, 2, 2, 1, 13)};
    VertexMap map(nodes, paths);
    EXPECT_EQ(map.nearestPolylineLocationToCoordinate(Point(50, 0, 0), 1, BaseEdge::WALKWAY), Point(50, -10, 0));
    EXPECT_EQ(map.getLastBlueDotStayTime(), 13);
    EXPECT_EQ(nearestPolylineLocationToCoordinateLinear(map, Point(50, 0, 0), 1, BaseEdge::WALKWAY), Point(50, -10, 0));
    EXPECT_EQ(map.getLastBlueDotStayTime(), 13);
}

TEST(VertexMapSplice, QuarterAlongTwoWayAndOneWayWalkways) {
    // A-B two ways (duration 40 s, 20 m); C>D one way.
    std::vector<Node> nodes{makeNode(1, 0, 0), makeNode(2, 100, 0), makeNode(3, 0, 50), makeNode(4, 100, 50)};
    std::vector<Path> paths{makePath(1, 1, 1, 2, 40, 20), makePath(2, 1, 2, 1, 40, 20), makePath(3, 1, 3, 4, 40, 20)};
    VertexMap map(nodes, paths);
    struct Case {
        const char* name;
        float x, y;
        std::vector<std::pair<int, double>> expected; // (to id, weight), newest first
    };
    // A quarter of the way along, the leg ahead costs 0.75 * 40 = 30 and the leg back 0.25 * 40 =
    // 10. The one-way walkway yields only the leg ahead, as there is no path to go back on.
    const Case cases[] = {
        {"two-way", 25, 3, {{2, 30.0}, {1, 10.0}}},
        {"one-way", 25, 47, {{4, 30.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vertex here(Vertex::kCurrentLocationId, c.x, c.y, 0, 1);
        map.addCustomVertex(&here, true);
        EXPECT_EQ(map.getVertexByID(-999), &here);
        std::vector<std::pair<int, double>> got;
        for (const Edge* e : here.outgoingEdges) got.emplace_back(e->getToVertex()->getId(), e->getWeight());
        EXPECT_EQ(got, c.expected);
        // The walkways take 40 s for 20 m, so a leg split in proportion has a distance of half its
        // weight.
        for (const Edge* e : here.outgoingEdges) EXPECT_DOUBLE_EQ(e->getDistance(), e->getWeight() / 2);
        // The map stores the address of this loop-local vertex, so it has to be taken out before
        // the iteration ends.
        map.removeCustomVertex(&here);
        EXPECT_EQ(map.getVertexByID(-999), nullptr);
        EXPECT_TRUE(here.outgoingEdges.empty());
        EXPECT_TRUE(map.customVertices.empty());
    }
}

// The legs of a spliced position carry float-precision weights and distances, as a
// venue path's figures do; this must hold in an optimised build too.
TEST(VertexMapSplice, LegFiguresAreRoundedToFloatPrecision) {
    std::vector<Node> nodes{makeNode(1, 0, 0), makeNode(2, 300, 0)};
    // Durations and lengths whose shares are no float.
    std::vector<Path> paths{makePath(1, 1, 1, 2, 10.1, 7.3), makePath(2, 1, 2, 1, 10.1, 7.3)};
    VertexMap map(nodes, paths);
    for (const float x : {100.0f, 1.0f, 299.7f, 123.456f}) {
        SCOPED_TRACE(x);
        Vertex here(Vertex::kCurrentLocationId, x, 1, 0, 1);
        map.addCustomVertex(&here, true);
        ASSERT_EQ(here.outgoingEdges.size(), 2u);
        for (const Edge* e : here.outgoingEdges) {
            // A leg's share is measured from the end it leads to: at x = 100 the leg to node 1
            // costs about 3.367 and the one to node 2 about 6.733.
            const double share = e->getToVertex()->getId() == 1 ? x / 300.0 : 1.0 - x / 300.0;
            // Equality with the value cast to float and back holds only if the figure is already a
            // float. The looser checks below then confirm the amount, with room for the rounding.
            EXPECT_EQ(e->getWeight(), static_cast<double>(static_cast<float>(e->getWeight())));
            EXPECT_EQ(e->getDistance(), static_cast<double>(static_cast<float>(e->getDistance())));
            EXPECT_NEAR(e->getWeight(), 10.1 * share, 1e-5);
            EXPECT_NEAR(e->getDistance(), 7.3 * share, 1e-5);
        }
        map.removeCustomVertex(&here);
    }
}

TEST(VertexMapSplice, FindNearbyReportsEndsRatiosAndEdgeIds) {
    AsciiFloor floor(kFloor);
    VertexMap map(floor.nodes(), floor.paths());
    Vertex here(Vertex::kCurrentLocationId, 30, 27, 0, 1); // just above C>D, 3/10 along
    Vertex* from = nullptr;
    Vertex* to = nullptr;
    double fromRatio = -1, toRatio = -1;
    int reverseId = -1, forwardId = -1;
    // Each ratio is the distance from that end as a share of the walkway: 30 of 100 units from C
    // gives 0.3, and D gets the remaining 0.7.
    map.findNearbyBetweenVertex(&here, &from, &fromRatio, &to, &toRatio, &reverseId, &forwardId);
    EXPECT_EQ(from->getId(), AsciiFloor::id('C'));
    EXPECT_EQ(to->getId(), AsciiFloor::id('D'));
    EXPECT_NEAR(fromRatio, 0.3, 1e-6);
    EXPECT_NEAR(toRatio, 0.7, 1e-6);
    EXPECT_EQ(reverseId, 0); // one way
    EXPECT_EQ(forwardId, floor.pathId('C', 'D'));

    // A->B and B->A are equally near; A has the lower id and is visited first.
    Vertex above(5, 30, 5, 0, 1);
    map.findNearbyBetweenVertex(&above, &from, &fromRatio, &to, &toRatio, &reverseId, &forwardId);
    EXPECT_EQ(from->getId(), AsciiFloor::id('A'));
    EXPECT_EQ(to->getId(), AsciiFloor::id('B'));
    EXPECT_EQ(reverseId, floor.pathId('B', 'A'));
    EXPECT_EQ(forwardId, floor.pathId('A', 'B'));

    Vertex elsewhere(6, 30, 5, 0, 2);
    Vertex* untouched = &here;
    // No walkway lies on map 2, so nothing is found and the output must stay as it was. It starts
    // as &here so that a write, even of null, would show. The other outputs are optional in this
    // call and passed as null.
    map.findNearbyBetweenVertex(&elsewhere, &untouched, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(untouched, &here);
}

TEST(VertexMapSplice, SplicedVertexTakesPartInSnappingAndIsSkippedWhenSplicingOthers) {
    AsciiFloor floor(kFloor);
    VertexMap map(floor.nodes(), floor.paths());
    Vertex here(Vertex::kCurrentLocationId, 40, 2, 0, 1);
    map.addCustomVertex(&here, true);
    ASSERT_EQ(here.outgoingEdges.size(), 2u);
    // The first point is the spliced vertex itself; the others lie on the walkway under it,
    // further along it and well away from it.
    for (const Point& p : {Point(40, 2, 0), Point(40, 0, 0), Point(70, 1, 0), Point(10, 30, 0)}) {
        double dIndex = 0, dLinear = 0;
        const Point a = map.nearestPolylineLocationToCoordinate(p, 1, BaseEdge::WALKWAY, &dIndex);
        // Read before the linear scan runs, because the comparison below reads the same field of
        // the map again afterwards.
        const int blueIndex = map.getLastBlueDotStayTime();
        const Point b = nearestPolylineLocationToCoordinateLinear(map, p, 1, BaseEdge::WALKWAY, &dLinear);
        EXPECT_EQ(a, b);
        // Compared exactly, without a tolerance, so the two searches must agree to the last bit.
        EXPECT_EQ(dIndex, dLinear);
        EXPECT_EQ(blueIndex, map.getLastBlueDotStayTime());
    }
    // Re-splicing moves the vertex and replaces its edges.
    map.removeCustomVertex(&here);
    // Moved only while it is out of the map, so the legs are computed afresh from the new place:
    // 60 of 100 units from A on a 10 s walkway gives 6 s back to A and 4 s on to B.
    here.x = 60;
    map.addCustomVertex(&here, true);
    std::vector<std::pair<int, double>> legs;
    for (const Edge* e : here.outgoingEdges) legs.emplace_back(e->getToVertex()->getId(), e->getWeight());
    ASSERT_EQ(legs.size(), 2u);
    EXPECT_EQ(legs[0].first, AsciiFloor::id('B'));
    EXPECT_NEAR(legs[0].second, 4.0, 1e-5);
    EXPECT_EQ(legs[1].first, AsciiFloor::id('A'));
    EXPECT_NEAR(legs[1].second, 6.0, 1e-5);
    // Removing a vertex that is not registered does nothing.
    Vertex stranger(-5);
    map.removeCustomVertex(&stranger);
    EXPECT_EQ(map.getVertexByID(-999), &here);
}

TEST(VertexMapSplice, WithoutConnectOnlyRegisters) {
    AsciiFloor floor(kFloor);
    VertexMap map(floor.nodes(), floor.paths());
    Vertex here(Vertex::kCurrentLocationId, 40, 2, 0, 1);
    // With false the vertex can be found by its id but has no legs, even though a walkway is only
    // 2 units away, so no route can start from it.
    map.addCustomVertex(&here, false);
    EXPECT_EQ(map.getVertexByID(-999), &here);
    EXPECT_TRUE(here.outgoingEdges.empty());
    map.removeCustomVertex(&here);
}
