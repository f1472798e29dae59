// One route request (search graph built from the venue's paths + Yen's k
// shortest loopless paths) on venues of about 1k, 10k and 100k nodes, next to
// one point-to-point Dijkstra on the same graph and igraph's k shortest paths
// on the same graph and the same source/target pairs.
//
// Venues: VELM_BENCH_VENUE_1K / _10K / _100K name venue documents (scripts/bench.sh
// generates them); without one, a venue-like grid of two-way corridors with
// dead-end shops is synthesised. VELM_BENCH_DUMP names a folder that receives
// each graph's edges, the pairs and the weights found, for the Python peer.
#include <benchmark/benchmark.h>
#include <igraph/igraph.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "data/DataManager.h"
#include "data/Path.h"
#include "platform/Log.h"
#include "routing/ksp/DijkstraShortestPathAlg.h"
#include "routing/ksp/Graph.h"
#include "routing/ksp/YenTopKShortestPathsAlg.h"

// ---- heap accounting, for the peak memory of one request ----
namespace {
std::atomic<long long> g_liveBytes{0};
std::atomic<long long> g_peakBytes{0};
void noteAlloc(long long n) {
    long long now = g_liveBytes.fetch_add(n) + n;
    long long peak = g_peakBytes.load();
    while (now > peak && !g_peakBytes.compare_exchange_weak(peak, now)) {
    }
}
} // namespace

