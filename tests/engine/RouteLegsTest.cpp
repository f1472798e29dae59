/*
 * Compares the answers of RouteLegs, which keeps measured legs between refreshes, with those of
 * code that measures the whole route afresh. The fixture turns a drawn floor into a network and
 * adds the user's vertex to it, and snake() strings its vertices into a route. A test changes the
 * route or the network, calls refresh() with the nodes and the map, and then has
 * expectPlainAnswers() put the same questions to both sides. Route, network and test share
 * vertices by pointer, so a moved vertex changes the route at once, and refresh() has to come
 * before the next question.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/FixTracker.h"
#include "engine/RouteSummary.h"
#include "routing/PathResult.h"
#include "routing/RouteLegs.h"
#include "routing/VertexMap.h"
#include "support/AsciiFloor.h"

using Velm::Engine::FixTracker;
using Velm::Engine::RouteTotals;
using Velm::Engine::totalRoute;
using Velm::Routing::BaseEdge;
using Velm::Routing::PathNode;
using Velm::Routing::PathResult;
using Velm::Routing::Point;
using Velm::Routing::RouteLegs;
using Velm::Routing::Vertex;
using Velm::Routing::VertexMap;
using Velm::Testing::AsciiFloor;

namespace {

// A walkway lattice on map 1 and a lift from d up to a corridor on map 2; the
// route snakes over every row, rides up, comes back down and walks part of
// the last row again (so legs tie), starting at the user between A and B.
class KeptLegs : public ::testing::Test {
protected:
    KeptLegs()
        : floor(R"(
A---B---C---D---E---F
|   |   |   |   |   |
G---H---I---J---K---L
|   |   |   |   |   |
M---N---O---P---Q---R
|   |   |   |   |   |
S---T---U---V---W---X
|   |   |   |   |   |
Y---Z---a---b---c---d
)") {
        // Nine newlines and twenty spaces put e in the same row and column of its text as d, so
        // the lift joins two points that lie one above the other.
        floor.addFloor("\n\n\n\n\n\n\n\n\n                    e---f\n", 2);
        floor.connect('d', 'e', BaseEdge::LIFT_UP, 60.0, true);
        map = std::make_unique<VertexMap>(floor.nodes(), floor.paths());
        map->addCustomVertex(&here, true);
    }
    // The network holds a pointer to here, and here is declared last and so destroyed before map;
    // it has to be taken out while both still exist.
    ~KeptLegs() override { map->removeCustomVertex(&here); }

    Vertex* v(char name) { return map->getVertexByID(AsciiFloor::id(name)); }

    // '@' is the user's vertex.
    PathResult snake(const std::string& after = "BCDEFLKJIHGMNOPQRXWVUTSYZabcdefedcbaZ") {
        std::vector<Vertex*> stops{&here};
        for (char c : after) stops.push_back(c == '@' ? &here : v(c));
        PathResult result;
        int previousType = -1;
        for (std::size_t i = 0; i < stops.size(); ++i) {
            PathNode node(i ? stops[i - 1] : nullptr, stops[i], i + 1 < stops.size() ? stops[i + 1] : nullptr);
            node.previousPathType = previousType;
            const auto* edge = node.getNextEdge();
            // Where there is no edge, as after the last stop, the node repeats the type of the leg
            // before it. At d, for example, the type before is a walkway and the type after is the
            // lift.
            node.nextPathType = edge ? edge->getPathType() : previousType;
            previousType = node.nextPathType;
            result.nodes.push_back(node);
        }
        result.from = &here;
        result.to = stops.back();
        return result;
    }

    // Every answer of the kept legs is the plain walk's, to the bit.
    void expectPlainAnswers(const RouteLegs& legs, const PathResult& r) {
        for (int mapId : {1, 2}) {
            // Multiples of 2.5 are exact in a float, so the steps do not drift: 89 values of x up
            // to 213 and 41 of y up to 93 on each map.
            for (float x = -7.0f; x <= 215.0f; x += 2.5f) {
                for (float y = -7.0f; y <= 95.0f; y += 2.5f) {
                    const Point p(x, y, 0.0f);
                    // Both sides start from the same -1 and null, so an output that neither call
                    // writes still compares equal.
                    double d = -1, remaining = -1, keptD = -1, keptRemaining = -1;
                    Vertex *from = nullptr, *to = nullptr, *keptFrom = nullptr, *keptTo = nullptr;
                    const Point want =
                        r.nearestPolylineLocationToCoordinate(p, mapId, BaseEdge::WALKWAY, &d, &remaining, &from, &to);
                    const Point got = legs.nearest(r.nodes, p, mapId, &keptD, &keptRemaining, &keptFrom, &keptTo);
                    ASSERT_EQ(got.x, want.x) << x << "," << y << " map " << mapId;
                    ASSERT_EQ(got.y, want.y) << x << "," << y << " map " << mapId;
                    ASSERT_EQ(keptD, d) << x << "," << y << " map " << mapId;
                    ASSERT_EQ(keptRemaining, remaining) << x << "," << y << " map " << mapId;
                    ASSERT_EQ(keptFrom, from) << x << "," << y << " map " << mapId;
                    ASSERT_EQ(keptTo, to) << x << "," << y << " map " << mapId;
                    // Starting from 1 instead of zero lets a reset on one side only show up as a
                    // difference.
                    FixTracker::HallExit plainExit{1}, keptExit{1};
                    FixTracker::noteHallExit(plainExit, r.nodes, p, mapId);
                    FixTracker::noteHallExit(keptExit, r.nodes, p, mapId, &legs);
                    ASSERT_EQ(keptExit.inARow, plainExit.inARow) << x << "," << y << " map " << mapId;
                }
            }
        }
        // Exact equality is meant here too: float sums depend on the order of adding, so totals
        // put together from partial sums could differ in the last bits.
        const RouteTotals want = totalRoute(r.nodes);
        const RouteLegs::Totals got = legs.totals(r.nodes);
        EXPECT_EQ(got.metres, want.metres);
        EXPECT_EQ(got.seconds, want.seconds);
        EXPECT_EQ(got.apiTime, want.apiTime);
        EXPECT_EQ(got.apiSeconds, want.apiSeconds);
    }

    AsciiFloor floor;
    std::unique_ptr<VertexMap> map;
    Vertex here{Vertex::kCurrentLocationId, 15.0f, 0.0f, 0.0f, 1};
};

} // namespace

// One route and network changed step by step, the legs refreshed after each
// change: whatever changed, the answers stay the plain ones.
TEST_F(KeptLegs, AnswersStayThePlainOnesWhateverChanges) {
    PathResult route = snake();
    RouteLegs legs;
    const struct {
        const char* name;
        std::function<void()> change;
        bool keepsLegs; // some legs are still kept afterwards
    } steps[] = {
        {"the first refresh", [] {}, true},
        {"the user moves along the first leg", [&] { here.x = 25.0f; }, true},
        {"the user moves on and the route is trimmed",
         [&] {
             here.x = 55.0f;
             route.optimizeResult(map.get());
         },
         true},
        {"trimmed again past a corner",
         [&] {
             here.x = 80.0f;
             here.y = 5.0f;
             route.optimizeResult(map.get());
         },
         true},
        {"a vertex of the route ahead moved, the network told",
         [&] {
             // The route passes Q once, between P and R, so just the legs P-Q and Q-R change
             // length.
             v('Q')->y += 3.0f;
             map->rebuildWalkwayIndex();
         },
         true},
        {"a leg ahead loses its edge, the network told",
         [&] {
             Vertex* u = v('V');
             // Only the edge from V to U goes, the direction the snake walks; both vertices stay
             // in the route.
             u->outgoingEdges.erase(u->outgoingEdges.firstTo(v('U')));
             map->rebuildWalkwayIndex();
         },
         true},
        {"a leg ahead changes kind (a hall)",
         [&] { route.nodes[route.nodes.size() - 5].nextPathType = BaseEdge::SECURITY; }, true},
        {"the network rebuilt from its records", [&] { map->updateByNodesAndPaths(floor.nodes(), floor.paths()); },
         true},
        {"a new route of the same length",
         [&] {
             PathResult fresh = snake();
             // Entries 10 and 11 are H and G. Swapping them leaves 38 nodes, so the node count
             // alone cannot tell this route from a plain snake.
             std::swap(fresh.nodes[10], fresh.nodes[11]);
             route = fresh;
         },
         true},
        {"the route passes the user's vertex again",
         [&] {
             map->removeCustomVertex(&here);
             here.x = 15.0f;
             here.y = 0.0f;
             map->addCustomVertex(&here, true);
             // With '@' the user's vertex stands at entry 0 and again at entry 13, so the next
             // move changes three legs: the first one, A to the user, and the user to B.
             route = snake("BCDEFLKJIHGA@BCIOUabcdefedcbaZ");
         },
         true},
        {"and the user moves", [&] { here.x = 35.0f; }, true},
        {"a route of two nodes", [&] { route.nodes.erase(route.nodes.begin() + 2, route.nodes.end()); }, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // The same legs object goes through all the steps, so whatever it kept from the step
        // before is there to go stale.
        legs.refresh(route.nodes, map.get());
        // Nothing kept is expected just for the last step, where the one leg left runs from the
        // user's vertex to B.
        EXPECT_EQ(legs.kept() > 0, step.keepsLegs);
        expectPlainAnswers(legs, route);
    }
}

// Without a network nothing is kept, and the answers are still the plain ones.
TEST_F(KeptLegs, WithoutANetworkEveryLegIsMeasured) {
    const PathResult route = snake();
    RouteLegs legs;
    // This first refresh gives the legs something to keep; without it, kept() being zero after the
    // null map would prove little.
    legs.refresh(route.nodes, map.get());
    legs.refresh(route.nodes, nullptr);
    EXPECT_EQ(legs.kept(), 0u);
    expectPlainAnswers(legs, route);
}
