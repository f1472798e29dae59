// Snapping a position to the walking network, as every position fix does:
// the walkway R-tree against the linear scan it replaces, on synthetic floors
// of about 1k, 10k and 100k walkway segments.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "routing/VertexMap.h"
#include "support/scans/ReferenceScans.h"

using Velm::Data::Node;
using Velm::Data::Path;
using Velm::Routing::BaseEdge;
using Velm::Routing::Point;
using Velm::Routing::Vertex;
using Velm::Routing::VertexMap;
using Velm::Testing::findNearbyBetweenVertexLinear;
using Velm::Testing::nearestPolylineLocationToCoordinateLinear;

namespace {

// Times a VertexMap's indexed lookups against linear scans over the same map and the same points.
// makeNetwork generates the floor, and fixture keeps one per size together with its map, so the
// benchmarks of one size share it. The timed functions cycle through the stored queries, except
// BM_Build, which constructs its own maps from the stored nodes and paths. BM_Resplice alters the
// shared map and therefore has to restore it before returning.
struct Network {
    std::vector<Node> nodes;
    std::vector<Path> paths;
    std::vector<Point> queries;
    float extent = 0;
};

// A jittered grid of two-way corridors (four directed walkway segments per
// node) with a staircase every few nodes, all on one floor: the index's worst case.
Network makeNetwork(int segments) {
    Network net;
    // Each node starts up to two corridors of two paths, hence four per node. For 1000 segments
    // side is ceil(15.8) = 16, which gives 2 * 16 * 15 corridors, or 960 paths.
    const int side = static_cast<int>(std::ceil(std::sqrt(segments / 4.0)));
    // The fixed seed repeats the same floor and queries on each run of a build, so timings stay
    // comparable.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> jitter(-3.0f, 3.0f);
    const float spacing = 40.0f;
    net.extent = side * spacing;
    // Row-major ids from 1: with side 16, the node at row 1, column 0 gets 17.
    auto id = [side](int r, int c) { return r * side + c + 1; };
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            net.nodes.emplace_back(id(r, c), 1, c * spacing + jitter(rng), r * spacing + jitter(rng), 0.0f, 1,
                                   std::vector<int>{});
        }
    }
    int pid = 1;
    // Adds one path in each direction, each with its own id from the shared counter pid.
    auto corridor = [&](int a, int b, int type) {
        for (auto [s, e] : {std::pair{a, b}, std::pair{b, a}}) {
            net.paths.emplace_back(pid, type, s, e, true, 4.0, 4.0, 4.0f, false, false, 4.0, 4.0, 30, "",
                                   std::vector<Velm::Data::Schedule>{});
            ++pid;
        }
    };
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            // Linking only to the right and downward adds each grid edge once; the bounds checks
            // stop at the last column and row.
            if (c + 1 < side) corridor(id(r, c), id(r, c + 1), (r * c) % 11 == 5 ? 4 : 1);
            if (r + 1 < side) corridor(id(r, c), id(r + 1, c), (r + c) % 3 == 0 ? 8 : 1);
        }
    }
    // Queries also fall outside the grid. With side 16 the extent is 640 but the last column lies
    // near 600, so a point can be about 60 units past it.
    std::uniform_real_distribution<float> where(-20.0f, net.extent + 20.0f);
    // The count has to match the & 4095 mask in the timed loops, which works as a wrap-around only
    // for a power of two.
    for (int i = 0; i < 4096; ++i) net.queries.emplace_back(where(rng), where(rng), 0.0f);
    return net;
}

struct Fixture {
    Network net;
    std::unique_ptr<VertexMap> map;
};

