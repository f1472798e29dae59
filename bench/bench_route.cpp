// One route request from a live position (the venue's shared search structure,
// the request's differences: the position's legs, the walkway it splits, paths
// closed now; then Yen's k shortest loopless paths) next to one point-to-point
// Dijkstra on the same request graph, and igraph's k shortest paths on the same
// graph and pairs. Beside them, A* with landmark bounds as a goal-directed
// first search (BM_AStarLandmarks), and the request when Yen's expansions get
// no weights from its first search (what an A* first search would leave them).
//
// Venues: VELM_BENCH_VENUE_1K / _10K / _100K name generated venue documents
// (scripts/bench.sh writes them; without one a venue-like grid of corridors
// with dead-end shops is synthesised), "grid" is a side x side grid with
// random durations (VELM_BENCH_GRID_SIDE, 300), and VELM_BENCH_VENUE_1M adds
// the 1M venue (opt-in: its igraph runs alone take many minutes).
// Pairs: 30 seeded ones, the two farthest found by a sweep, and up to four
// whose ends lie in different buildings (generated venues).
// VELM_BENCH_DUMP names a folder that receives each venue's graph, the
// pairs' differences and the weights found, for the Python peer.
// `bench_route --cold-memory NAME` prints the heap a first request takes in
// a fresh process, and what a thread's stock of arrays keeps after requests
// and re-routes (scripts/bench.sh runs it once per venue).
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
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "data/DataManager.h"
#include "data/Path.h"
#include "platform/Log.h"
#include "data/ScheduleParser.h"
#include "routing/ksp/DijkstraShortestPathAlg.h"
#include "routing/ksp/Graph.h"
#include "routing/ksp/LandmarkSearch.h"
#include "routing/ksp/RecycledBuffers.h"
#include "routing/ksp/VenueSearchGraph.h"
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
    if (!p) throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = n;
    noteAlloc(static_cast<long long>(n));
    return static_cast<char*>(p) + 16;
}
void operator delete(void* p) noexcept {
    if (!p) return;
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

constexpr int kSeededPairs = 30;
constexpr int kPosition = -999;

// A route request: from the position on a walkway out of `from` to `to`.
struct Pair {
    int from = 0, to = 0;
    std::string kind; // "seeded", "farthest", "buildings"
    std::vector<Path> legs;
    int splitA = 0, splitB = 0;
};

struct Venue {
    std::string name;
    std::string origin;
    std::vector<Path> paths;
    std::vector<int> buildingOfNode; // by node id, -1 unknown
    std::unique_ptr<Graph> graph; // the whole venue, for choosing pairs
    std::vector<Pair> pairs;
    VenueSearchGraph shared;
    // Per pair: the Dijkstra median, for the per-pair ratios.
    std::vector<double> dijkstraMs;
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
        paths.emplace_back(pid++, 1, a, b, true, t * 1.3, t, 0.0f, false, false, t * 1.3, t, 30, "",
                           std::vector<Velm::Data::Schedule>{});
        paths.emplace_back(pid++, 1, b, a, true, t * 1.3, t, 0.0f, false, false, t * 1.3, t, 30, "",
                           std::vector<Velm::Data::Schedule>{});
    };
    std::uniform_real_distribution<double> cost(3.0, 12.0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool spine = y % 6 == 0 || x % 9 == 0;
            if (x + 1 < w && (spine || rng() % 100 < 70)) twoWay(id(x, y), id(x + 1, y), cost(rng));
            if (y + 1 < h && (x % 9 == 0 || rng() % 100 < 70)) twoWay(id(x, y), id(x, y + 1), cost(rng));
            if (rng() % 100 < 12) twoWay(id(x, y), shop++, cost(rng));
        }
    return paths;
}

// side x side nodes, every link both ways, each direction its own random
// duration (1-60 s): few ties, no favoured directions.
std::vector<Path> randomGrid(int side, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> cost(1.0, 60.0);
    std::vector<Path> paths;
    int pid = 1;
    auto one = [&](int a, int b) {
        const double t = cost(rng);
        paths.emplace_back(pid++, 1, a, b, true, t * 1.3, t, 0.0f, false, false, t * 1.3, t, 30, "",
                           std::vector<Velm::Data::Schedule>{});
    };
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int v = 1 + y * side + x;
            if (x + 1 < side) {
                one(v, v + 1);
                one(v + 1, v);
            }
            if (y + 1 < side) {
                one(v, v + side);
                one(v + side, v);
            }
        }
    return paths;
}

bool loadVenueDocument(const std::string& file, Venue& v) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    Velm::DataManager* store = Velm::DataManager::getInstance();
    store->parseJson(ss.str(), true);
    v.paths = store->paths;
    // Buildings by map, from the building/floor table.
    std::map<int, int> buildingOfMap;
    for (const Velm::Data::DynamicFloorData* b : store->dynamicFloorData)
        if (b)
            for (const Velm::Data::DynamicFloor* f : b->getFloorVector())
                if (f) buildingOfMap[f->getId()] = b->getId();
    for (const Velm::Data::Node& n : store->nodes) {
        auto it = buildingOfMap.find(n.getMapId());
        if (it == buildingOfMap.end() || n.getId() < 0) continue;
        if (static_cast<size_t>(n.getId()) >= v.buildingOfNode.size())
            v.buildingOfNode.resize(static_cast<size_t>(n.getId()) + 1, -1);
        v.buildingOfNode[static_cast<size_t>(n.getId())] = it->second;
    }
    return !v.paths.empty();
}

// The engine's test for what a request leaves out: the split walkway and the
// paths closed now.
struct RequestSkip {
    int a = 0, b = 0;
    bool operator()(const Path& p) const {
        const bool touchesA = p.getStartNodeId() == a || p.getEndNodeId() == a;
        const bool touchesB = p.getStartNodeId() == b || p.getEndNodeId() == b;
        if (touchesA && touchesB) return true;
        return Velm::ScheduleParser::isClosedNow(p.getSchedules());
    }
};

// The request's graph; with `tree`, also the destination's tree, as a re-route asks.
Graph requestGraph(Venue& v, const Pair& pair,
                   std::shared_ptr<const VenueSearchGraph::DestinationTree>* tree = nullptr) {
    RequestSkip skip{pair.splitA, pair.splitB};
    VenueSearchGraph::Request r{skip};
    r.split = true;
    r.splitA = pair.splitA;
    r.splitB = pair.splitB;
    r.legs = &pair.legs;
    r.wantTree = tree != nullptr;
    r.treeTargetId = pair.to;
    r.treeSourceId = pair.from;
    return v.shared.requestGraph(v.paths, 1, r, tree);
}

