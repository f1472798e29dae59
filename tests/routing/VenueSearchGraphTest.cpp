// The venue's shared search structure with a request's differences against a
// graph built from the filtered path list, on seeded grids with ties, closed
// paths, queues of two areas, stairs, repeated pairs and a spliced position.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/StepFreeRouting.h"
#include "data/DataManager.h"
#include "data/Path.h"
#include "data/PathType.h"
#include "routing/StepFreeSeam.h"
#include "routing/ksp/DijkstraShortestPathAlg.h"
#include "routing/ksp/Graph.h"
#include "support/FoundRoute.h"
#include "routing/ksp/VenueSearchGraph.h"
#include "routing/ksp/YenTopKShortestPathsAlg.h"

namespace {

using Velm::Data::Path;
using Velm::Data::PathType;
using Velm::Data::Schedule;

constexpr int kPosition = -999;
constexpr int kStairs = 4;

using Velm::Testing::Found;
using Velm::Testing::found;

std::vector<Found> routes(const Graph& g, int from, int to, size_t k) {
    Graph copy(g);
    YenTopKShortestPathsAlg yen(copy, copy.get_vertex(from), copy.get_vertex(to));
    std::vector<Found> out;
    while (out.size() < k && yen.has_next()) {
        BasePath* p = yen.next();
        out.push_back(found(*p));
    }
    return out;
}

Path path(int id, int type, int from, int to, double duration, double stepFree, std::string queue = "",
          std::vector<Schedule> hours = {}) {
    return Path(id, type, from, to, true, duration, duration, 0.0f, false, false, duration, stepFree, 30,
                std::move(queue), std::move(hours));
}

// A side x side grid, both directions of every link, few distinct durations
// (many ties); some links are stairs, some have hours, some carry a queue of
// area A or B, and a few pairs are listed twice.
std::vector<Path> grid(int side, unsigned seed, bool repeats = true) {
    std::mt19937 rng(seed);
    std::vector<Path> out;
    int id = 1;
    auto link = [&](int a, int b) {
        const double w = 1 + rng() % 4;
        const int type = rng() % 10 == 0 ? kStairs : 1;
        const double stepFree = type == kStairs ? w : w + rng() % 2;
        std::string queue;
        std::vector<Schedule> hours;
        const unsigned r = rng() % 20;
        if (r == 0)
            hours = {Schedule("08:00", "20:00", 0, {})};
        else if (r == 1)
            queue = "T1DEP@A";
        else if (r == 2)
            queue = "T1DEP@B";
        out.push_back(path(id++, type, a, b, w, stepFree, queue, hours));
        out.push_back(path(id++, type, b, a, w, stepFree, queue, hours));
        if (rng() % 50 == 0 && repeats) // the same pair again, later weight wins; now and then with hours
            out.push_back(
                path(id++, 1, a, b, w + 1, w + 1, "",
                     rng() % 6 ? std::vector<Schedule>{} : std::vector<Schedule>{Schedule("09:00", "10:00", 0, {})}));
    };
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int v = 1 + y * side + x;
            if (x + 1 < side) link(v, v + 1);
            if (y + 1 < side) link(v, v + side);
        }
    return out;
}

class VenueSearchGraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedTypes = Velm::DataManager::getInstance()->pathTypes;
        Velm::DataManager::getInstance()->pathTypes = {PathType(1, {}, "#ffffff", false),
                                                       PathType(kStairs, {}, "#000000", true)};
    }
    void TearDown() override {
        Velm::DataManager::getInstance()->pathTypes = savedTypes;
        Velm::Testing::resetStepFreeRouting();
    }
    static void setStepFree(bool on) { Velm::Testing::setStepFreeRouting(on); }
    std::vector<PathType> savedTypes;
};

