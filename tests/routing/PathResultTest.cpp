#include <gtest/gtest.h>

#include "routing/PathResult.h"
#include "routing/VertexMap.h"
#include "support/AsciiFloor.h"

using Velm::Routing::BaseEdge;
using Velm::Routing::PathNode;
using Velm::Routing::PathResult;
using Velm::Routing::Point;
using Velm::Routing::Vertex;
using Velm::Routing::VertexMap;
using Velm::Testing::AsciiFloor;

namespace {

// A---B---C   walkways, 40 units each (C-D 40 units down),
//         |   a lift L-M joins map 2 beside it.
//         D
class RouteFixture : public ::testing::Test {
protected:
    RouteFixture()
        : floor(R"(
A---B---C
        |
        |
        |
        D
)") {
        floor.addFloor("\n\n\n\n\n   L   M\n", 2);
        floor.connect('L', 'M', 6, 60.0, true);
        floor.connect('D', 'L', 7, 30.0);
        map = std::make_unique<VertexMap>(floor.nodes(), floor.paths());
    }

    Vertex* v(char name) { return map->getVertexByID(AsciiFloor::id(name)); }

    // A route over the named vertices, typed by the first edge of each leg.
    PathResult route(std::vector<Vertex*> stops, Vertex* from = nullptr) {
        PathResult result;
        int previousType = -1;
        for (std::size_t i = 0; i < stops.size(); ++i) {
            PathNode node(i ? stops[i - 1] : nullptr, stops[i], i + 1 < stops.size() ? stops[i + 1] : nullptr);
            node.previousPathType = previousType;
            const auto* edge = node.getNextEdge();
            node.nextPathType = edge ? edge->getPathType() : previousType;
            previousType = node.nextPathType;
            result.nodes.push_back(node);
        }
        result.from = from ? from : stops.front();
        result.to = stops.back();
        return result;
    }

    AsciiFloor floor;
    std::unique_ptr<VertexMap> map;
};

} // namespace

TEST_F(RouteFixture, EqualityComparesVerticesOnly) {
    PathResult a = route({v('A'), v('B'), v('C')});
    PathResult b = a;
    b.weight = 99;
    b.nodes[1].nextPathType = 13;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == route({v('A'), v('B')}));
    EXPECT_TRUE(a != route({v('C'), v('B'), v('A')}));
    EXPECT_TRUE(PathResult() == PathResult());
}

TEST_F(RouteFixture, IsIntersectPathTypeLooksAtLegKinds) {
    PathResult r = route({v('C'), v('D'), v('L'), v('M')});
    EXPECT_TRUE(r.isIntersectPathType(7));
    EXPECT_TRUE(r.isIntersectPathType(6));
    EXPECT_FALSE(r.isIntersectPathType(14));
    r.nodes[1].nextPathType = 14;
    EXPECT_TRUE(r.isIntersectPathType(14));
}

TEST_F(RouteFixture, NearestPointOnRouteAndRemainingLength) {
    const PathResult r = route({v('A'), v('B'), v('C'), v('D'), v('L'), v('M')});
    struct Case {
        const char* name;
        Point p;
        Point expected;
        char from, to;
        double distance, remaining;
    };
    const Case cases[] = {
        // Walkways only: A-B, B-C, C-D (40 each) = 120; the lift legs do not count.
        {"on the first leg", Point(10, 13, 0), Point(10, 10, 0), 'A', 'B', 3.0, 120 - 40 + 30},
        {"on the last walkway", Point(85, 35, 0), Point(80, 35, 0), 'C', 'D', 5.0, 120 - 40 + 15},
        {"on a vertex keeps the point's z", Point(40, 10, 2), Point(40, 10, 2), 'B', 'C', 0.0, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double d = -1, remaining = -1;
        Vertex* from = nullptr;
        Vertex* to = nullptr;
        EXPECT_EQ(r.nearestPolylineLocationToCoordinate(c.p, 1, BaseEdge::WALKWAY, &d, &remaining, &from, &to),
                  c.expected);
        EXPECT_DOUBLE_EQ(d, c.distance);
        EXPECT_NEAR(remaining, c.remaining, 1e-4);
        EXPECT_EQ(from, v(c.from));
        EXPECT_EQ(to, v(c.to));
    }
}

TEST_F(RouteFixture, NoCountingLegLeavesOutputsUntouched) {
    const struct {
        const char* name;
        PathResult r;
        int mapId;
    } cases[] = {
        {"lift legs only", route({v('D'), v('L'), v('M')}), 1},
        {"walkways on another map", route({v('A'), v('B'), v('C')}), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double d = -1, remaining = -1;
        Vertex* from = v('A');
        EXPECT_EQ(c.r.nearestPolylineLocationToCoordinate(Point(10, 10, 0), c.mapId, BaseEdge::WALKWAY, &d, &remaining,
                                                          &from),
                  Point());
        EXPECT_EQ(d, -1);
        EXPECT_EQ(remaining, -1);
        EXPECT_EQ(from, nullptr);
    }
}

TEST_F(RouteFixture, OptimizeStartsTheRouteAtTheUserAndSkipsPassedVertices) {
    // Half way along A-B, with the route still listing A.
    Vertex here(Vertex::kCurrentLocationId, 20, 10, 0, 1);
    map->addCustomVertex(&here, true);
    PathResult r = route({v('A'), v('B'), v('C'), v('D')}, &here);
    r.optimizeResult(map.get());
    ASSERT_EQ(r.nodes.size(), 4u);
    EXPECT_EQ(r.nodes[0].current, &here);
    EXPECT_EQ(r.nodes[0].previous, nullptr);
    EXPECT_EQ(r.nodes[0].next, v('B'));
    EXPECT_EQ(r.nodes[0].nextPathType, 1);
    EXPECT_EQ(r.nodes[1].current, v('B'));
    EXPECT_EQ(r.nodes[1].previous, &here);
    EXPECT_EQ(r.nodes[2].current, v('C'));
    EXPECT_EQ(r.nodes[3].current, v('D'));
    // The position is spliced again, with legs to both ends of its walkway.
    EXPECT_EQ(here.outgoingEdges.size(), 2u);
    EXPECT_EQ(map->getVertexByID(-999), &here);
    map->removeCustomVertex(&here);
}

TEST_F(RouteFixture, OptimizeLeavesARouteWithNoReachableVertexUnchanged) {
    Vertex here(Vertex::kCurrentLocationId, 20, 10, 0, 1); // its walkway is A-B
    map->addCustomVertex(&here, true);
    PathResult r = route({v('C'), v('D'), v('L')}, &here);
    const PathResult before = r;
    r.optimizeResult(map.get());
    EXPECT_TRUE(r == before);
    map->removeCustomVertex(&here);
}

TEST_F(RouteFixture, NextEdgeIsTheNewestEdgeToNext) {
    PathNode node(nullptr, v('L'), v('M'));
    ASSERT_NE(node.getNextEdge(), nullptr);
    EXPECT_EQ(node.getNextEdge()->getPathType(), 6);
    EXPECT_EQ(PathNode(nullptr, v('A'), v('C')).getNextEdge(), nullptr);
    EXPECT_EQ(PathNode().getNextEdge(), nullptr);
}
