// One position fix in navigation mode (CoreEngine::onIndoorLocationUpdate) on
// generated venues of about 1k, 10k and 100k nodes: the indexed lookups
// against the reference scans (every walkway, every area polygon, POIs by list),
// measured in the same run. Prints microseconds per fix and the ratios.
// BM_FixCost times every fix of walks to another floor with detours that make
// the engine re-route: median, p90, p99 and max per fix, and the fixes that
// re-route apart from the others.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "data/DataManager.h"
#include "engine/CoreEngine.h"
#include "sim/WalkSimulator.h"
#include "platform/Log.h"
#include "support/scans/ScannedVenueLookups.h"

using Velm::DataManager;
using Velm::Engine::CoreEngine;
using Velm::Sim::SimulatedFix;
using Velm::Sim::WalkOptions;
using Velm::Sim::WalkSimulator;
using Velm::Testing::ScannedVenueLookups;

namespace {

const char* const kScales[] = {"1k", "10k", "100k"};
// Where generated venues go; removed when the program ends.
std::string generatedDir;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The generated venue of a scale: $VELM_BENCH_VENUE_<SCALE> when set (for
// 100k also $VELM_BENCH_VENUE), else written by this build's venue generator
// into a temporary directory.
std::string venueText(const std::string& scale) {
    static std::map<std::string, std::string> cache;
    auto it = cache.find(scale);
    if (it != cache.end()) return it->second;
    std::string upper = scale;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string path;
    const char* given = std::getenv(("VELM_BENCH_VENUE_" + upper).c_str());
    // scripts/bench.sh already writes a ~100k venue for the loader benchmark.
    if (!given && scale == "100k") given = std::getenv("VELM_BENCH_VENUE");
    if (given) {
        path = given;
    } else {
        if (generatedDir.empty()) {
            char templ[] = "/tmp/velm_bench_location_XXXXXX";
            if (const char* made = mkdtemp(templ)) generatedDir = made;
        }
        path = generatedDir + "/venue_" + scale + ".json";
        const std::string command = std::string("\"") + VELM_BINARY_DIR + "/tools/venuegen/venuegen\" --scale " +
                                    scale + " --out \"" + path + "\" --quiet";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "bench_location: the venue generator failed for %s\n", scale.c_str());
            path.clear();
        }
    }
    std::string text = path.empty() ? std::string() : readFile(path);
    cache[scale] = text;
    return text;
}

// From the first POI with nodes to a POI on the same floor: the farthest one
// (a walk across the venue, whose route grows with the venue), or the one
// whose straight-line distance is nearest to `metres` (the same trip in every
// venue, so only the venue's size differs).
struct Walk {
    int fromPoi = 0;
    int toPoi = 0;
};

Walk chooseWalk(double metres) {
    const auto& pois = DataManager::getInstance()->pois;
    Walk w;
    const Velm::Data::POI* start = nullptr;
    for (const auto& p : pois) {
        if (!p.getNodeIds().empty()) {
            start = &p;
            break;
        }
    }
    if (!start) return w;
    w.fromPoi = start->getId();
    const double scale = DataManager::getInstance()->mapScale > 0 ? DataManager::getInstance()->mapScale : 1.0;
    bool found = false;
    double best = 0.0;
    for (const auto& p : pois) {
        if (p.getNodeIds().empty() || p.getMapId() != start->getMapId() || p.getId() == start->getId()) continue;
        const double dx = p.getX() - start->getX(), dy = p.getY() - start->getY();
        const double d = std::sqrt(dx * dx + dy * dy) / scale;
        const double score = metres > 0 ? -std::fabs(d - metres) : d;
        if (!found || score > best) {
            found = true;
            best = score;
            w.toPoi = p.getId();
        }
    }
    return w;
}

class NavigationRun {
public:
    NavigationRun(bool indexed, double metres) : walker(engine, "") {
        if (!indexed) engine.setVenueLookups(std::make_shared<ScannedVenueLookups>());
        engine.setBearingReader([this] { return engine.getCompassData(); });
        walk = chooseWalk(metres);
        restart();
    }
    bool ok() const { return !fixes.empty(); }
    // Starts the walk again from its first POI with a fresh route.
    void restart() {
        engine.clearSearchResult();
        engine.setMapMode(CoreEngine::MAP_MODE_FREE);
        if (!walker.startAtPoi(walk.fromPoi, walk.toPoi)) {
            fixes.clear();
            return;
        }
        WalkOptions options;
        options.noiseMetres = 1.0;
        options.seed = 11;
        fixes = WalkSimulator::planFixes(engine.getPathResult(), DataManager::getInstance()->mapScale, options);
        next = 0;
        base = walker.now() + 1.0; // the hand clock only moves forward
    }
    bool feedNext() {
        if (next >= fixes.size()) return false;
        SimulatedFix f = fixes[next++];
        f.time += base;
        walker.feed(f);
        return true;
    }