// What a route request leaves out: the walkway its position splits, paths
// "closed now" (a seeded choice among those with hours) and queues of the
// other area. It records the paths it was asked about that it could pick.
struct RequestSkip {
    std::set<int> closed;
    bool split = false;
    int a = 0, b = 0;
    std::vector<int>* asked = nullptr;
    bool operator()(const Path& p) const {
        if (asked && (!p.getSchedules().empty() || !p.getQueueTimeKey().empty())) asked->push_back(p.getId());
        if (split) {
            const bool touchesA = p.getStartNodeId() == a || p.getEndNodeId() == a;
            const bool touchesB = p.getStartNodeId() == b || p.getEndNodeId() == b;
            if (touchesA && touchesB) return true;
        }
        if (!p.getSchedules().empty() && closed.count(p.getId())) return true;
        return p.getQueueTimeKey() == "T1DEP@B";
    }
};

// The position 40 % along the walkway a -> b: its two legs.
std::vector<Path> legsOnWalkway(const std::vector<Path>& venue, int a, int b) {
    const Path& on = *std::find_if(venue.begin(), venue.end(),
                                   [&](const Path& p) { return p.getStartNodeId() == a && p.getEndNodeId() == b; });
    return {path(kPosition, 0, kPosition, a, on.getDuration() * 0.4, on.getDuration() * 0.4),
            path(kPosition, 0, kPosition, b, on.getDuration() * 0.6, on.getDuration() * 0.6)};
}

// A request from the position on the walkway a -> b; with a tree target, one
// that asks for the destination's tree as a re-route does. skip and legs
// must outlive it.
VenueSearchGraph::Request positionRequest(const RequestSkip& skip, int a, int b, const std::vector<Path>& legs,
                                          int treeTarget = 0) {
    VenueSearchGraph::Request request{skip};
    request.split = true;
    request.splitA = a;
    request.splitB = b;
    request.legs = &legs;
    request.wantTree = treeTarget != 0;
    request.treeTargetId = treeTarget;
    request.treeSourceId = kPosition;
    return request;
}

TEST_F(VenueSearchGraphTest, RequestsOnTheSharedStructureFindWhatAFullBuildFinds) {
    const int side = 18;
    const std::vector<Path> venue = grid(side, 7);
    VenueSearchGraph shared;
    int compared = 0;
    for (unsigned seed = 1; seed <= 30; ++seed) {
        std::mt19937 rng(seed);
        const bool stepFree = seed % 3 == 0;
        setStepFree(stepFree);
        RequestSkip skip;
        for (const Path& p : venue)
            if (!p.getSchedules().empty() && rng() % 2) skip.closed.insert(p.getId());
        // The position on a walkway (a path and its way back), or near a corner with three legs.
        std::vector<Path> legs;
        const Path& on = venue[rng() % venue.size()];
        if (seed % 10 == 5) {
            for (int n : {on.getStartNodeId(), on.getEndNodeId(), on.getStartNodeId() % (side * side) + 1})
                legs.push_back(path(kPosition, 0, kPosition, n, 0.5 + rng() % 3, 0.5 + rng() % 3));
        } else {
            const double f = (1 + rng() % 9) / 10.0;
            legs.push_back(
                path(kPosition, 0, kPosition, on.getStartNodeId(), on.getDuration() * f, on.getDuration() * f));
            legs.push_back(path(kPosition, 0, kPosition, on.getEndNodeId(), on.getDuration() * (1 - f),
                                on.getDuration() * (1 - f)));
            skip.split = true;
            skip.a = on.getStartNodeId();
            skip.b = on.getEndNodeId();
        }

        std::vector<int> askedFull, askedShared;
        skip.asked = &askedFull;
        Graph full(venue, skip, legs, false);
        skip.asked = &askedShared;
        VenueSearchGraph::Request request{skip};
        request.split = skip.split;
        request.splitA = skip.a;
        request.splitB = skip.b;
        request.legs = &legs;
        Graph got = shared.requestGraph(venue, 1, request);
        EXPECT_EQ(askedShared, askedFull) << "seed " << seed;
        EXPECT_EQ(got.get_edge_num(), full.get_edge_num()) << "seed " << seed;

        for (int pair = 0; pair < 4; ++pair) {
            const int to = 1 + static_cast<int>(rng() % (side * side));
            const int from = pair == 0 ? kPosition : 1 + static_cast<int>(rng() % (side * side));
            const size_t k = pair == 1 ? 1 : 8;
            const std::vector<Found> expected = routes(full, from, to, k);
            EXPECT_EQ(routes(got, from, to, k), expected) << "seed " << seed << ": " << from << " -> " << to;
            compared += !expected.empty();
        }
    }
    EXPECT_GT(compared, 100);
    // One structure per step-free mode served every request; a request that
    // left out one of a repeated pair's paths built a graph of its own.
    EXPECT_EQ(shared.builds(), 2);
    EXPECT_GT(shared.fallbacks(), 0);
    EXPECT_LT(shared.fallbacks(), 20);
}

