/*
 * Checks what a finished route can answer about itself: whether it equals another, which kinds of
 * leg it uses, which of its points is nearest to a position, and how it is trimmed to start at the
 * user. Most tests build a small floor, link vertices into a route by hand and compare with worked
 * numbers. The nearest-point search and the trim are also run against simple reference versions in
 * this file, which visit the legs or nodes one by one from the end. Routes hold bare pointers to
 * vertices, so the network has to outlive them, and a custom vertex must leave the map before it
 * goes out of scope.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <memory>
#include <random>

#include "routing/GeoCoordinate.h"
#include "routing/PathResult.h"
#include "routing/VertexMap.h"
#include "support/AsciiFloor.h"

using Velm::Routing::BaseEdge;
using Velm::Routing::Edge;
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
        // The leading blank lines put L and M level with D, on a map of their own. The leg D-L of
        // type 7 links the two maps, and L-M is the lift of type 6.
        floor.addFloor("\n\n\n\n\n   L   M\n", 2);
        floor.connect('L', 'M', 6, 60.0, true);
        floor.connect('D', 'L', 7, 30.0);
        map = std::make_unique<VertexMap>(floor.nodes(), floor.paths());
    }

    // Looks a vertex up by the letter it has in the drawing.
    Vertex* v(char name) { return map->getVertexByID(AsciiFloor::id(name)); }

    // A route over the named vertices, typed by the first edge of each leg.
    PathResult route(std::vector<Vertex*> stops, Vertex* from = nullptr) {
        // Links each stop to its neighbours, with null before the first and after the last. The
        // path type of a leg is stored twice, as nextPathType of its start and as previousPathType
        // of its end.
        PathResult result;
        int previousType = -1;
        for (std::size_t i = 0; i < stops.size(); ++i) {
            PathNode node(i ? stops[i - 1] : nullptr, stops[i], i + 1 < stops.size() ? stops[i + 1] : nullptr);
            node.previousPathType = previousType;
            const auto* edge = node.getNextEdge();
            // The last stop has no next edge and keeps the type of the leg that led to it. The
            // same happens to a leg for which the network has no edge.
            node.nextPathType = edge ? edge->getPathType() : previousType;
            previousType = node.nextPathType;
            result.nodes.push_back(node);
        }
        // from may be a vertex that is not among the stops, such as the user's position; the
        // trimming tests rely on that.
        result.from = from ? from : stops.front();
        result.to = stops.back();
        return result;
    }

    // The map is built from the floor's nodes and paths, so floor is declared first and destroyed
    // last.
    AsciiFloor floor;
    std::unique_ptr<VertexMap> map;
};

} // namespace

TEST_F(RouteFixture, EqualityComparesVerticesOnly) {
    PathResult a = route({v('A'), v('B'), v('C')});
    PathResult b = a;
    // Weight and leg types are changed on purpose: two routes over the same vertices must stay
    // equal.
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
    // The answer comes from the type stored in the route's node; the network's edge is untouched
    // by this change.
    r.nodes[1].nextPathType = 14;
    EXPECT_TRUE(r.isIntersectPathType(14));
}

TEST_F(RouteFixture, NearestPointOnRouteAndRemainingLength) {
    // The length reported as remaining is the sum of the counting legs, with the matched leg
    // replaced by the stretch from the nearest point to its end. Legs before the match stay in the
    // sum. At (85,35) the point is 15 from D, so the result is 120-40+15=95.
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
        // Starting at -1 shows that the call really wrote both values.
        double d = -1, remaining = -1;
        Vertex* from = nullptr;
        Vertex* to = nullptr;
        EXPECT_EQ(r.nearestPolylineLocationToCoordinate(c.p, 1, BaseEdge::WALKWAY, &d, &remaining, &from, &to),
                  c.expected);
        EXPECT_DOUBLE_EQ(d, c.distance);
        // Leg lengths are summed in single precision, hence a tolerance here and not for the
        // distance.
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
        // from starts as a real vertex so that the reset can be seen: with no leg to match, the
        // distance and the length keep their -1, but the vertex output is set to null. The to
        // output is left off, as it is optional.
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
    // The trim looks from the end for the last vertex that here has a leg to. That is B, so A is
    // dropped, here is put in front of B, and the count stays at 4.
    r.optimizeResult(map.get());
    ASSERT_EQ(r.nodes.size(), 4u);
    EXPECT_EQ(r.nodes[0].current, &here);
    EXPECT_EQ(r.nodes[0].previous, nullptr);
    EXPECT_EQ(r.nodes[0].next, v('B'));
    // The new first node takes its type from the leg that joins here to B, a walkway.
    EXPECT_EQ(r.nodes[0].nextPathType, 1);
    EXPECT_EQ(r.nodes[1].current, v('B'));
    EXPECT_EQ(r.nodes[1].previous, &here);
    EXPECT_EQ(r.nodes[2].current, v('C'));
    EXPECT_EQ(r.nodes[3].current, v('D'));
    // The position is spliced again, with legs to both ends of its walkway.
    EXPECT_EQ(here.outgoingEdges.size(), 2u);
    EXPECT_EQ(map->getVertexByID(-999), &here);
    // The map still points to here, which dies with this test.
    map->removeCustomVertex(&here);
}

TEST_F(RouteFixture, OptimizeLeavesARouteWithNoReachableVertexUnchanged) {
    Vertex here(Vertex::kCurrentLocationId, 20, 10, 0, 1); // its walkway is A-B
    map->addCustomVertex(&here, true);
    // The legs of here lead to A and B, and this route visits neither, so there is no place to
    // join it and it must stay as it was.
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
    // A and C are both on the walkway line but have no edge between them, so the answer is null,
    // as it is for a node without vertices.
    EXPECT_EQ(PathNode(nullptr, v('A'), v('C')).getNextEdge(), nullptr);
    EXPECT_EQ(PathNode().getNextEdge(), nullptr);
}

namespace {

// The route's nearest point measured on every leg, one after the other from
// the end: what the pruned search must answer bit for bit.
Point nearestOnEveryLeg(const PathResult& r, Point p, int mapId, double* distance, double* remaining, Vertex** fromOut,
                        Vertex** toOut) {
    double min = DBL_MAX;
    // Kept as float and added up from the end of the route on purpose: rounding depends on both,
    // and the results are compared without tolerance.
    float sum = 0.0f;
    bool found = false;
    Point best;
    Vertex* bestFrom = nullptr;
    Vertex* bestTo = nullptr;
    for (auto it = r.nodes.rbegin(); it != r.nodes.rend(); ++it) {
        Vertex* current = it->current;
        Vertex* next = it->next;
        // Legs that are not walkable neither match nor add to the length.
        if (!current || !next || !BaseEdge::isWalkable(it->nextPathType)) continue;
        // A leg also needs an edge in the network and both ends on one map; otherwise it is passed
        // over entirely.
        if (!current->outgoingEdges.firstTo(next) || current->mapId != next->mapId) continue;
        const Point a(current->x, current->y, current->z);
        const Point b(next->x, next->y, next->z);
        float d = 0.0f;
        const Point q = Velm::Routing::GeoCoordinate::nearestPointToPointOnLineSegment(p, a, b, &d);
        // The map asked for limits which legs can match, but not which are summed: walkways on
        // other maps still add to the length below. The strict comparison, with the walk starting
        // at the end, gives a tie to the leg nearest the end.
        if (next->mapId == mapId && static_cast<double>(d) < min) {
            best = q;
            bestFrom = current;
            bestTo = next;
            min = d;
            found = true;
        }
        sum += a.distance(b);
    }
    *fromOut = bestFrom;
    *toOut = bestTo;
    // With no match the vertex outputs are already null at this point, while distance and
    // remaining are left as the caller set them.
    if (!found) return Point(0.0f, 0.0f, 0.0f);
    *distance = min;
    *remaining = sum - bestFrom->getPosition().distance(bestTo->getPosition()) + best.distance(bestTo->getPosition());
    return best;
}

// A long seeded route over a small lattice (so legs tie and the route passes
// the same walkways again), on two maps, with lifts, legs without an edge and
// a far-off coordinate offset that makes float rounding matter.
struct LatticeRoute {
    LatticeRoute(unsigned seed, float offset) {
        // The seed fixes the whole route, so a failure can be repeated from the seed and offset in
        // the trace.
        std::mt19937 rng(seed);
        // Coordinates fall on a 13 by 13 grid with steps of 5, so several of the 60 vertices can
        // share a spot or a line.
        std::uniform_int_distribution<int> cell(0, 12);
        for (int id = 1; id <= 60; ++id)
            vertices.push_back(std::make_unique<Vertex>(id, offset + 5.0f * static_cast<float>(cell(rng)),
                                                        offset + 5.0f * static_cast<float>(cell(rng)), 0.0f,
                                                        id % 7 == 0 ? 2 : 1));
        std::uniform_int_distribution<int> pick(0, static_cast<int>(vertices.size()) - 1);
        Vertex* at = vertices[0].get();
        Vertex* previous = nullptr;
        for (int k = 0; k < 300; ++k) {
            Vertex* next = vertices[pick(rng)].get();
            // A leg from a vertex to itself is skipped, so a route can have somewhat fewer than
            // 300 legs.
            if (next == at) continue;
            const int roll = static_cast<int>(rng() % 10);
            const int type = roll == 0 ? BaseEdge::LIFT_UP : BaseEdge::WALKWAY;
            // One leg in ten has no edge: the route names it, the network lost it.
            if (roll != 1) {
                // edges owns the edge and the vertex keeps a bare pointer to it. A leg made
                // without an edge is typed as a walkway, and it still finds one if the same pair
                // was joined in an earlier round.
                edges.push_back(std::make_unique<Edge>(k, at, next, 1.0, 1.0, 0, false, BaseEdge::NORMAL,
                                                       static_cast<BaseEdge::PathType>(type)));
                at->outgoingEdges.insert(edges.back().get());
            }
            PathNode node(previous, at, next);
            node.nextPathType = type;
            route.nodes.push_back(node);
            previous = at;
            at = next;
        }
        // Closes the route with a node that has no next, as a real route ends, and repeats the
        // type of the last leg.
        PathNode last(previous, at, nullptr);
        last.nextPathType = route.nodes.back().nextPathType;
        route.nodes.push_back(last);
    }
    std::vector<std::unique_ptr<Vertex>> vertices;
    std::vector<std::unique_ptr<Edge>> edges;
    PathResult route;
};

} // namespace

TEST(PathResultNearest, AgreesWithMeasuringEveryLeg) {
    // Near one million, neighbouring floats are 0.0625 apart, so nearest points and distances are
    // rounded noticeably. A pruned search that bounds too tightly would then miss a leg that the
    // full search picks.
    for (const float offset : {0.0f, 1.0e6f, -3.7e4f}) {
        for (unsigned seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << " seed " << seed);
            const LatticeRoute lattice(seed, offset);
            std::mt19937 rng(seed * 31u);
            // Half steps land on vertices, on legs and between parallel legs.
            std::uniform_int_distribution<int> half(-4, 130);
            // In half steps the range gives -2 to 65, a little past the grid's 0 to 60, so points
            // outside the route's extent are tried as well.
            for (int k = 0; k < 400; ++k) {
                const Point p(offset + 0.5f * static_cast<float>(half(rng)),
                              offset + 0.5f * static_cast<float>(half(rng)), 0.0f);
                // Every fifth point asks for map 2, which holds just the 8 vertices whose id
                // divides by 7 and so offers few legs or none.
                const int mapId = k % 5 == 0 ? 2 : 1;
                double d = -1, remaining = -1, wantD = -1, wantRemaining = -1;
                Vertex *from = nullptr, *to = nullptr, *wantFrom = nullptr, *wantTo = nullptr;
                const Point got = lattice.route.nearestPolylineLocationToCoordinate(p, mapId, BaseEdge::WALKWAY, &d,
                                                                                    &remaining, &from, &to);
                const Point want =
                    nearestOnEveryLeg(lattice.route, p, mapId, &wantD, &wantRemaining, &wantFrom, &wantTo);
                // Exact comparison, with no tolerance. If neither side finds a leg, the distances
                // and lengths are both still -1 and the vertices null, so that case is compared
                // too.
                ASSERT_EQ(got.x, want.x) << k;
                ASSERT_EQ(got.y, want.y) << k;
                ASSERT_EQ(d, wantD) << k;
                ASSERT_EQ(remaining, wantRemaining) << k;
                ASSERT_EQ(from, wantFrom) << k;
                ASSERT_EQ(to, wantTo) << k;
            }
        }
    }
}

// The leg B-A matches, its end A is 10 away, and the four legs sum to 160, which gives
// 160-40+10=130. Had A-B been picked, the vertices would be swapped and the length 150.
TEST_F(RouteFixture, NearestTieGoesToTheLegNearestTheEnd) {
    // Out along A-B-C and back: every point of A-B is as near B-A, the later leg.
    const PathResult r = route({v('A'), v('B'), v('C'), v('B'), v('A')});
    double d = -1, remaining = -1;
    Vertex *from = nullptr, *to = nullptr;
    EXPECT_EQ(r.nearestPolylineLocationToCoordinate(Point(10, 14, 0), 1, BaseEdge::WALKWAY, &d, &remaining, &from, &to),
              Point(10, 10, 0));
    EXPECT_EQ(from, v('B'));
    EXPECT_EQ(to, v('A'));
    EXPECT_DOUBLE_EQ(d, 4.0);
    EXPECT_NEAR(remaining, 160 - 40 + 10, 1e-4);
}

namespace {

// The trim, made by copying the kept nodes: what trimming in place must leave.
void trimByCopying(PathResult& r) {
    std::vector<PathNode> kept;
    bool trimmed = false;
    // Walking from the end finds the last reachable visit first, so a route that doubles back is
    // cut as late as possible.
    for (auto it = r.nodes.rbegin(); it != r.nodes.rend(); ++it) {
        PathNode node = *it;
        const Edge* leg = r.from->outgoingEdges.firstTo(node.current);
        // A node that the start has no leg to is kept, and the search goes on towards the
        // beginning.
        if (!leg || !node.current) {
            kept.push_back(node);
            continue;
        }
        // The reachable node now follows the start, so its previous is redirected and a new first
        // node is added. Its previousPathType is left as it was. If the node is the start itself,
        // it is kept as it stands and no extra node is needed.
        if (node.current != r.from) {
            node.previous = r.from;
            kept.push_back(node);
            PathNode start(nullptr, r.from, node.current);
            start.nextPathType = leg->getPathType();
            kept.push_back(start);
        } else {
            kept.push_back(node);
        }
        trimmed = true;
        break;
    }
    // Nothing was reachable, so the route keeps its nodes.
    if (!trimmed) return;
    // The nodes were gathered from the end and have to be turned back into route order.
    std::reverse(kept.begin(), kept.end());
    r.nodes = std::move(kept);
}

// Compares the links and both path types of each node, because PathResult's own equality looks at
// vertices alone and would miss a wrong link or type.
void expectSameNodes(const PathResult& got, const PathResult& want) {
    // A size mismatch returns from this helper at once, which keeps the index below within both
    // lists.
    ASSERT_EQ(got.nodes.size(), want.nodes.size());
    for (std::size_t i = 0; i < got.nodes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got.nodes[i].previous, want.nodes[i].previous);
        EXPECT_EQ(got.nodes[i].current, want.nodes[i].current);
        EXPECT_EQ(got.nodes[i].next, want.nodes[i].next);
        EXPECT_EQ(got.nodes[i].previousPathType, want.nodes[i].previousPathType);
        EXPECT_EQ(got.nodes[i].nextPathType, want.nodes[i].nextPathType);
    }
}

} // namespace

TEST_F(RouteFixture, OptimizeTrimsInPlaceAsCopyingWould) {
    Vertex here(Vertex::kCurrentLocationId, 20, 10, 0, 1); // legs to A and B
    map->addCustomVertex(&here, true);
    // A self leg makes the position reachable from itself: the route then starts at its node.
    Edge self(900, &here, &here, 0.0, 0.0, 0, false, BaseEdge::NORMAL, BaseEdge::WALKWAY);
    const struct {
        const char* name;
        std::vector<Vertex*> stops;
    } cases[] = {
        {"the first node is the last reachable", {v('B'), v('C'), v('D')}},
        {"the second node is", {v('A'), v('B'), v('C')}},
        {"a later node is", {v('D'), v('C'), v('B'), v('C')}},
        {"doubling back, the last visit counts", {v('A'), v('B'), v('C'), v('B'), v('A')}},
        {"only the last node", {v('C'), v('D'), v('C'), v('B')}},
        {"nothing reachable", {v('C'), v('D'), v('L')}},
    };
    for (bool withSelfLeg : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (withSelfLeg ? ", self leg" : ""));
            std::vector<Vertex*> stops = c.stops;
            // Puts here second in the route. With stops B, C, D it is the last reachable node and
            // the route starts there; with A, B, C the later B still wins.
            if (withSelfLeg) stops.insert(stops.begin() + 1, &here);
            PathResult want = route(stops, &here);
            PathResult got = want;
            if (withSelfLeg) {
                // Without a network there is no re-splice to drop the self leg.
                here.outgoingEdges.insert(&self);
                got.optimizeResult(nullptr);
            } else {
                got.optimizeResult(map.get());
            }
            // The reference runs after the real trim, so it reads the legs that here has after
            // being spliced again, and before the self leg is erased, because it needs that leg as
            // well.
            trimByCopying(want);
            expectSameNodes(got, want);
            // Takes the self leg out again so that the next case starts with the ordinary legs.
            here.outgoingEdges.erase(&self);
        }
    }
    map->removeCustomVertex(&here);
}
