// Landmark bounds and the A* search over request graphs on a shared structure:
// the bounds never exceed a weight to the target, A* finds Dijkstra's weight,
// and with ties resolved Dijkstra's very route, on seeded graphs with many
// equal weights, one-way arcs, zero weights, left-out arcs, a position's legs
// and parts that cannot reach each other.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "routing/ksp/DijkstraShortestPathAlg.h"
#include "routing/ksp/Graph.h"
#include "routing/ksp/LandmarkSearch.h"

namespace {

constexpr int kPosition = -999;

struct Case {
    std::string name;
    int side;
    int durations; // distinct arc weights (1..durations); few make many ties
    int oneWayPercent; // links with only one direction
    int zeroPercent; // arcs of weight 0
    int removedPercent; // arcs the request leaves out
    int landmarks;
    unsigned seed;
    LandmarkTables::Precision precision = LandmarkTables::Precision::Double;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// A side x side grid; links both ways unless one-way, some arcs weightless.
std::vector<Graph::Arc> gridArcs(const Case& c) {
    std::mt19937 rng(c.seed);
    std::vector<Graph::Arc> arcs;
    auto weight = [&] {
        // Multiples of 0.7: equal sums over different arcs may differ in the last place.
        return static_cast<int>(rng() % 100) < c.zeroPercent ? 0.0
                                                             : 0.7 * (1.0 + static_cast<double>(rng() % c.durations));
    };
    auto link = [&](int a, int b) {
        const bool oneWay = static_cast<int>(rng() % 100) < c.oneWayPercent;
        const bool flip = rng() % 2 == 0;
        if (!oneWay || !flip) arcs.push_back({a, b, weight()});
        if (!oneWay || flip) arcs.push_back({b, a, weight()});
    };
    for (int y = 0; y < c.side; ++y)
        for (int x = 0; x < c.side; ++x) {
            const int v = 1 + y * c.side + x;
            if (x + 1 < c.side) link(v, v + 1);
            if (y + 1 < c.side) link(v, v + c.side);
        }
    return arcs;
}

struct Request {
    std::shared_ptr<const Graph::Topology> topo;
    std::unique_ptr<Graph> graph;
};

// The request: some arcs left out, and the position on a walkway out of node 1.
Request request(const Case& c) {
    Request r;
    r.topo = Graph(gridArcs(c)).sharedTopology();
    std::mt19937 rng(c.seed * 7 + 1);
    std::vector<uint32_t> removed;
    for (uint32_t slot = 0; slot < r.topo->outTo.size(); ++slot)
        if (static_cast<int>(rng() % 100) < c.removedPercent) removed.push_back(slot);
    const std::vector<Graph::Arc> legs = {{kPosition, 1, 0.5}, {kPosition, 2, 1.5}};
    r.graph = std::make_unique<Graph>(r.topo, removed, legs);
    return r;
}

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"ManyTies", 12, 2, 0, 0, 0, 4, 1u},
        {"ManyTiesMoreLandmarks", 12, 3, 0, 0, 10, 8, 2u},
        {"OneWayAndLeftOut", 14, 9, 30, 0, 15, 4, 3u},
        {"ZeroWeights", 10, 2, 10, 20, 5, 4, 4u},
        {"FewTies", 16, 1000, 5, 0, 5, 16, 5u},
        {"MostlyOneWay", 12, 3, 80, 0, 20, 4, 6u}, // parts that cannot reach each other
        {"MoreLandmarksThanUseful", 3, 2, 0, 0, 0, 16, 7u},
        // Single precision tables.
        {"SinglePrecisionFewTies", 16, 1000, 5, 0, 5, 8, 8u, LandmarkTables::Precision::Single},
        {"SinglePrecisionOneWay", 14, 9, 30, 0, 15, 4, 9u, LandmarkTables::Precision::Single},
    };
    return all;
}

struct Route {
    double weight = Graph::DISCONNECT;
    std::vector<int> vertices;
};