    CoreEngine engine;
    WalkSimulator walker;
    Walk walk;
    std::vector<SimulatedFix> fixes;
    size_t next = 0;
    double base = 0.0;
};

void loadScale(const std::string& scale) {
    static std::string loaded;
    if (loaded == scale) return;
    DataManager::getInstance()->parseJson(venueText(scale), true);
    loaded = scale;
}

void BM_LocationUpdate(benchmark::State& state, const std::string& scale, bool indexed, double metres) {
    const std::string text = venueText(scale);
    if (text.empty()) {
        state.SkipWithError("no venue");
        return;
    }
    loadScale(scale);
    NavigationRun run(indexed, metres);
    if (!run.ok()) {
        state.SkipWithError("no route across the venue");
        return;
    }
    int64_t fixes = 0;
    for (auto _ : state) {
        if (!run.feedNext()) {
            state.PauseTiming();
            run.restart();
            state.ResumeTiming();
            run.feedNext();
        }
        ++fixes;
    }
    state.counters["nodes"] = static_cast<double>(DataManager::getInstance()->nodes.size());
    state.counters["fixes_per_walk"] = static_cast<double>(run.fixes.size());
    // The look-ahead, the figures and the indicators scan the route: its length
    // is the other thing a fix's cost follows.
    run.restart();
    state.counters["route_nodes"] = static_cast<double>(run.engine.getPathResult().nodes.size());
    state.SetItemsProcessed(fixes);
}

// From the first POI with nodes to the farthest POI on another floor.
Walk chooseFloorChangingWalk() {
    const auto& pois = DataManager::getInstance()->pois;
    Walk w;
    const Velm::Data::POI* start = nullptr;
    for (const auto& p : pois)
        if (!p.getNodeIds().empty()) {
            start = &p;
            break;
        }
    if (!start) return w;
    w.fromPoi = start->getId();
    double best = -1.0;
    for (const auto& p : pois) {
        if (p.getNodeIds().empty() || p.getMapId() == start->getMapId()) continue;
        const double dx = p.getX() - start->getX(), dy = p.getY() - start->getY();
        const double d = dx * dx + dy * dy;
        if (d > best) {
            best = d;
            w.toPoi = p.getId();
        }
    }
    return w;
}

double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t i = static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// Every fix of walks to another floor, timed one by one, with detours: every
// 60 fixes, eight fixes stray 30 m to the side, which makes the engine re-route
// (and re-route again when the walker comes back). Reported as median, p90,
// p99 and max per fix, with the re-routes and floor changes the walks made.
void BM_FixCost(benchmark::State& state, const std::string& scale) {
    const std::string text = venueText(scale);
    if (text.empty()) {
        state.SkipWithError("no venue");
        return;
    }
    loadScale(scale);
    NavigationRun run(true, 0.0);
    run.walk = chooseFloorChangingWalk();
    run.restart();
    if (!run.ok()) {
        state.SkipWithError("no route to another floor");
        return;
    }
    const double metres = DataManager::getInstance()->mapScale > 0 ? DataManager::getInstance()->mapScale : 1.0;
    std::vector<double> us, rerouteUs, plainUs;
    size_t reroutes = 0, floorChanges = 0;
    for (auto _ : state) {
        run.restart();
        const size_t eventsBefore = run.walker.events().size();
        // A fix causes a few events at most; the log must not grow while a fix is timed.
        run.walker.reserveEvents(eventsBefore + 16 * run.fixes.size());
        int lastFloor = run.fixes.empty() ? 0 : run.fixes[0].location.floor;
        for (size_t i = 0; i < run.fixes.size(); ++i) {
            SimulatedFix f = run.fixes[i];
            f.time += run.base;
            if (i % 60 >= 20 && i % 60 < 28) f.location.x += static_cast<float>(30.0 * metres);
            floorChanges += f.location.floor != lastFloor;
            lastFloor = f.location.floor;
            const size_t before = run.walker.events().size();
            const auto t0 = std::chrono::steady_clock::now();
            run.walker.feed(f);
            const double t = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
            us.push_back(t);
            bool rerouted = false;
            for (size_t e = before; e < run.walker.events().size() && !rerouted; ++e)
                rerouted = run.walker.events()[e].kind == "reroute";
            (rerouted ? rerouteUs : plainUs).push_back(t);
        }
        for (size_t e = eventsBefore; e < run.walker.events().size(); ++e)
            reroutes += run.walker.events()[e].kind == "reroute";
    }
    state.counters["fixes"] = static_cast<double>(us.size());
    state.counters["median_us"] = quantile(us, 0.5);
    state.counters["p90_us"] = quantile(us, 0.9);
    state.counters["p99_us"] = quantile(us, 0.99);
    state.counters["max_us"] = quantile(us, 1.0);
    state.counters["reroutes"] = static_cast<double>(reroutes);
    state.counters["reroute_fix_median_us"] = quantile(rerouteUs, 0.5);
    state.counters["reroute_fix_max_us"] = quantile(rerouteUs, 1.0);
    // The fixes that do not re-route, on their own: what a walk along the route costs.
    state.counters["other_median_us"] = quantile(plainUs, 0.5);
    state.counters["other_p99_us"] = quantile(plainUs, 0.99);
    state.counters["floor_changes"] = static_cast<double>(floorChanges);
}