// The request as it was built before the shared structure: a graph of its own
// from the filtered list with the legs appended.
Graph ownGraph(Venue& v, const Pair& pair) {
    RequestSkip skip{pair.splitA, pair.splitB};
    return Graph(v.paths, skip, pair.legs, false);
}

// The position 30 % along the first walkway out of `from` that has a way back.
bool placePosition(const Venue& v, Pair& pair) {
    Graph& g = *v.graph;
    BaseVertex* s = g.find_vertex(pair.from);
    if (!s) return false;
    const Graph::Row row = g.outRow(s->index());
    for (uint32_t k = row.firstSlot; k < row.firstSlot + row.size; ++k) {
        const int x = static_cast<int>(row.to[k - row.firstSlot]);
        if (g.slotOf(x, s->index()) < 0) continue;
        const double w = row.weight[k - row.firstSlot];
        const int xid = g.vertexAt(x)->getID();
        auto leg = [&](int to, double t) {
            return Path(kPosition, 0, kPosition, to, true, t, t, 0.0f, false, false, t, t, 0, std::string(),
                        std::vector<Velm::Data::Schedule>{});
        };
        pair.legs = {leg(pair.from, 0.3 * w), leg(xid, 0.7 * w)};
        pair.splitA = pair.from;
        pair.splitB = xid;
        return true;
    }
    return false;
}

void choosePairs(Venue& v, unsigned seed) {
    Graph& g = *v.graph;
    std::mt19937 rng(seed);
    DijkstraShortestPathAlg dijkstra(&g);
    const int n = g.structureSize();
    auto reachable = [&](Pair& p) {
        if (p.from == p.to || !placePosition(v, p)) return false;
        Graph r = requestGraph(v, p);
        DijkstraShortestPathAlg d(&r);
        std::unique_ptr<BasePath> found(d.get_shortest_path(r.find_vertex(kPosition), r.find_vertex(p.to)));
        return found->length() > 1;
    };
    for (int tries = 0; tries < 2000 && static_cast<int>(v.pairs.size()) < kSeededPairs; ++tries) {
        Pair p;
        p.from = g.vertexAt(static_cast<int>(rng() % n))->getID();
        p.to = g.vertexAt(static_cast<int>(rng() % n))->getID();
        p.kind = "seeded";
        if (reachable(p)) v.pairs.push_back(p);
    }
    // The farthest pair a double sweep finds.
    auto farthestFrom = [&](int id) {
        dijkstra.determine_shortest_paths(g.find_vertex(id), nullptr, true);
        int best = id;
        double far = -1;
        for (int i = 0; i < n; ++i)
            if (dijkstra.hasDistanceAt(i) && dijkstra.distanceAt(i) > far) {
                far = dijkstra.distanceAt(i);
                best = g.vertexAt(i)->getID();
            }
        return best;
    };
    if (!v.pairs.empty()) {
        const int a = farthestFrom(v.pairs[0].from);
        const int b = farthestFrom(a);
        for (auto ends : {std::make_pair(a, b), std::make_pair(b, a)}) {
            Pair p;
            p.from = ends.first;
            p.to = ends.second;
            p.kind = "farthest";
            if (reachable(p)) v.pairs.push_back(p);
        }
    }
    // Ends in different buildings.
    auto building = [&](int id) {
        return id >= 0 && static_cast<size_t>(id) < v.buildingOfNode.size() ? v.buildingOfNode[static_cast<size_t>(id)]
                                                                            : -1;
    };
    int across = 0;
    for (int tries = 0; tries < 4000 && across < 4 && !v.buildingOfNode.empty(); ++tries) {
        Pair p;
        p.from = g.vertexAt(static_cast<int>(rng() % n))->getID();
        p.to = g.vertexAt(static_cast<int>(rng() % n))->getID();
        p.kind = "buildings";
        if (building(p.from) < 0 || building(p.to) < 0 || building(p.from) == building(p.to)) continue;
        if (reachable(p)) {
            v.pairs.push_back(p);
            ++across;
        }
    }
}

std::vector<std::string>& venueOrder() {
    static std::vector<std::string> names;
    return names;
}

std::map<std::string, std::unique_ptr<Venue>>& venues() {
    static std::map<std::string, std::unique_ptr<Venue>> all;
    return all;
}

int gridSide() {
    const char* s = std::getenv("VELM_BENCH_GRID_SIDE");
    return s && std::atoi(s) > 2 ? std::atoi(s) : 300;
}

Venue& venue(const std::string& name) {
    auto& all = venues();
    auto it = all.find(name);
    if (it != all.end()) return *it->second;
    auto v = std::make_unique<Venue>();
    v->name = name;
    if (name == "grid") {
        v->paths = randomGrid(gridSide(), 5u);
        v->origin = "random grid " + std::to_string(gridSide()) + "x" + std::to_string(gridSide());
    } else {
        std::string key = "VELM_BENCH_VENUE_" + name;
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::toupper(c); });
        const char* file = std::getenv(key.c_str());
        if (file && *file && loadVenueDocument(file, *v)) {
            v->origin = "generated venue";
        } else {
            const int nodes = name == "1k" ? 1000 : name == "10k" ? 10000 : name == "1m" ? 1000000 : 100000;
            v->paths = syntheticVenue(nodes, 42u + static_cast<unsigned>(nodes));
            v->origin = "synthetic venue-like grid";
        }
    }
    v->graph = std::make_unique<Graph>(v->paths);
    choosePairs(*v, 7u);
    std::fprintf(stderr, "%s: %s, %d nodes, %d edges, %zu paths, %zu pairs\n", name.c_str(), v->origin.c_str(),
                 v->graph->get_vertex_num(), v->graph->get_edge_num(), v->paths.size(), v->pairs.size());
    return *all.emplace(name, std::move(v)).first->second;
}

struct Found {
    double weight;
    std::vector<int> ids;
    bool operator==(const Found& o) const { return weight == o.weight && ids == o.ids; }
};