// Live queue times change durations in place; the store then moves to a new
// version, and the next request searches the new durations.
TEST_F(VenueSearchGraphTest, ANewVersionOfThePathsIsSearchedAsIs) {
    std::vector<Path> venue = grid(10, 3);
    VenueSearchGraph shared;
    const RequestSkip none;
    VenueSearchGraph::Request request{none};
    const int from = 1, to = 100;
    const std::vector<Found> before = routes(shared.requestGraph(venue, 1, request), from, to, 3);
    ASSERT_FALSE(before.empty());
    for (Path& p : venue)
        if (!p.getQueueTimeKey().empty() || p.getStartNodeId() % 7 == 0) p.setDurationTime(p.getDuration() + 5);
    const std::vector<Found> after = routes(shared.requestGraph(venue, 2, request), from, to, 3);
    EXPECT_EQ(after, routes(Graph(venue, none, {}, false), from, to, 3));
    EXPECT_NE(after, before);
    routes(shared.requestGraph(venue, 2, request), from, to, 3);
    EXPECT_EQ(shared.builds(), 2);
}

// Re-routes: the same destination from position after position. The first
// search confined by the destination's tree finds the route (and, among
// equal ones, the same one) an unconfined search finds, and later routes too.
TEST_F(VenueSearchGraphTest, ReRoutesAlongTheDestinationTreeFindTheSameRoutes) {
    const int side = 16;
    const std::vector<Path> venue = grid(side, 11, false);
    VenueSearchGraph shared;
    int confined = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        setStepFree(seed % 4 == 0);
        const int to = 1 + static_cast<int>(rng() % (side * side));
        RequestSkip skip;
        for (const Path& p : venue)
            if (!p.getSchedules().empty() && rng() % 2) skip.closed.insert(p.getId());
        for (int fix = 0; fix < 6; ++fix) {
            const Path& on = venue[rng() % venue.size()];
            const double f = (1 + rng() % 9) / 10.0;
            std::vector<Path> legs = {
                path(kPosition, 0, kPosition, on.getStartNodeId(), on.getDuration() * f, on.getDuration() * f),
                path(kPosition, 0, kPosition, on.getEndNodeId(), on.getDuration() * (1 - f),
                     on.getDuration() * (1 - f))};
            skip.split = true;
            skip.a = on.getStartNodeId();
            skip.b = on.getEndNodeId();
            VenueSearchGraph::Request request{skip};
            request.split = true;
            request.splitA = skip.a;
            request.splitB = skip.b;
            request.legs = &legs;
            request.wantTree = true;
            request.treeTargetId = to;
            request.treeSourceId = kPosition;
            std::shared_ptr<const VenueSearchGraph::DestinationTree> tree;
            const Graph g = shared.requestGraph(venue, 1, request, &tree);
            ASSERT_TRUE(tree) << "seed " << seed;
            BaseVertex* source = const_cast<Graph&>(g).find_vertex(kPosition);
            const double bound = VenueSearchGraph::routeBound(g, source->index(), *tree);
            const std::vector<Found> expected = routes(g, kPosition, to, 3);
            if (!(bound < Graph::DISCONNECT)) continue; // the tree's route runs over the split walkway
            ASSERT_FALSE(expected.empty());
            EXPECT_LE(expected[0].weight, bound * (1 + 1e-12));
            Graph copy(g);
            YenTopKShortestPathsAlg yen(copy, copy.find_vertex(kPosition), copy.find_vertex(to), tree->bounds(),
                                        bound + 1e-9 * std::max(1.0, bound));
            std::vector<Found> got;
            while (got.size() < 3 && yen.has_next()) {
                BasePath* p = yen.next();
                got.push_back(found(*p));
            }
            EXPECT_EQ(got, expected) << "seed " << seed << " fix " << fix;
            ++confined;
        }
    }
    EXPECT_GT(confined, 30);
    // Trees are kept across fixes: a new one only for a position the kept one
    // does not reach, or one on a closed walkway (left out of the kept tree).
    EXPECT_LT(shared.treesBuilt(), 6 * 12);
}