// Builds a size on first use and keeps it until the process ends. Callers fetch it before their
// timing loop, so construction and checking are not measured.
Fixture& fixture(int segments) {
    static std::map<int, std::unique_ptr<Fixture>> cache;
    auto& slot = cache[segments];
    if (!slot) {
        slot = std::make_unique<Fixture>();
        slot->net = makeNetwork(segments);
        slot->map = std::make_unique<VertexMap>(slot->net.nodes, slot->net.paths);
        // Timing a wrong answer is pointless: check both agree before measuring.
        for (std::size_t i = 0; i < 256; ++i) {
            const Point& p = slot->net.queries[i];
            double a = 0, b = 0;
            const Point x = slot->map->nearestPolylineLocationToCoordinate(p, 1, BaseEdge::WALKWAY, &a);
            const Point y = nearestPolylineLocationToCoordinateLinear(*slot->map, p, 1, BaseEdge::WALKWAY, &b);
            // Compared exactly, without a tolerance: the index has to reproduce the scan's result
            // to the last bit, or the run aborts.
            if (!(x == y) || a != b) {
                std::fprintf(stderr, "index and linear scan disagree at (%f, %f)\n", p.x, p.y);
                std::abort();
            }
        }
    }
    return *slot;
}

template <bool UseIndex>
void BM_Snap(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        const Point& p = f.net.queries[i++ & 4095];
        double d = 0;
        Point q = UseIndex ? f.map->nearestPolylineLocationToCoordinate(p, 1, BaseEdge::WALKWAY, &d)
                           : nearestPolylineLocationToCoordinateLinear(*f.map, p, 1, BaseEdge::WALKWAY, &d);
        benchmark::DoNotOptimize(q);
    }
    // The real path count after rounding the grid, such as 960 for the argument 1000; it covers
    // paths of all types.
    state.counters["segments"] = static_cast<double>(f.net.paths.size());
}

template <bool UseIndex>
void BM_FindNearby(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    Vertex here(Vertex::kCurrentLocationId, 0, 0, 0, 1);
    std::size_t i = 0;
    for (auto _ : state) {
        const Point& p = f.net.queries[i++ & 4095];
        here.x = p.x;
        here.y = p.y;
        // The outputs are reset for each query, so no result carries over from the previous one.
        Vertex* from = nullptr;
        Vertex* to = nullptr;
        double fr = 0, tr = 0;
        int rev = 0, fwd = 0;
        if (UseIndex) {
            f.map->findNearbyBetweenVertex(&here, &from, &fr, &to, &tr, &rev, &fwd);
        } else {
            findNearbyBetweenVertexLinear(*f.map, &here, &from, &fr, &to, &tr, &rev, &fwd);
        }
        benchmark::DoNotOptimize(from);
    }
}

// The engine's per-fix splice: remove the current-location vertex, move it, add it back.
void BM_Resplice(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    Vertex here(Vertex::kCurrentLocationId, 0, 0, 0, 1);
    std::size_t i = 0;
    for (auto _ : state) {
        const Point& p = f.net.queries[i++ & 4095];
        // The first pass has nothing to remove yet, so this call must accept a vertex that was not
        // added.
        f.map->removeCustomVertex(&here);
        here.x = p.x;
        here.y = p.y;
        f.map->addCustomVertex(&here, true);
    }
    // The map outlives this function but the vertex does not; left in, it would also change the
    // network for later benchmarks of this size.
    f.map->removeCustomVertex(&here);
}

// Building the network, index included, from the venue's nodes and paths.
void BM_Build(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The map is local to the loop body, so its destruction is timed too.
        VertexMap map(f.net.nodes, f.net.paths);
        benchmark::DoNotOptimize(map.vertices.size());
    }
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int n : {1000, 10000, 100000}) b->Arg(n);
    b->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(BM_Snap<true>)->Name("Snap/index")->Apply(sizes);
BENCHMARK(BM_Snap<false>)->Name("Snap/linear")->Apply(sizes);
BENCHMARK(BM_FindNearby<true>)->Name("FindNearby/index")->Apply(sizes);
BENCHMARK(BM_FindNearby<false>)->Name("FindNearby/linear")->Apply(sizes);
BENCHMARK(BM_Resplice)->Name("Resplice/index")->Apply(sizes);
// The unit set after Apply replaces the microseconds chosen in sizes.
BENCHMARK(BM_Build)->Name("Build")->Apply(sizes)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
