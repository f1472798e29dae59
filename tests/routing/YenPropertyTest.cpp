// Yen's algorithm against an exhaustive enumeration of simple paths on many
// small random graphs, and the bounded deviation search against full trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <vector>

#include "routing/ksp/Graph.h"
#include "routing/ksp/YenTopKShortestPathsAlg.h"

namespace {

struct Found {
    double weight;
    std::vector<int> ids;
    bool operator==(const Found& o) const { return weight == o.weight && ids == o.ids; }
};

std::ostream& operator<<(std::ostream& os, const Found& r) {
    os << r.weight << ":";
    for (int id : r.ids) os << " " << id;
    return os;
}

std::vector<Found> runYen(const Graph& g, int from, int to, size_t limit, bool bounded, int* retries = nullptr) {
    Graph copy(g);
    YenTopKShortestPathsAlg yen(copy, copy.get_vertex(from), copy.get_vertex(to));
    yen.set_bounded_search(bounded);
    std::vector<Found> out;
    while (out.size() < limit && yen.has_next()) {
        BasePath* p = yen.next();
        Found f{p->Weight(), {}};
        for (BaseVertex* v : p->vertices()) f.ids.push_back(v->getID());
        out.push_back(f);
    }
    if (retries) *retries = yen.get_full_tree_retries();
    return out;
}

// Every simple path from -> to, by depth-first search.
std::vector<Found> enumerate(const std::vector<Graph::Arc>& arcs, int n, int from, int to) {
    std::vector<std::vector<std::pair<int, double>>> out(static_cast<size_t>(n));
    for (const Graph::Arc& a : arcs) out[a.from].push_back({a.to, a.weight});
    std::vector<Found> all;
    std::vector<int> stack{from};
    std::vector<char> on(static_cast<size_t>(n), 0);
    on[from] = 1;
    std::function<void(int, double)> walk = [&](int u, double w) {
        if (u == to) {
            all.push_back({w, stack});
            return;
        }
        for (auto [v, ew] : out[u]) {
            if (on[v]) continue;
            on[v] = 1;
            stack.push_back(v);
            walk(v, w + ew);
            stack.pop_back();
            on[v] = 0;
        }
    };
    if (from != to) walk(from, 0.0);
    std::sort(all.begin(), all.end(), [](const Found& a, const Found& b) { return a.weight < b.weight; });
    return all;
}

TEST(YenProperty, MatchesExhaustiveEnumerationWithDistinctWeights) {
    std::mt19937 rng(20261222);
    int compared = 0;
    for (int round = 0; round < 300; ++round) {
        int n = 4 + static_cast<int>(rng() % 5); // 4..8 vertices
        std::vector<Graph::Arc> arcs;
        std::vector<double> weights;
        for (int u = 0; u < n; ++u)
            for (int v = 0; v < n; ++v)
                if (u != v && rng() % 100 < 45) arcs.push_back({u, v, 0});
        // Powers of two: no two different edge sets share a total, so the order is unique.
        std::vector<int> exponents(arcs.size());
        for (size_t i = 0; i < arcs.size(); ++i) exponents[i] = static_cast<int>(i);
        std::shuffle(exponents.begin(), exponents.end(), rng);
        for (size_t i = 0; i < arcs.size(); ++i) arcs[i].weight = std::ldexp(1.0, exponents[i] - 20);
        Graph g(arcs);
        int from = static_cast<int>(rng() % n), to = static_cast<int>(rng() % n);
        std::vector<Found> expected = enumerate(arcs, n, from, to);
        for (bool bounded : {true, false}) {
            std::vector<Found> got = runYen(g, from, to, expected.size() + 5, bounded);
            ASSERT_EQ(got, expected) << "round " << round << (bounded ? " bounded" : " full");
        }
        compared += static_cast<int>(expected.size());
    }
    EXPECT_GT(compared, 1000); // the generator must produce graphs with many paths
}

// Grids of two-way corridors with small integer weights: many exact ties and
// long detours, where the bounded search both succeeds and has to retry.
TEST(YenProperty, BoundedSearchReturnsExactlyWhatFullTreesReturn) {
    std::mt19937 rng(7);
    int retried = 0, rounds = 0;
    for (int round = 0; round < 60; ++round) {
        const int w = 5 + static_cast<int>(rng() % 6), h = 3 + static_cast<int>(rng() % 5);
        std::vector<Graph::Arc> arcs;
        auto id = [w](int x, int y) { return 1000 + y * w + x; };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                for (auto [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
                    int nx = x + dx, ny = y + dy;
                    if (nx >= w || ny >= h || rng() % 100 < 15) continue;
                    double cost = 1 + static_cast<double>(rng() % 3);
                    arcs.push_back({id(x, y), id(nx, ny), cost});
                    if (rng() % 100 < 85) // most corridors are two-way
                        arcs.push_back({id(nx, ny), id(x, y), cost});
                }
                if (rng() % 100 < 20) // a dead-end shop beside the corridor
                    arcs.push_back({id(x, y), 5000 + id(x, y), 1});
            }
        Graph g(arcs);
        int from = id(0, static_cast<int>(rng() % h)), to = id(w - 1, static_cast<int>(rng() % h));
        int retries = 0;
        std::vector<Found> bounded = runYen(g, from, to, 12, true, &retries);
        std::vector<Found> full = runYen(g, from, to, 12, false);
        ASSERT_EQ(bounded, full) << "round " << round;
        // A graph handed over with a removal of its own yields no lower bounds
        // from the source; the bounded search then grows discs around the target.
        Graph marked(g);
        marked.remove_vertex(id(w / 2, static_cast<int>(rng() % h)));
        int markedRetries = 0;
        std::vector<Found> markedBounded = runYen(marked, from, to, 12, true, &markedRetries);
        ASSERT_EQ(markedBounded, runYen(marked, from, to, 12, false)) << "round " << round << " with a removal";
        retried += markedRetries;
        for (size_t i = 1; i < full.size(); ++i) ASSERT_LE(full[i - 1].weight, full[i].weight);
        for (const Found& f : full)
            ASSERT_EQ(std::set<int>(f.ids.begin(), f.ids.end()).size(), f.ids.size()) << "loop in " << f;
        retried += retries;
        rounds += static_cast<int>(full.size());
    }
    // Both branches of the bounded search must have been exercised.
    EXPECT_GT(retried, 0);
    EXPECT_LT(retried, rounds);
}

} // namespace