// The first re-route to a destination grows its tree only as far as the
// position: nearer positions reuse it, a farther one grows a new one, and
// every weight in it stays a lower bound (exact within its radius), so the
// confined searches find the routes an unconfined one finds.
TEST_F(VenueSearchGraphTest, TheFirstReRouteGrowsTheTreeOnlyAsFarAsThePosition) {
    const int side = 20;
    const std::vector<Path> venue = grid(side, 5, false);
    VenueSearchGraph shared;
    const int to = 1; // a corner
    RequestSkip plain;
    const Graph full(venue, plain, {}, false);
    auto exact = [&](int from) {
        if (from == to) return 0.0;
        const std::vector<Found> r = routes(full, from, to, 1);
        return r.empty() ? Graph::DISCONNECT : r[0].weight;
    };
    // Links out of the diagonal, nearer and nearer the corner, then far out.
    struct Fix {
        int diagonal;
        bool newTree;
    };
    const Fix fixes[] = {{8, true}, {6, false}, {3, false}, {1, false}, {16, true}, {13, false}};
    for (const Fix& fix : fixes) {
        SCOPED_TRACE(fix.diagonal);
        const int a = 1 + fix.diagonal * side + fix.diagonal, b = a + 1;
        const std::vector<Path> legs = legsOnWalkway(venue, a, b);
        RequestSkip skip;
        skip.split = true;
        skip.a = a;
        skip.b = b;
        const VenueSearchGraph::Request request = positionRequest(skip, a, b, legs, to);
        const int before = shared.treesBuilt();
        std::shared_ptr<const VenueSearchGraph::DestinationTree> tree;
        const Graph g = shared.requestGraph(venue, 1, request, &tree);
        ASSERT_TRUE(tree);
        EXPECT_EQ(shared.treesBuilt() - before, fix.newTree ? 1 : 0);
        EXPECT_TRUE(tree->reaches(tree->topo->find(a)) && tree->reaches(tree->topo->find(b)));
        int reached = 0;
        for (size_t v = 0; v < tree->toTarget.size(); ++v) {
            const double w = exact(tree->topo->vertices[v].getID());
            if (tree->reaches(static_cast<int>(v))) {
                ++reached;
                EXPECT_DOUBLE_EQ(tree->lowerBound(static_cast<int>(v)), w) << "vertex " << v;
            } else {
                EXPECT_LE(tree->lowerBound(static_cast<int>(v)), w) << "vertex " << v;
                EXPECT_LE(tree->radius, w) << "vertex " << v;
            }
        }
        EXPECT_LT(reached, side * side); // not the whole venue
        BaseVertex* source = const_cast<Graph&>(g).find_vertex(kPosition);
        const double bound = VenueSearchGraph::routeBound(g, source->index(), *tree);
        ASSERT_LT(bound, Graph::DISCONNECT);
        const double limit = bound + 1e-9 * std::max(1.0, bound);
        const std::vector<Found> expected = routes(g, kPosition, to, 3);
        Graph copy(g);
        YenTopKShortestPathsAlg yen(copy, copy.find_vertex(kPosition), copy.find_vertex(to), tree->bounds(), limit);
        std::vector<Found> got;
        while (got.size() < 3 && yen.has_next()) {
            BasePath* p = yen.next();
            got.push_back(found(*p));
        }
        EXPECT_EQ(got, expected);
        // One route, as a re-route asks: the confined search alone.
        Graph one(g);
        DijkstraShortestPathAlg dijkstra(&one);
        dijkstra.setPruning(tree->bounds(), limit);
        std::unique_ptr<BasePath> first(dijkstra.get_shortest_path(one.find_vertex(kPosition), one.find_vertex(to)));
        Found f = found(*first);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(f, expected[0]);
    }
}