// Keeps each run's time per fix to print the comparison at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred || r.iterations == 0 || r.run_type != Run::RT_Iteration) continue;
            std::string name = r.benchmark_name();
            name = name.substr(0, name.find("/min_time"));
            micros[name].push_back(r.GetAdjustedRealTime()); // in the run's unit, microseconds
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nper fix in navigation mode (microseconds, median of the repetitions)\n");
        for (const char* walk : {"150m", "across"}) {
            std::printf("%s\n", std::string(walk) == "150m" ? "the same 150 m trip in every venue:"
                                                            : "a walk across the venue (the route grows with it):");
            std::printf("%-6s %12s %12s %14s %12s\n", "venue", "indexed", "reference", "ref/indexed", "vs 1k");
            const double base = find(walk, "1k", true);
            for (const char* scale : kScales) {
                const double fast = find(walk, scale, true), slow = find(walk, scale, false);
                if (fast <= 0.0) continue;
                std::printf("%-6s %12.2f %12.2f %14.1f %12.2f\n", scale, fast, slow, slow > 0 ? slow / fast : 0.0,
                            base > 0 ? fast / base : 0.0);
            }
        }
    }

private:
    double find(const std::string& walk, const std::string& scale, bool indexed) const {
        const auto it =
            micros.find(std::string("BM_LocationUpdate/") + walk + "/" + (indexed ? "indexed/" : "reference/") + scale);
        // The median, not the fastest: the fastest flatters a figure on a busy machine.
        return it == micros.end() ? 0.0 : quantile(it->second, 0.5);
    }
    std::map<std::string, std::vector<double>> micros;
};

} // namespace

int main(int argc, char** argv) {
    Velm::Platform::Log::setEchoToStderr(false);
    // Venue by venue: a reload keeps the vertices of nodes that disappeared, so
    // going back to a smaller venue would leave the larger one's vertices behind.
    for (const char* scale : kScales) {
        for (const char* walk : {"across", "150m"}) {
            const double metres = std::string(walk) == "150m" ? 150.0 : 0.0;
            for (bool indexed : {true, false}) {
                benchmark::RegisterBenchmark(
                    (std::string("BM_LocationUpdate/") + walk + "/" + (indexed ? "indexed/" : "reference/") + scale)
                        .c_str(),
                    [scale, indexed, metres](benchmark::State& s) { BM_LocationUpdate(s, scale, indexed, metres); })
                    ->Unit(benchmark::kMicrosecond)
                    ->MinTime(0.3)
                    ->Repetitions(3);
            }
        }
        benchmark::RegisterBenchmark((std::string("BM_FixCost/") + scale).c_str(),
                                     [scale](benchmark::State& s) { BM_FixCost(s, scale); })
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(3);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (!generatedDir.empty()) std::filesystem::remove_all(generatedDir);
    return 0;
}