// The replacements below pair malloc with free behind operator new/delete;
// GCC cannot see that through inlining and would warn at every inlined delete.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t n) {
    void* p = std::malloc(n + 16);
    if (!p)
        throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = n;
    noteAlloc(static_cast<long long>(n));
    return static_cast<char*>(p) + 16;
}
void operator delete(void* p) noexcept {
    if (!p)
        return;
    char* base = static_cast<char*>(p) - 16;
    g_liveBytes.fetch_sub(static_cast<long long>(*reinterpret_cast<std::size_t*>(base)));
    std::free(base);
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using Velm::Data::Path;

constexpr int kPairs = 6; // source/target pairs per venue

struct Venue {
    std::string name;
    std::string origin; // "generated venue" or "synthetic grid"
    std::vector<Path> paths;
    std::unique_ptr<Graph> graph; // for the Dijkstra reference and the peers
    std::vector<std::pair<int, int>> pairs; // node ids
    igraph_t igraph{};
    igraph_vector_t iweights{};
    bool igraphReady = false;
};

// A venue-like grid: corridors as two-way pairs of paths, a few missing links,
// spine corridors that keep it connected, and dead-end shops off the corridors.
std::vector<Path> syntheticVenue(int targetNodes, unsigned seed) {
    std::mt19937 rng(seed);
    int side = std::max(4, static_cast<int>(std::sqrt(targetNodes / 1.12)));
    int w = side, h = side;
    auto id = [w](int x, int y) { return 1 + y * w + x; };
    std::vector<Path> paths;
    int pid = 1, shop = w * h + 1;
    auto twoWay = [&](int a, int b, double t) {
        paths.emplace_back(pid++, 1, a, b, true, t * 1.3, t, 0.0f, false, false, t * 1.3, t, 30, "", std::vector<Velm::Data::Schedule>{});
        paths.emplace_back(pid++, 1, b, a, true, t * 1.3, t, 0.0f, false, false, t * 1.3, t, 30, "", std::vector<Velm::Data::Schedule>{});
    };
    std::uniform_real_distribution<double> cost(3.0, 12.0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool spine = y % 6 == 0 || x % 9 == 0;
            if (x + 1 < w && (spine || rng() % 100 < 70))
                twoWay(id(x, y), id(x + 1, y), cost(rng));
            if (y + 1 < h && (x % 9 == 0 || rng() % 100 < 70))
                twoWay(id(x, y), id(x, y + 1), cost(rng));
            if (rng() % 100 < 12)
                twoWay(id(x, y), shop++, cost(rng));
        }
    return paths;
}

bool loadVenueDocument(const std::string& file, std::vector<Path>& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::stringstream ss;
    ss << in.rdbuf();
    Velm::DataManager* store = Velm::DataManager::getInstance();
    store->parseJson(ss.str(), true);
    out = store->paths;
    return !out.empty();
}

std::vector<std::pair<int, int>> choosePairs(Graph& g, int count, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::pair<int, int>> pairs;
    DijkstraShortestPathAlg dijkstra(&g);
    int n = g.structureSize();
    for (int tries = 0; tries < 200 && static_cast<int>(pairs.size()) < count; ++tries) {
        int a = static_cast<int>(rng() % n), b = static_cast<int>(rng() % n);
        if (a == b)
            continue;
        std::unique_ptr<BasePath> p(dijkstra.get_shortest_path(g.vertexAt(a), g.vertexAt(b)));
        if (p->length() > 1)
            pairs.push_back({g.vertexAt(a)->getID(), g.vertexAt(b)->getID()});
    }
    return pairs;
}

void buildIgraph(Venue& v) {
    const Graph::Topology& t = v.graph->topology();
    igraph_vector_int_t edges;
    igraph_vector_int_init(&edges, static_cast<igraph_integer_t>(2 * t.outTo.size()));
    igraph_vector_init(&v.iweights, static_cast<igraph_integer_t>(t.outTo.size()));
    size_t e = 0;
    for (size_t u = 0; u + 1 < t.outStart.size(); ++u)
        for (uint32_t k = t.outStart[u]; k < t.outStart[u + 1]; ++k, ++e) {
            VECTOR(edges)[2 * e] = static_cast<igraph_integer_t>(u);
            VECTOR(edges)[2 * e + 1] = static_cast<igraph_integer_t>(t.outTo[k]);
            VECTOR(v.iweights)[e] = t.outWeight[k];
        }
    igraph_create(&v.igraph, &edges, static_cast<igraph_integer_t>(t.vertices.size()), IGRAPH_DIRECTED);
    igraph_vector_int_destroy(&edges);
    v.igraphReady = true;
}

std::map<std::string, std::unique_ptr<Venue>>& venues() {
    static std::map<std::string, std::unique_ptr<Venue>> all;
    return all;
}

Venue& venue(const std::string& name, int nodes) {
    auto& all = venues();
    auto it = all.find(name);
    if (it != all.end())
        return *it->second;
    auto v = std::make_unique<Venue>();
    v->name = name;
    std::string key = "VELM_BENCH_VENUE_" + name;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::toupper(c); });
    const char* file = std::getenv(key.c_str());
    if (file && *file && loadVenueDocument(file, v->paths)) {
        v->origin = "generated venue";
    } else {
        v->paths = syntheticVenue(nodes, 42u + static_cast<unsigned>(nodes));
        v->origin = "synthetic grid";
    }
    v->graph = std::make_unique<Graph>(v->paths);
    v->pairs = choosePairs(*v->graph, kPairs, 7u);
    buildIgraph(*v);
    std::fprintf(stderr, "%s: %s, %d nodes, %d edges, %zu paths, %zu pairs\n", name.c_str(), v->origin.c_str(),
                 v->graph->get_vertex_num(), v->graph->get_edge_num(), v->paths.size(), v->pairs.size());
    return *all.emplace(name, std::move(v)).first->second;
}

std::vector<double> yenWeights(const Graph& g, int from, int to, int k) {
    Graph& graph = const_cast<Graph&>(g);
    YenTopKShortestPathsAlg yen(graph, graph.find_vertex(from), graph.find_vertex(to));
    std::vector<double> w;
    while (static_cast<int>(w.size()) < k && yen.has_next())
        w.push_back(yen.next()->Weight());
    return w;
}

std::vector<double> igraphWeightsUncached(Venue& v, int from, int to, int k) {
    igraph_vector_int_list_t edgePaths;
    igraph_vector_int_list_init(&edgePaths, 0);
    igraph_integer_t a = v.graph->find_vertex(from)->index(), b = v.graph->find_vertex(to)->index();
    igraph_get_k_shortest_paths(&v.igraph, &v.iweights, nullptr, &edgePaths, k, a, b, IGRAPH_OUT);
    std::vector<double> w;
    for (igraph_integer_t i = 0; i < igraph_vector_int_list_size(&edgePaths); ++i) {
        igraph_vector_int_t* p = igraph_vector_int_list_get_ptr(&edgePaths, i);
        double sum = 0;
        for (igraph_integer_t j = 0; j < igraph_vector_int_size(p); ++j)
            sum += VECTOR(v.iweights)[VECTOR(*p)[j]];
        w.push_back(sum);
    }
    igraph_vector_int_list_destroy(&edgePaths);
    return w;
}