// wanted: the count hinted to the search (0: none, as a caller that asks one
// path at a time).
std::vector<Found> yenRoutes(const Graph& g, int from, int to, int k, int wanted = 0) {
    YenTopKShortestPathsAlg yen(g, const_cast<Graph&>(g).find_vertex(from), const_cast<Graph&>(g).find_vertex(to));
    yen.set_wanted_paths(wanted);
    std::vector<Found> out;
    while (static_cast<int>(out.size()) < k && yen.has_next()) {
        BasePath* p = yen.next();
        Found f{p->Weight(), {}};
        for (BaseVertex* x : p->vertices()) f.ids.push_back(x->getID());
        out.push_back(f);
    }
    return out;
}

std::vector<double> weightsOf(const std::vector<Found>& routes) {
    std::vector<double> w;
    for (const Found& f : routes) w.push_back(f.weight);
    return w;
}

// The request graph as igraph sees it: every arc not left out, sources included.
struct IgraphCopy {
    igraph_t graph{};
    igraph_vector_t weights{};
    IgraphCopy(const Graph& g) {
        std::vector<igraph_integer_t> ends;
        std::vector<double> w;
        for (int u = 0; u < g.vertexSlots(); ++u) {
            const Graph::Row row = g.outRow(u);
            for (uint32_t k = row.firstSlot; k < row.firstSlot + row.size; ++k) {
                if (g.isEdgeRemoved(k)) continue;
                ends.push_back(u);
                ends.push_back(static_cast<igraph_integer_t>(row.to[k - row.firstSlot]));
                w.push_back(row.weight[k - row.firstSlot]);
            }
        }
        igraph_vector_int_t edges;
        igraph_vector_int_init(&edges, static_cast<igraph_integer_t>(ends.size()));
        for (size_t i = 0; i < ends.size(); ++i) VECTOR(edges)[i] = ends[i];
        igraph_vector_init(&weights, static_cast<igraph_integer_t>(w.size()));
        for (size_t i = 0; i < w.size(); ++i) VECTOR(weights)[i] = w[i];
        igraph_create(&graph, &edges, g.vertexSlots(), IGRAPH_DIRECTED);
        igraph_vector_int_destroy(&edges);
    }
    ~IgraphCopy() {
        igraph_destroy(&graph);
        igraph_vector_destroy(&weights);
    }
    IgraphCopy(const IgraphCopy&) = delete;
    IgraphCopy& operator=(const IgraphCopy&) = delete;
    std::vector<double> kShortest(int from, int to, int k) {
        igraph_vector_int_list_t edgePaths;
        igraph_vector_int_list_init(&edgePaths, 0);
        igraph_get_k_shortest_paths(&graph, &weights, nullptr, &edgePaths, k, from, to, IGRAPH_OUT);
        std::vector<double> w;
        for (igraph_integer_t i = 0; i < igraph_vector_int_list_size(&edgePaths); ++i) {
            igraph_vector_int_t* p = igraph_vector_int_list_get_ptr(&edgePaths, i);
            double sum = 0;
            for (igraph_integer_t j = 0; j < igraph_vector_int_size(p); ++j) sum += VECTOR(weights)[VECTOR(*p)[j]];
            w.push_back(sum);
        }
        igraph_vector_int_list_destroy(&edgePaths);
        return w;
    }
};

bool sameWeights(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::fabs(a[i] - b[i]) > 1e-9 * std::max(1.0, std::fabs(a[i]))) return false;
    return true;
}

double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// Per-pair times (each pair's median over its repetitions) as median, p90, max.
void reportPairs(benchmark::State& state, const std::vector<std::vector<double>>& perPair,
                 std::vector<double>* medians = nullptr) {
    std::vector<double> m;
    for (const auto& t : perPair)
        if (!t.empty()) m.push_back(quantile(t, 0.5));
    if (m.empty()) return;
    state.counters["median_ms"] = quantile(m, 0.5);
    state.counters["p90_ms"] = quantile(m, 0.9);
    state.counters["max_ms"] = quantile(m, 1.0);
    state.counters["pairs"] = static_cast<double>(m.size());
    if (medians) *medians = m;
}

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

int repetitions() { return 3; }

