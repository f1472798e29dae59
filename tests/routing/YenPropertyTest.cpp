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
#include "support/FoundRoute.h"
#include "routing/ksp/YenTopKShortestPathsAlg.h"

namespace {

using Velm::Testing::Found;
using Velm::Testing::found;

// wanted: the count hinted to the search (0: none); limit may ask for more.
std::vector<Found> runYen(const Graph& g, int from, int to, size_t limit, bool bounded, int* retries = nullptr,
                          int wanted = 0) {
    Graph copy(g);
    YenTopKShortestPathsAlg yen(copy, copy.get_vertex(from), copy.get_vertex(to));
    yen.set_bounded_search(bounded);
    yen.set_wanted_paths(wanted);
    std::vector<Found> out;
    while (out.size() < limit && yen.has_next()) {
        BasePath* p = yen.next();
        out.push_back(found(*p));
    }
    if (retries) *retries = yen.get_search_retries();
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
// long detours, where the bounded search both succeeds and has to search again.
// A caller's wanted count narrows what is searched, yet asking past it must
// still give exactly the full trees' paths.
TEST(YenProperty, BoundedSearchReturnsExactlyWhatFullTreesReturn) {
    std::mt19937 rng(7);
    int runsRetried = 0, runsNot = 0;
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
        for (int wanted : {2, 3}) {
            const std::vector<Found> exact(full.begin(), full.begin() + std::min<size_t>(full.size(), wanted));
            ASSERT_EQ(runYen(g, from, to, static_cast<size_t>(wanted), true, nullptr, wanted), exact)
                << "round " << round << " wanted " << wanted;
            ASSERT_EQ(runYen(g, from, to, 12, true, nullptr, wanted), full)
                << "round " << round << " past wanted " << wanted;
        }
        // A graph handed over with a removal of its own yields no lower bounds
        // from the source; the bounded search then grows discs around the target.
        Graph marked(g);
        marked.remove_vertex(id(w / 2, static_cast<int>(rng() % h)));
        int markedRetries = 0;
        std::vector<Found> markedBounded = runYen(marked, from, to, 12, true, &markedRetries);
        ASSERT_EQ(markedBounded, runYen(marked, from, to, 12, false)) << "round " << round << " with a removal";
        (markedRetries ? runsRetried : runsNot) += 1;
        for (size_t i = 1; i < full.size(); ++i) ASSERT_LE(full[i - 1].weight, full[i].weight);
        for (const Found& f : full)
            ASSERT_EQ(std::set<int>(f.ids.begin(), f.ids.end()).size(), f.ids.size()) << "loop in " << f;
        (retries ? runsRetried : runsNot) += 1;
    }
    // Both branches of the bounded search must have been exercised.
    EXPECT_GT(runsRetried, 0);
    EXPECT_GT(runsNot, 0);
}

// A corridor of 20 unit legs with two equal detours, one near each end, whose
// extra weight ranges from a hair to 200 times the route: the second and
// third routes must come out the same (the tie in generation order) whether
// the first bounded search reaches them or only a wider one or a full tree does.
TEST(YenProperty, HeavyDetoursAreFoundBySearchingAgain) {
    struct Case {
        double extra; // weight the detours add to the corridor's 20 (sums exact in binary: a true tie)
        int wanted;
    };
    const Case cases[] = {{0.125, 3}, {1.0, 3}, {10.0, 3}, {200.0, 3}, {200.0, 0}, {1.0, 2}, {4096.0, 3}};
    for (const Case& c : cases) {
        std::vector<Graph::Arc> arcs;
        for (int i = 0; i < 20; ++i) arcs.push_back({i, i + 1, 1.0});
        // Each detour leaves the corridor at a and rejoins it at a + 2.
        for (int a : {3, 15}) {
            arcs.push_back({a, 100 + a, 1.0 + c.extra / 2});
            arcs.push_back({100 + a, a + 2, 1.0 + c.extra / 2});
        }
        Graph g(arcs);
        int retries = 0;
        const std::vector<Found> full = runYen(g, 0, 20, 5, false);
        ASSERT_EQ(full.size(), 4u) << "extra " << c.extra; // the corridor, each detour, both
        EXPECT_EQ(full[1].ids[16], 115) << "of two equal routes the one generated first comes first";
        EXPECT_EQ(runYen(g, 0, 20, 5, true, &retries, c.wanted), full) << "extra " << c.extra;
        if (c.extra >= 10.0) {
            EXPECT_GT(retries, 0) << "extra " << c.extra;
        }
    }
}

} // namespace