// A navigation starts with a k-route request (or a one-route one, whose
// search is the same first search) whose first search's weights
// are kept; the re-routes that follow grow the destination's tree only over
// vertices near the way from that start. Positions near the route, far off it
// (the confinement cannot reach them: a plain tree), and a path closed at the
// start that is open again (a shortcut the kept weights knew nothing of) must
// all give exact trees where reached, lower bounds elsewhere, and the routes
// of a plain search.
TEST_F(VenueSearchGraphTest, ReRoutesAfterTheStartGrowTheTreeNearTheWayFromIt) {
    const int side = 20;
    std::vector<Path> venue = grid(side, 11, false);
    const int to = side * side; // the far corner
    // A shortcut with hours from near the start to near the target.
    const int shortcutId = 90000;
    venue.push_back(
        path(shortcutId, 1, 1 + 2 * side + 2, to - 2 * side - 2, 3.0, 3.0, "", {Schedule("08:00", "20:00", 0, {})}));
    struct Case {
        const char* what;
        int startClosed; // the shortcut closed at the start
        int reRouteClosed; // and at the re-route
        int x, y; // where the re-route's walkway starts (it runs one step east)
        int tree; // what the tree may cover
    };
    enum { kNarrow, kWider, kPlain };
    const Case cases[] = {
        {"near the route", 1, 1, 5, 5, kNarrow},
        {"nearer the target", 1, 1, 10, 10, kWider},
        {"far off the route", 1, 1, 18, 1, kPlain},
        {"the shortcut open again", 1, 0, 5, 5, kPlain},
    };
    for (const Case& c : cases) {
        std::vector<double> treeOfAKRouteStart;
        for (int startK : {3, 1}) {
            SCOPED_TRACE(std::string(c.what) + ", start k = " + std::to_string(startK));
            VenueSearchGraph shared;
            auto skipAt = [&](int a, int b, bool closed) {
                RequestSkip skip;
                skip.split = true;
                skip.a = a;
                skip.b = b;
                if (closed) skip.closed = {shortcutId};
                return skip;
            };
            // The start from a position by the first corner.
            const int s0 = 1 + side + 1;
            const std::vector<Path> startLegs = legsOnWalkway(venue, s0, s0 + 1);
            const RequestSkip startSkip = skipAt(s0, s0 + 1, c.startClosed);
            {
                Graph g = shared.requestGraph(venue, 1, positionRequest(startSkip, s0, s0 + 1, startLegs));
                BaseVertex* target = g.find_vertex(to);
                if (startK == 1) {
                    DijkstraShortestPathAlg dijkstra(&g);
                    std::unique_ptr<BasePath> route(dijkstra.get_shortest_path(g.find_vertex(kPosition), target));
                    ASSERT_GT(route->length(), 1);
                    DijkstraShortestPathAlg::SourceWeights fromSource;
                    dijkstra.takeSettled(fromSource, route->Weight());
                    shared.keepSourceWeights(g, target->index(), std::move(fromSource));
                } else {
                    YenTopKShortestPathsAlg yen(g, g.find_vertex(kPosition), target);
                    yen.set_wanted_paths(startK);
                    for (int i = 0; i < startK && yen.has_next(); ++i) yen.next();
                    ASSERT_FALSE(yen.get_result_list().empty());
                    shared.keepSourceWeights(g, target->index(), yen.take_source_weights());
                }
            }
            // The re-route.
            const int a = 1 + c.y * side + c.x, b = a + 1;
            const std::vector<Path> legs = legsOnWalkway(venue, a, b);
            const RequestSkip skip = skipAt(a, b, c.reRouteClosed);
            std::shared_ptr<const VenueSearchGraph::DestinationTree> tree;
            const Graph g = shared.requestGraph(venue, 1, positionRequest(skip, a, b, legs, to), &tree);
            ASSERT_TRUE(tree);
            // The tree's graph: what the re-route leaves out but its walkway.
            RequestSkip treeSkip = skip;
            treeSkip.split = false;
            const Graph treeGraph(venue, treeSkip, {}, false);
            int reached = 0;
            for (size_t v = 0; v < tree->toTarget.size(); ++v) {
                const int id = tree->topo->vertices[v].getID();
                const std::vector<Found> r = id == to ? std::vector<Found>{{0.0, {to}}} : routes(treeGraph, id, to, 1);
                const double w = r.empty() ? Graph::DISCONNECT : r[0].weight;
                if (tree->reaches(static_cast<int>(v))) {
                    ++reached;
                    EXPECT_DOUBLE_EQ(tree->lowerBound(static_cast<int>(v)), w) << "vertex " << id;
                } else {
                    EXPECT_LE(tree->lowerBound(static_cast<int>(v)), w) << "vertex " << id;
                }
            }
            // A plain tree covers every vertex nearer the target than the
            // position; one confined to the way from the start, far fewer.
            int nearer = 0;
            const double here = std::min(routes(treeGraph, a, to, 1)[0].weight, routes(treeGraph, b, to, 1)[0].weight);
            for (size_t v = 0; v < tree->toTarget.size(); ++v) {
                const int id = tree->topo->vertices[v].getID();
                if (id == to || routes(treeGraph, id, to, 1)[0].weight < here) ++nearer;
            }
            if (c.tree == kNarrow) {
                EXPECT_LT(reached, nearer / 2);
            } else if (c.tree == kPlain) {
                EXPECT_GE(reached, nearer);
            }
            BaseVertex* source = const_cast<Graph&>(g).find_vertex(kPosition);
            const double bound = VenueSearchGraph::routeBound(g, source->index(), *tree);
            ASSERT_LT(bound, Graph::DISCONNECT);
            Graph one(g);
            DijkstraShortestPathAlg dijkstra(&one);
            dijkstra.setPruning(tree->bounds(), bound + 1e-9 * std::max(1.0, bound));
            std::unique_ptr<BasePath> first(
                dijkstra.get_shortest_path(one.find_vertex(kPosition), one.find_vertex(to)));
            Found f = found(*first);
            const std::vector<Found> expected = routes(g, kPosition, to, 1);
            ASSERT_FALSE(expected.empty());
            EXPECT_EQ(f, expected[0]);
            // Either start leaves the same tree: the weights are one search's.
            std::vector<double> bounds;
            for (size_t v = 0; v < tree->toTarget.size(); ++v) bounds.push_back(tree->lowerBound(static_cast<int>(v)));
            if (startK == 1) {
                EXPECT_EQ(bounds, treeOfAKRouteStart);
            } else {
                treeOfAKRouteStart = bounds;
            }
        }
    }
}

} // namespace