void BM_StructureBuild(benchmark::State& state, const std::string& name) {
    Venue& v = venue(name);
    std::vector<double> ms;
    long long peak = 0;
    for (auto _ : state) {
        long long base = g_liveBytes.load();
        g_peakBytes.store(base);
        auto t0 = Clock::now();
        std::shared_ptr<const Graph::Topology> t = Graph::venueTopology(v.paths);
        benchmark::DoNotOptimize(t.get());
        ms.push_back(since(t0));
        peak = std::max(peak, g_peakBytes.load() - base);
    }
    state.counters["median_ms"] = quantile(ms, 0.5);
    state.counters["max_ms"] = quantile(ms, 1.0);
    state.counters["peak_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}

// One point-to-point Dijkstra from the position on a pair's request graph,
// its arrays taken from the thread's stock as a request's are; milliseconds.
double timedDijkstra(Graph& g, const Pair& p) {
    auto t0 = Clock::now();
    DijkstraShortestPathAlg dijkstra(&g);
    std::unique_ptr<BasePath> path(dijkstra.get_shortest_path(g.find_vertex(kPosition), g.find_vertex(p.to)));
    benchmark::DoNotOptimize(path->Weight());
    return since(t0);
}

// A Dijkstra beside each request on the same pair: on a shared machine a ratio
// of neighbouring timings holds up better than one against a benchmark run
// minutes earlier. Which of the two runs first alternates from pair to pair
// and round to round (iteration i over the pairs), so neither always finds the
// caches warmed by the other.
bool dijkstraRunsFirst(size_t i, size_t pairs) { return (i / pairs + i % pairs) % 2 == 0; }

void BM_Dijkstra(benchmark::State& state, const std::string& name) {
    Venue& v = venue(name);
    std::vector<std::vector<double>> perPair(v.pairs.size());
    std::vector<Graph> graphs;
    for (const Pair& p : v.pairs) graphs.push_back(requestGraph(v, p));
    size_t i = 0;
    for (auto _ : state) {
        const size_t at = i++ % v.pairs.size();
        perPair[at].push_back(timedDijkstra(graphs[at], v.pairs[at]));
    }
    reportPairs(state, perPair, &v.dijkstraMs);
}

// A goal-directed first search: A* with landmark bounds (tables over the
// venue's structure, built once per venue), on the same request graphs and
// pairs as BM_Dijkstra, and a Dijkstra on each in the same run. Both searches
// are run once per pair before anything is timed: the weight must be the
// Dijkstra's (anything else fails the benchmark); a route of the same weight
// over other vertices is counted, for the first route A* settles ("any") and
// for the one whose ties are resolved as Dijkstra resolves them ("ties").
void BM_AStarLandmarks(benchmark::State& state, const std::string& name, int landmarks,
                       LandmarkTables::Precision precision) {
    Venue& v = venue(name);
    std::vector<Graph> graphs;
    for (const Pair& p : v.pairs) graphs.push_back(requestGraph(v, p));
    for (const Graph& g : graphs)
        if (g.sharedTopology() != graphs.front().sharedTopology()) {
            state.SkipWithError("the request graphs do not share one structure");
            return;
        }
    long long base = g_liveBytes.load();
    g_peakBytes.store(base);
    auto t0 = Clock::now();
    LandmarkTables tables(graphs.front().sharedTopology(), landmarks, 11u, precision);
    const double prepMs = since(t0);
    const double prepPeak = static_cast<double>(g_peakBytes.load() - base);
    LandmarkSearch search(tables);
    const size_t n = v.pairs.size();
    using Ties = LandmarkSearch::Ties;

    int weightsDiffer = 0, routesDiffer = 0, routesDifferTies = 0, replayed = 0;
    std::vector<double> settledRatio, settledRatioTies;
    double settledDijkstra = 0, settledAny = 0, settledTies = 0;
    for (size_t j = 0; j < n; ++j) {
        Graph& g = graphs[j];
        const int s = g.find_vertex(kPosition)->index(), t = g.find_vertex(v.pairs[j].to)->index();
        DijkstraShortestPathAlg dijkstra(&g);
        std::unique_ptr<BasePath> path(dijkstra.get_shortest_path(g.vertexAt(s), g.vertexAt(t)));
        std::vector<int> expected;
        for (BaseVertex* x : path->vertices()) expected.push_back(x->index());
        double settled = 0;
        for (uint32_t x : dijkstra.touched()) settled += dijkstra.settledAt(static_cast<int>(x));
        settled += 1; // the target, taken out of the queue where the run stops
        settledDijkstra += settled;
        for (Ties ties : {Ties::Any, Ties::AsDijkstra}) {
            const LandmarkSearch::Result r = search.route(g, s, t, ties);
            replayed += r.replayed;
            if (r.weight != path->Weight()) {
                ++weightsDiffer;
                std::fprintf(stderr, "%s L=%d pair %zu: A* weight %.17g, Dijkstra %.17g\n", name.c_str(), landmarks,
                             j, r.weight, path->Weight());
            } else if (r.vertices != expected) {
                ++(ties == Ties::Any ? routesDiffer : routesDifferTies);
            }
            (ties == Ties::Any ? settledRatio : settledRatioTies).push_back(static_cast<double>(r.settled) / settled);
            (ties == Ties::Any ? settledAny : settledTies) += static_cast<double>(r.settled);
        }
    }

    std::vector<std::vector<double>> any(n), tied(n), beside(n);
    size_t i = 0;
    for (auto _ : state) {
        const size_t at = i++ % n;
        Graph& g = graphs[at];
        const int s = g.find_vertex(kPosition)->index(), t = g.find_vertex(v.pairs[at].to)->index();
        // Whole sweeps over the pairs, Dijkstra, A*, A* with ties resolved in
        // turn: each search follows one of its own kind on another pair, so
        // none finds the rows the one before it left warm; and each A* sweep
        // follows a Dijkstra sweep as often as the other A* sweep.
        static constexpr size_t kSweeps[6] = {0, 1, 2, 0, 2, 1};
        const size_t which = kSweeps[((i - 1) / n) % 6];
        auto t1 = Clock::now();
        if (which == 0) {
            DijkstraShortestPathAlg dijkstra(&g);
            std::unique_ptr<BasePath> path(dijkstra.get_shortest_path(g.vertexAt(s), g.vertexAt(t)));
            benchmark::DoNotOptimize(path->Weight());
            beside[at].push_back(since(t1));
        } else {
            LandmarkSearch::Result r = search.route(g, s, t, which == 1 ? Ties::Any : Ties::AsDijkstra);
            benchmark::DoNotOptimize(r.weight);
            (which == 1 ? any : tied)[at].push_back(since(t1));
        }
    }
    std::vector<double> mAny, mTied, mBeside, pairRatio;
    for (size_t j = 0; j < n; ++j) {
        if (any[j].empty()) continue;
        mAny.push_back(quantile(any[j], 0.5));
        mTied.push_back(quantile(tied[j], 0.5));
        mBeside.push_back(quantile(beside[j], 0.5));
        pairRatio.push_back(mAny.back() / mBeside.back());
    }
    state.counters["landmarks"] = landmarks;
    state.counters["prep_ms"] = prepMs;
    state.counters["prep_peak_MB"] = prepPeak / 1048576.0;
    state.counters["table_MB"] = static_cast<double>(tables.bytes()) / 1048576.0;
    state.counters["pairs"] = static_cast<double>(n);
    state.counters["median_ms"] = quantile(mAny, 0.5);
    state.counters["p90_ms"] = quantile(mAny, 0.9);
    state.counters["max_ms"] = quantile(mAny, 1.0);
    state.counters["ties_median_ms"] = quantile(mTied, 0.5);
    state.counters["ties_p90_ms"] = quantile(mTied, 0.9);
    state.counters["ties_max_ms"] = quantile(mTied, 1.0);
    state.counters["dijkstra_median_ms"] = quantile(mBeside, 0.5);
    state.counters["dijkstra_p90_ms"] = quantile(mBeside, 0.9);
    state.counters["dijkstra_max_ms"] = quantile(mBeside, 1.0);
    state.counters["ratio_of_medians"] = quantile(mAny, 0.5) / quantile(mBeside, 0.5);
    state.counters["ties_ratio_of_medians"] = quantile(mTied, 0.5) / quantile(mBeside, 0.5);
    state.counters["pair_ratio_median"] = quantile(pairRatio, 0.5);
    state.counters["settled_ratio_median"] = quantile(settledRatio, 0.5);
    state.counters["settled_ratio_max"] = quantile(settledRatio, 1.0);
    state.counters["settled_ratio_of_sums"] = settledAny / settledDijkstra;
    state.counters["ties_settled_ratio_of_sums"] = settledTies / settledDijkstra;
    state.counters["routes_differ"] = routesDiffer;
    state.counters["ties_routes_differ"] = routesDifferTies;
    state.counters["ties_replayed"] = replayed;
    state.counters["weights_differ"] = weightsDiffer;
    if (weightsDiffer) state.SkipWithError("A* found another weight than Dijkstra");
}

// The k-path request when its first search hands Yen's expansions no weights
// from the source (as an A* first search could not: it settles too little of
// the graph for them), with one Dijkstra on the same graph beside it. A first
// search by A* would cost the A* plus what this adds over the request.
void BM_RequestWithoutSourceWeights(benchmark::State& state, const std::string& name, int k) {
    Venue& v = venue(name);
    std::vector<Graph> graphs;
    for (const Pair& p : v.pairs) graphs.push_back(requestGraph(v, p));
    const size_t n = v.pairs.size();
    // All-zero bounds: they confine nothing, but a confined first search keeps its weights to itself.
    std::vector<double> zeros(static_cast<size_t>(graphs.front().vertexSlots()) + 16, 0.0);
    for (const Pair& p : v.pairs) {
        Graph g = requestGraph(v, p);
        YenTopKShortestPathsAlg yen(g, g.find_vertex(kPosition), g.find_vertex(p.to),
                                    DijkstraShortestPathAlg::Bounds(zeros.data()), Graph::DISCONNECT);
        yen.set_wanted_paths(k);
        std::vector<Found> got;
        while (static_cast<int>(got.size()) < k && yen.has_next()) {
            BasePath* path = yen.next();
            Found f{path->Weight(), {}};
            for (BaseVertex* x : path->vertices()) f.ids.push_back(x->getID());
            got.push_back(f);
        }
        if (got != yenRoutes(requestGraph(v, p), kPosition, p.to, k, k)) {
            state.SkipWithError("routes differ without the source weights");
            return;
        }
    }
    std::vector<std::vector<double>> request(n), beside(n);
    size_t i = 0;
    for (auto _ : state) {
        const bool dijkstraFirst = dijkstraRunsFirst(i, n);
        const size_t at = i++ % n;
        const Pair& p = v.pairs[at];
        if (dijkstraFirst) beside[at].push_back(timedDijkstra(graphs[at], p));
        {
            auto t0 = Clock::now();
            Graph g = requestGraph(v, p);
            YenTopKShortestPathsAlg yen(g, g.find_vertex(kPosition), g.find_vertex(p.to),
                                        DijkstraShortestPathAlg::Bounds(zeros.data()), Graph::DISCONNECT);
            yen.set_wanted_paths(k);
            for (int found = 0; found < k && yen.has_next(); ++found) benchmark::DoNotOptimize(yen.next());
            request[at].push_back(since(t0));
        }
        if (!dijkstraFirst) beside[at].push_back(timedDijkstra(graphs[at], p));
    }
    std::vector<double> medians, besideMedians;
    reportPairs(state, request, &medians);
    for (const auto& b : beside)
        if (!b.empty()) besideMedians.push_back(quantile(b, 0.5));
    state.counters["beside_dijkstra_median_ms"] = quantile(besideMedians, 0.5);
    state.counters["beside_ratio_of_medians"] = quantile(medians, 0.5) / quantile(besideMedians, 0.5);
}

// The whole request: the request graph on the shared structure, then k paths.
// Before anything is timed, every pair's routes (weights and nodes) are
// checked against a request graph built of its own as before.
void BM_Request(benchmark::State& state, const std::string& name, int k) {
    Venue& v = venue(name);
    for (const Pair& p : v.pairs) {
        if (yenRoutes(requestGraph(v, p), kPosition, p.to, k, k) != yenRoutes(ownGraph(v, p), kPosition, p.to, k)) {
            state.SkipWithError("routes differ from a request graph built of its own");
            return;
        }
    }
    std::vector<std::vector<double>> perPair(v.pairs.size()), besideDijkstra(v.pairs.size());
    std::vector<Graph> graphs;
    for (const Pair& p : v.pairs) graphs.push_back(requestGraph(v, p));
    long long peak = 0;
    int retries = 0, requests = 0;
    size_t i = 0;
    for (auto _ : state) {
        const bool dijkstraFirst = dijkstraRunsFirst(i, v.pairs.size());
        const size_t at = i++ % v.pairs.size();
        const Pair& p = v.pairs[at];
        if (dijkstraFirst) besideDijkstra[at].push_back(timedDijkstra(graphs[at], p));
        {
            // Closed before a Dijkstra that follows, which then finds the thread's stock as a first one does.
            long long base = g_liveBytes.load();
            g_peakBytes.store(base);
            auto t0 = Clock::now();
            Graph g = requestGraph(v, p);
            YenTopKShortestPathsAlg yen(g, g.find_vertex(kPosition), g.find_vertex(p.to));
            yen.set_wanted_paths(k); // as the engine's requests say how many they take
            int found = 0;
            while (found < k && yen.has_next()) {
                benchmark::DoNotOptimize(yen.next());
                ++found;
            }
            perPair[at].push_back(since(t0));
            peak = std::max(peak, g_peakBytes.load() - base);
            retries += yen.get_search_retries();
            ++requests;
        }
        if (!dijkstraFirst) besideDijkstra[at].push_back(timedDijkstra(graphs[at], p));
    }
    std::vector<double> medians;
    reportPairs(state, perPair, &medians);
    state.counters["peak_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    state.counters["search_retries"] = requests ? static_cast<double>(retries) / requests : 0.0;
    std::vector<double> beside, besideRatios;
    for (size_t j = 0; j < perPair.size(); ++j) {
        if (perPair[j].empty() || besideDijkstra[j].empty()) continue;
        beside.push_back(quantile(besideDijkstra[j], 0.5));
        besideRatios.push_back(quantile(perPair[j], 0.5) / beside.back());
    }
    if (!beside.empty()) {
        state.counters["beside_dijkstra_median_ms"] = quantile(beside, 0.5);
        state.counters["beside_ratio_of_medians"] = quantile(medians, 0.5) / quantile(beside, 0.5);
        state.counters["beside_pair_ratio_median"] = quantile(besideRatios, 0.5);
    }
    if (medians.size() == v.dijkstraMs.size() && !medians.empty()) {
        std::vector<double> ratios;
        double sumRoute = 0, sumDijkstra = 0;
        for (size_t j = 0; j < medians.size(); ++j) {
            ratios.push_back(medians[j] / v.dijkstraMs[j]);
            sumRoute += medians[j];
            sumDijkstra += v.dijkstraMs[j];
        }
        state.counters["ratio_of_medians"] = quantile(medians, 0.5) / quantile(v.dijkstraMs, 0.5);
        state.counters["ratio_of_sums"] = sumRoute / sumDijkstra;
        state.counters["pair_ratio_median"] = quantile(ratios, 0.5);
        state.counters["pair_ratio_p90"] = quantile(ratios, 0.9);
        state.counters["pair_ratio_max"] = quantile(ratios, 1.0);
    }
}

// The same request as before the shared structure (a graph of its own per request).
void BM_RequestOwnGraph(benchmark::State& state, const std::string& name, int k) {
    Venue& v = venue(name);
    std::vector<std::vector<double>> perPair(v.pairs.size());
    size_t i = 0;
    for (auto _ : state) {
        const size_t at = i++ % v.pairs.size();
        const Pair& p = v.pairs[at];
        auto t0 = Clock::now();
        Graph g = ownGraph(v, p);
        YenTopKShortestPathsAlg yen(g, g.find_vertex(kPosition), g.find_vertex(p.to));
        yen.set_wanted_paths(k);
        for (int found = 0; found < k && yen.has_next(); ++found) benchmark::DoNotOptimize(yen.next());
        perPair[at].push_back(since(t0));
    }
    reportPairs(state, perPair);
}

// Re-routes: the user leaves the route of a pair and asks again for one route
// to the same destination, as the engine's re-route does (the destination's
// tree kept from the first re-route, the first search confined to routes
// within the tree's own). Each position is a walkway leaving the route a few
// vertices on; the first re-route of a destination (which builds the tree,
// over the vertices near the way from where the navigation started, unless a
// one-route start built it already) is reported apart, and so is the start
// (untimed by the benchmark). The reference is one Dijkstra on the same
// request graph.
struct Reroutes {
    std::vector<double> start, first, later, dijkstra;
    int checked = 0;
};

std::vector<Pair> deviations(Venue& v, const Pair& pair, size_t count) {
    std::vector<Pair> out;
    const std::vector<Found> route = yenRoutes(requestGraph(v, pair), kPosition, pair.to, 1);
    if (route.empty()) return out;
    const std::vector<int>& ids = route[0].ids;
    std::set<int> on(ids.begin(), ids.end());
    Graph& g = *v.graph;
    const size_t step = std::max<size_t>(1, ids.size() / (count + 1));
    for (size_t i = step; i + 1 < ids.size() && out.size() < count; i += step) {
        BaseVertex* u = g.find_vertex(ids[i]);
        if (!u) continue;
        // A walkway out of the route vertex that the route does not take.
        const Graph::Row row = g.outRow(u->index());
        for (uint32_t k = row.firstSlot; k < row.firstSlot + row.size; ++k) {
            const int x = g.vertexAt(static_cast<int>(row.to[k - row.firstSlot]))->getID();
            if (on.count(x) || g.slotOf(static_cast<int>(row.to[k - row.firstSlot]), u->index()) < 0) continue;
            Pair p;
            p.from = x; // the position stands 30 % along the walkway from x back to the route
            p.to = pair.to;
            p.kind = "deviation";
            const double w = g.slotWeight(g.slotOf(static_cast<int>(row.to[k - row.firstSlot]), u->index()));
            auto leg = [&](int to, double t) {
                return Path(kPosition, 0, kPosition, to, true, t, t, 0.0f, false, false, t, t, 0, std::string(),
                            std::vector<Velm::Data::Schedule>{});
            };
            p.legs = {leg(x, 0.3 * w), leg(ids[i], 0.7 * w)};
            p.splitA = x;
            p.splitB = ids[i];
            out.push_back(p);
            break;
        }
    }
    return out;
}

// One re-route as the engine makes it; returns the route found (checked
// against Yen's first route on the same graph).
std::vector<Found> reroute(Venue& v, const Pair& p) {
    std::shared_ptr<const VenueSearchGraph::DestinationTree> tree;
    Graph g = requestGraph(v, p, &tree);
    BaseVertex* source = g.find_vertex(kPosition);
    const double bound = tree && source ? VenueSearchGraph::routeBound(g, source->index(), *tree) : Graph::DISCONNECT;
    std::vector<Found> out;
    // One route: the first search alone, on the request graph itself.
    DijkstraShortestPathAlg dijkstra(&g);
    if (bound < Graph::DISCONNECT) dijkstra.setPruning(tree->bounds(), bound + 1e-9 * std::max(1.0, bound));
    std::unique_ptr<BasePath> path(dijkstra.get_shortest_path(source, g.find_vertex(p.to)));
    if (path->length() > 1 && !(bound < Graph::DISCONNECT) && !g.anyTransientRemoved()) {
        DijkstraShortestPathAlg::SourceWeights fromSource; // an unconfined search keeps its weights
        dijkstra.takeSettled(fromSource, path->Weight());
        v.shared.keepSourceWeights(g, g.find_vertex(p.to)->index(), std::move(fromSource));
    }
    if (path->length() > 1) {
        Found f{path->Weight(), {}};
        for (BaseVertex* x : path->vertices()) f.ids.push_back(x->getID());
        out.push_back(f);
    }
    return out;
}

// The request that starts a navigation from the pair's position, as the
// engine makes it: k routes (what its first search learned is kept for the
// re-routes), or with k = 1 the same one-route request a re-route makes.
void startNavigation(Venue& v, const Pair& p, int k) {
    if (k == 1) {
        benchmark::DoNotOptimize(reroute(v, p).size());
        return;
    }
    Graph g = requestGraph(v, p);
    BaseVertex* target = g.find_vertex(p.to);
    YenTopKShortestPathsAlg yen(g, g.find_vertex(kPosition), target);
    yen.set_wanted_paths(k);
    for (int found = 0; found < k && yen.has_next(); ++found) benchmark::DoNotOptimize(yen.next());
    if (target && !yen.get_result_list().empty())
        v.shared.keepSourceWeights(g, target->index(), yen.take_source_weights());
}

void BM_Reroute(benchmark::State& state, const std::string& name, int startK) {
    Venue& v = venue(name);
    const size_t destinations = std::min<size_t>(v.pairs.size(), 12);
    std::vector<std::vector<Pair>> positions;
    for (size_t j = 0; j < destinations; ++j) positions.push_back(deviations(v, v.pairs[j], 6));
    Reroutes r;
    for (auto _ : state) {
        for (size_t j = 0; j < destinations; ++j) {
            if (positions[j].empty()) continue;
            v.shared.clear(); // a new destination: no tree yet (the structure is rebuilt untimed)
            state.PauseTiming();
            const auto t0 = Clock::now();
            startNavigation(v, v.pairs[j], startK);
            r.start.push_back(since(t0));
            state.ResumeTiming();
            for (size_t i = 0; i < positions[j].size(); ++i) {
                const Pair& p = positions[j][i];
                auto t0 = Clock::now();
                std::vector<Found> got = reroute(v, p);
                const double ms = since(t0);
                (i == 0 ? r.first : r.later).push_back(ms);
                state.PauseTiming();
                Graph g = requestGraph(v, p);
                if (got != yenRoutes(g, kPosition, p.to, 1))
                    state.SkipWithError("a re-route found another route than a plain search");
                ++r.checked;
                r.dijkstra.push_back(timedDijkstra(g, p));
                state.ResumeTiming();
            }
        }
    }
    state.counters["start_median_ms"] = quantile(r.start, 0.5);
    state.counters["first_median_ms"] = quantile(r.first, 0.5);
    state.counters["later_median_ms"] = quantile(r.later, 0.5);
    state.counters["later_p90_ms"] = quantile(r.later, 0.9);
    state.counters["later_max_ms"] = quantile(r.later, 1.0);
    state.counters["dijkstra_median_ms"] = quantile(r.dijkstra, 0.5);
    state.counters["later_ratio"] = quantile(r.later, 0.5) / quantile(r.dijkstra, 0.5);
    state.counters["first_ratio"] = quantile(r.first, 0.5) / quantile(r.dijkstra, 0.5);
    state.counters["checked"] = r.checked;
}

// How many pairs the peers run: all of them on small venues, a first few on
// large ones (igraph takes seconds per pair there); VELM_BENCH_PEER_PAIRS overrides.
size_t peerPairs(const Venue& v, int k) {
    if (const char* s = std::getenv("VELM_BENCH_PEER_PAIRS"))
        return std::min(v.pairs.size(), static_cast<size_t>(std::max(1, std::atoi(s))));
    if (v.graph->get_vertex_num() <= 20000) return v.pairs.size();
    return std::min(v.pairs.size(), static_cast<size_t>(k <= 3 ? 8 : 2));
}

void BM_Igraph(benchmark::State& state, const std::string& name, int k) {
    Venue& v = venue(name);
    const size_t count = peerPairs(v, k);
    std::vector<std::vector<double>> perPair(count);
    std::vector<double> ours;
    size_t i = 0, mismatches = 0;
    for (auto _ : state) {
        const size_t at = i++ % count;
        const Pair& p = v.pairs[at];
        state.PauseTiming();
        Graph g = requestGraph(v, p);
        IgraphCopy copy(g);
        const int a = g.find_vertex(kPosition)->index(), b = g.find_vertex(p.to)->index();
        const std::vector<double> expected = weightsOf(yenRoutes(g, kPosition, p.to, k));
        state.ResumeTiming();
        auto t0 = Clock::now();
        std::vector<double> w = copy.kShortest(a, b, k);
        perPair[at].push_back(since(t0));
        mismatches += !sameWeights(w, expected);
    }
    reportPairs(state, perPair);
    state.counters["weights_differ"] = static_cast<double>(mismatches);
    if (mismatches) state.SkipWithError("igraph's weights differ from ours");
}

// Writes each venue's graph, and per pair the request's differences and our
// k = 3 weights, for the Python peer.
void dumpForPeers(const std::string& dir) {
    for (const std::string& name : venueOrder()) {
        Venue& v = venue(name);
        std::ofstream edges(dir + "/route_" + v.name + ".edges");
        const Graph::Topology& t = v.graph->topology();
        char line[128];
        for (size_t u = 0; u + 1 < t.outStart.size(); ++u)
            for (uint32_t k = t.outStart[u]; k < t.outStart[u + 1]; ++k) {
                std::snprintf(line, sizeof line, "%d %d %.17g\n", t.vertices[u].getID(), t.vertices[t.outTo[k]].getID(),
                              t.outWeight[k]);
                edges << line;
            }
        // Per pair: "to count" then the arcs the request leaves out as "- from to",
        // its legs as "+ from to weight" and our weights as "= w1 w2 w3".
        std::ofstream pairs(dir + "/route_" + v.name + ".pairs");
        const size_t count = peerPairs(v, 3);
        for (size_t j = 0; j < count; ++j) {
            const Pair& p = v.pairs[j];
            Graph g = requestGraph(v, p);
            pairs << "pair " << kPosition << " " << p.to << "\n";
            for (int u = 0; u < g.structureSize(); ++u) {
                const Graph::Row row = g.outRow(u);
                for (uint32_t k = row.firstSlot; k < row.firstSlot + row.size; ++k)
                    if (g.isEdgeRemoved(k))
                        pairs << "- " << g.vertexAt(u)->getID() << " "
                              << g.vertexAt(static_cast<int>(row.to[k - row.firstSlot]))->getID() << "\n";
            }
            for (const Path& leg : p.legs) {
                std::snprintf(line, sizeof line, "+ %d %d %.17g\n", leg.getStartNodeId(), leg.getEndNodeId(),
                              leg.getDuration());
                pairs << line;
            }
            pairs << "=";
            for (double w : weightsOf(yenRoutes(g, kPosition, p.to, 3))) {
                std::snprintf(line, sizeof line, " %.17g", w);
                pairs << line;
            }
            pairs << "\n";
        }
    }
}

// A first request in a fresh process: the venue loaded and its structure
// built (reported apart: it is the venue's, once per load), the thread's
// stock emptied, then the heap one k = 10 request takes at its peak.
int coldMemory(const std::string& name) {
    Venue& v = venue(name);
    if (v.pairs.empty()) return 1;
    v.shared.clear();
    RecycledStock::releaseAll(); // the structure takes no arrays stocked by choosing the pairs
    const long long before = g_liveBytes.load();
    requestGraph(v, v.pairs[0]); // builds the shared structure
    const long long structure = g_liveBytes.load() - before;
    RecycledStock::releaseAll();
    const long long base = g_liveBytes.load();
    g_peakBytes.store(base);
    {
        Graph g = requestGraph(v, v.pairs[0]);
        YenTopKShortestPathsAlg yen(g, g.find_vertex(kPosition), g.find_vertex(v.pairs[0].to));
        for (int found = 0; found < 10 && yen.has_next(); ++found) benchmark::DoNotOptimize(yen.next());
    }
    const long long peak = g_peakBytes.load() - base;
    const long long kept = g_liveBytes.load() - base;
    // What a thread keeps in its stock (it starts with none): after one
    // k = 10 request, and after a navigation and its re-routes (with the
    // venue's kept tree and start weights, which it allocated), then what
    // releaseAll leaves of the latter.
    auto onFreshThread = [](auto f) {
        std::thread t(f);
        t.join();
    };
    long long threadK10 = 0, threadReroutes = 0, threadReleased = 0;
    onFreshThread([&] {
        const long long at = g_liveBytes.load();
        {
            Graph g = requestGraph(v, v.pairs[0]);
            YenTopKShortestPathsAlg yen(g, g.find_vertex(kPosition), g.find_vertex(v.pairs[0].to));
            for (int found = 0; found < 10 && yen.has_next(); ++found) benchmark::DoNotOptimize(yen.next());
        }
        threadK10 = g_liveBytes.load() - at;
    });
    const std::vector<Pair> positions = deviations(v, v.pairs[0], 6);
    onFreshThread([&] {
        const long long at = g_liveBytes.load();
        startNavigation(v, v.pairs[0], 3);
        for (const Pair& p : positions) benchmark::DoNotOptimize(reroute(v, p).size());
        threadReroutes = g_liveBytes.load() - at;
        RecycledStock::releaseAll();
        threadReleased = g_liveBytes.load() - at;
    });
    // Navigations to three destinations (k = 10 starts), each dropping the
    // last one's tree and start weights, then the venue's kept state too:
    // all that is left is the thread's stock (the structure is built and
    // dropped inside).
    long long threadThree = 0;
    std::vector<std::vector<Pair>> three;
    for (size_t j = 0; j < std::min<size_t>(3, v.pairs.size()); ++j) three.push_back(deviations(v, v.pairs[j], 6));
    v.shared.clear();
    onFreshThread([&] {
        const long long at = g_liveBytes.load();
        for (size_t j = 0; j < three.size(); ++j) {
            startNavigation(v, v.pairs[j], 10);
            for (const Pair& p : three[j]) benchmark::DoNotOptimize(reroute(v, p).size());
        }
        v.shared.clear();
        threadThree = g_liveBytes.load() - at;
    });
    std::printf(
        "{\"venue\": \"%s\", \"structure_MB\": %.2f, \"first_request_peak_MB\": %.2f, "
        "\"kept_by_thread_MB\": %.2f, \"thread_kept_after_k10_MB\": %.2f, "
        "\"thread_kept_after_reroutes_MB\": %.2f, \"thread_left_after_release_MB\": %.2f, "
        "\"thread_stock_after_three_navigations_MB\": %.2f}\n",
        name.c_str(), structure / 1048576.0, peak / 1048576.0, kept / 1048576.0, threadK10 / 1048576.0,
        threadReroutes / 1048576.0, threadReleased / 1048576.0, threadThree / 1048576.0);
    return 0;
}

void registerAll() {
    for (const std::string& name : venueOrder()) {
        auto reg = [&](const std::string& label, auto fn, int iterations) {
            benchmark::RegisterBenchmark(label.c_str(), fn)->Iterations(iterations)->Unit(benchmark::kMillisecond);
        };
        Venue& v = venue(name);
        const int n = static_cast<int>(v.pairs.size());
        if (n == 0) continue;
        reg(
            "BM_StructureBuild/" + name, [name](benchmark::State& s) { BM_StructureBuild(s, name); }, 10);
        reg(
            "BM_Dijkstra/" + name, [name](benchmark::State& s) { BM_Dijkstra(s, name); }, n * repetitions());
        for (auto precision : {LandmarkTables::Precision::Double, LandmarkTables::Precision::Single})
            for (int landmarks : {4, 8, 16})
                reg(
                    "BM_AStarLandmarks/" + name + "/" + std::to_string(landmarks) +
                        (precision == LandmarkTables::Precision::Single ? "/single" : ""),
                    [name, landmarks, precision](benchmark::State& s) {
                        BM_AStarLandmarks(s, name, landmarks, precision);
                    },
                    12 * n);
        reg(
            "BM_Reroute/" + name, [name](benchmark::State& s) { BM_Reroute(s, name, 3); }, 3);
        reg(
            "BM_RerouteAfterOneRoute/" + name, [name](benchmark::State& s) { BM_Reroute(s, name, 1); }, 3);
        for (int k : {3, 10}) {
            const std::string suffix = name + "/" + std::to_string(k);
            reg(
                "BM_Request/" + suffix, [name, k](benchmark::State& s) { BM_Request(s, name, k); }, n * repetitions());
            reg(
                "BM_RequestWithoutSourceWeights/" + suffix,
                [name, k](benchmark::State& s) { BM_RequestWithoutSourceWeights(s, name, k); }, n * repetitions());
            reg(
                "BM_RequestOwnGraph/" + suffix, [name, k](benchmark::State& s) { BM_RequestOwnGraph(s, name, k); }, n);
            reg(
                "BM_Igraph/" + suffix, [name, k](benchmark::State& s) { BM_Igraph(s, name, k); },
                static_cast<int>(peerPairs(v, k)));
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    Velm::Platform::Log::setEchoToStderr(false);
    igraph_set_error_handler(igraph_error_handler_printignore);
    venueOrder() = {"1k", "10k", "100k", "grid"};
    if (std::getenv("VELM_BENCH_VENUE_1M")) venueOrder().push_back("1m");
    if (const char* only = std::getenv("VELM_BENCH_ROUTE_VENUES")) { // e.g. "100k,grid"
        venueOrder().clear();
        std::stringstream ss(only);
        for (std::string part; std::getline(ss, part, ',');)
            if (!part.empty()) venueOrder().push_back(part);
    }
    if (argc == 3 && std::string(argv[1]) == "--cold-memory") return coldMemory(argv[2]);
    benchmark::Initialize(&argc, argv);
    registerAll();
    if (const char* dir = std::getenv("VELM_BENCH_DUMP")) dumpForPeers(dir);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