// igraph's answers, kept so the check before our timed runs does not run igraph again.
std::map<std::tuple<std::string, int, int, int>, std::vector<double>>& igraphAnswers() {
    static std::map<std::tuple<std::string, int, int, int>, std::vector<double>> answers;
    return answers;
}

std::vector<double> igraphWeights(Venue& v, int from, int to, int k) {
    auto key = std::make_tuple(v.name, from, to, k);
    auto it = igraphAnswers().find(key);
    if (it != igraphAnswers().end())
        return it->second;
    std::vector<double> w = igraphWeightsUncached(v, from, to, k);
    igraphAnswers()[key] = w;
    return w;
}

bool sameWeights(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::fabs(a[i] - b[i]) > 1e-9 * std::max(1.0, std::fabs(a[i])))
            return false;
    return true;
}

// Per-request times of the run, reported as median and max in milliseconds.
void reportTimes(benchmark::State& state, std::vector<double>& ms) {
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
}

int nodesFor(int sizeIndex) { return sizeIndex == 0 ? 1000 : sizeIndex == 1 ? 10000 : 100000; }
const char* nameFor(int sizeIndex) { return sizeIndex == 0 ? "1k" : sizeIndex == 1 ? "10k" : "100k"; }

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

void BM_GraphBuild(benchmark::State& state) {
    Venue& v = venue(nameFor(static_cast<int>(state.range(0))), nodesFor(static_cast<int>(state.range(0))));
    std::vector<double> ms;
    long long peak = 0;
    for (auto _ : state) {
        long long base = g_liveBytes.load();
        g_peakBytes.store(base);
        auto t0 = Clock::now();
        Graph g(v.paths);
        benchmark::DoNotOptimize(g.get_edge_num());
        ms.push_back(since(t0));
        peak = std::max(peak, g_peakBytes.load() - base);
    }
    reportTimes(state, ms);
    state.counters["peak_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}

void BM_Dijkstra(benchmark::State& state) {
    Venue& v = venue(nameFor(static_cast<int>(state.range(0))), nodesFor(static_cast<int>(state.range(0))));
    DijkstraShortestPathAlg dijkstra(v.graph.get());
    std::vector<double> ms;
    size_t i = 0;
    for (auto _ : state) {
        auto [a, b] = v.pairs[i++ % v.pairs.size()];
        auto t0 = Clock::now();
        std::unique_ptr<BasePath> p(dijkstra.get_shortest_path(v.graph->find_vertex(a), v.graph->find_vertex(b)));
        benchmark::DoNotOptimize(p->Weight());
        ms.push_back(since(t0));
    }
    reportTimes(state, ms);
}

// The whole request: graph from the venue's paths, then k paths.
void BM_Route(benchmark::State& state) {
    Venue& v = venue(nameFor(static_cast<int>(state.range(0))), nodesFor(static_cast<int>(state.range(0))));
    const int k = static_cast<int>(state.range(1));
    // Same weights, same order as igraph on every pair, before anything is timed.
    for (auto [a, b] : v.pairs) {
        std::vector<double> ours = yenWeights(*v.graph, a, b, k);
        std::vector<double> theirs = igraphWeights(v, a, b, k);
        if (!sameWeights(ours, theirs)) {
            state.SkipWithError("route weights differ from igraph's");
            return;
        }
    }
    std::vector<double> ms;
    long long peak = 0;
    int retries = 0, requests = 0;
    size_t i = 0;
    for (auto _ : state) {
        auto [a, b] = v.pairs[i++ % v.pairs.size()];
        long long base = g_liveBytes.load();
        g_peakBytes.store(base);
        auto t0 = Clock::now();
        Graph g(v.paths);
        YenTopKShortestPathsAlg yen(g, g.get_vertex(a), g.get_vertex(b));
        int found = 0;
        while (found < k && yen.has_next()) {
            benchmark::DoNotOptimize(yen.next());
            ++found;
        }
        ms.push_back(since(t0));
        peak = std::max(peak, g_peakBytes.load() - base);
        retries += yen.get_full_tree_retries();
        ++requests;
    }
    reportTimes(state, ms);
    state.counters["peak_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    state.counters["full_tree_retries"] = requests ? static_cast<double>(retries) / requests : 0.0;
}

void BM_Igraph(benchmark::State& state) {
    Venue& v = venue(nameFor(static_cast<int>(state.range(0))), nodesFor(static_cast<int>(state.range(0))));
    const int k = static_cast<int>(state.range(1));
    std::vector<double> ms;
    size_t i = 0;
    for (auto _ : state) {
        auto [a, b] = v.pairs[i++ % v.pairs.size()];
        auto t0 = Clock::now();
        std::vector<double> w = igraphWeightsUncached(v, a, b, k);
        ms.push_back(since(t0));
        igraphAnswers()[std::make_tuple(v.name, a, b, k)] = w;
    }
    reportTimes(state, ms);
}

// Peak heap of one request (build + k = 10) before any request has left
// arrays for reuse on this thread: what a first request costs.
void BM_RouteColdMemory(benchmark::State& state) {
    Venue& v = venue(nameFor(static_cast<int>(state.range(0))), nodesFor(static_cast<int>(state.range(0))));
    long long peak = 0;
    for (auto _ : state) {
        auto [a, b] = v.pairs[0];
        long long base = g_liveBytes.load();
        g_peakBytes.store(base);
        {
            Graph g(v.paths);
            YenTopKShortestPathsAlg yen(g, g.get_vertex(a), g.get_vertex(b));
            for (int found = 0; found < 10 && yen.has_next(); ++found)
                benchmark::DoNotOptimize(yen.next());
        }
        peak = std::max(peak, g_peakBytes.load() - base);
    }
    state.counters["peak_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}

// Writes each graph, its pairs and our k = 3 weights for the Python peer.
void dumpForPeers(const std::string& dir) {
    for (int s = 0; s < 3; ++s) {
        Venue& v = venue(nameFor(s), nodesFor(s));
        std::ofstream edges(dir + "/route_" + v.name + ".edges");
        const Graph::Topology& t = v.graph->topology();
        char line[96];
        for (size_t u = 0; u + 1 < t.outStart.size(); ++u)
            for (uint32_t k = t.outStart[u]; k < t.outStart[u + 1]; ++k) {
                std::snprintf(line, sizeof line, "%zu %u %.17g\n", u, t.outTo[k], t.outWeight[k]);
                edges << line;
            }
        std::ofstream pairs(dir + "/route_" + v.name + ".pairs");
        for (auto [a, b] : v.pairs) {
            pairs << v.graph->find_vertex(a)->index() << " " << v.graph->find_vertex(b)->index();
            for (double w : yenWeights(*v.graph, a, b, 3)) {
                std::snprintf(line, sizeof line, " %.17g", w);
                pairs << line;
            }
            pairs << "\n";
        }
    }
}

} // namespace

// Iterations are fixed so that every request is timed and igraph at 100k stays affordable.
// The cold-memory run comes first, largest venue first, so no earlier request left arrays behind.
BENCHMARK(BM_RouteColdMemory)->Arg(2)->Arg(1)->Arg(0)->Iterations(1);
BENCHMARK(BM_GraphBuild)->Arg(0)->Arg(1)->Arg(2)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dijkstra)->Arg(0)->Arg(1)->Arg(2)->Iterations(60)->Unit(benchmark::kMillisecond);
// igraph runs before our route requests: each pair once at 100k (the answers are kept for the check).
BENCHMARK(BM_Igraph)->Args({0, 3})->Args({0, 10})->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Igraph)->Args({1, 3})->Args({1, 10})->Iterations(12)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Igraph)->Args({2, 3})->Args({2, 10})->Iterations(kPairs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Route)->Args({0, 3})->Args({0, 10})->Args({1, 3})->Args({1, 10})->Args({2, 3})->Args({2, 10})
    ->Iterations(60)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    Velm::Platform::Log::setEchoToStderr(false);
    igraph_set_error_handler(igraph_error_handler_printignore);
    benchmark::Initialize(&argc, argv);
    if (const char* dir = std::getenv("VELM_BENCH_DUMP"))
        dumpForPeers(dir);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