Route dijkstraRoute(Graph& g, int s, int t) {
    DijkstraShortestPathAlg dijkstra(&g);
    std::unique_ptr<BasePath> p(dijkstra.get_shortest_path(g.vertexAt(s), g.vertexAt(t)));
    Route r{p->Weight(), {}};
    for (BaseVertex* x : p->vertices()) r.vertices.push_back(x->index());
    return r;
}

class LandmarkSearchTest : public ::testing::TestWithParam<Case> {};

TEST_P(LandmarkSearchTest, BoundsNeverExceedTheWeightToTheTarget) {
    const Case& c = GetParam();
    Request r = request(c);
    LandmarkTables tables(r.topo, c.landmarks, c.seed, c.precision);
    Graph& g = *r.graph;
    DijkstraShortestPathAlg dijkstra(&g);
    int infinite = 0;
    for (int t = 0; t < tables.size(); t += 5) {
        dijkstra.determine_shortest_paths(nullptr, g.vertexAt(t), false); // every weight to t
        for (int v = 0; v < tables.size(); ++v) {
            const double b = tables.bound(static_cast<uint32_t>(v), static_cast<uint32_t>(t));
            ASSERT_GE(b, 0.0);
            if (dijkstra.hasDistanceAt(v)) {
                ASSERT_LE(b, dijkstra.distanceAt(v)) << "vertex " << v << " target " << t;
            }
            infinite += std::isinf(b);
        }
    }
    if (c.name == "MostlyOneWay") {
        EXPECT_GT(infinite, 0); // the bounds do rule out some
    }
}

TEST_P(LandmarkSearchTest, FindsDijkstrasWeightAndWithTiesResolvedItsRoute) {
    const Case& c = GetParam();
    Request r = request(c);
    LandmarkTables tables(r.topo, c.landmarks, c.seed, c.precision);
    LandmarkSearch search(tables);
    Graph& g = *r.graph;
    const int position = g.find_vertex(kPosition)->index();
    int reached = 0, unreached = 0, otherRoutes = 0, replays = 0;
    for (int s : {position, 0, tables.size() / 2})
        for (int t = 0; t < tables.size(); t += 3) {
            if (s == t) continue;
            const Route expected = dijkstraRoute(g, s, t);
            const LandmarkSearch::Result any = search.route(g, s, t, LandmarkSearch::Ties::Any);
            const LandmarkSearch::Result tied = search.route(g, s, t, LandmarkSearch::Ties::AsDijkstra);
            ASSERT_EQ(any.weight, expected.weight) << s << " -> " << t;
            ASSERT_EQ(tied.weight, expected.weight) << s << " -> " << t;
            ASSERT_EQ(tied.vertices, expected.vertices) << s << " -> " << t;
            (expected.vertices.empty() ? unreached : reached)++;
            replays += tied.replayed;
            if (expected.vertices.empty()) {
                EXPECT_TRUE(any.vertices.empty());
                continue;
            }
            // Any route A* returns is a route of the request graph with that weight.
            ASSERT_EQ(any.vertices.front(), s);
            ASSERT_EQ(any.vertices.back(), t);
            double sum = 0;
            for (size_t i = 0; i + 1 < any.vertices.size(); ++i) {
                const int slot = g.slotOf(any.vertices[i], any.vertices[i + 1]);
                ASSERT_GE(slot, 0);
                ASSERT_FALSE(g.isEdgeRemoved(static_cast<uint32_t>(slot)));
                sum += g.slotWeight(slot);
            }
            EXPECT_EQ(sum, any.weight);
            otherRoutes += any.vertices != expected.vertices;
        }
    EXPECT_GT(reached, 0);
    if (c.name == "MostlyOneWay") {
        EXPECT_GT(unreached, 0);
    }
    // Grids with two weights tie so much that plain A* must take other routes:
    // otherwise the tie pass above would not have been put to work.
    if (c.name == "ManyTies") {
        EXPECT_GT(otherRoutes, 0);
    }
    // Weightless arcs tie predecessors of one weight: the replay must have run.
    if (c.name == "ZeroWeights") {
        EXPECT_GT(replays, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(SeededGrids, LandmarkSearchTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
