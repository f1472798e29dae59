// Route alternatives that really differ (findRouteAlternatives, a penalty
// search) beside one route request (k = 1: one shortest-path search) and
// beside the other method, an overlap filter over Yen's k shortest routes
// (k = 64), on generated venues of about 10k and 100k nodes and many seeded
// POI pairs. Prints milliseconds per request and the ratios to one search.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "data/DataManager.h"
#include "engine/CoreEngine.h"
#include "engine/RouteAlternatives.h"
#include "platform/Log.h"

using Velm::DataManager;
using Velm::Engine::CoreEngine;

namespace {

// Each string serves as the generator's --scale argument, as the suffix of the environment
// variable once upper-cased, and as the tail of the benchmark name that RatioReporter::find looks
// up by prefix. A scale that is a prefix of another could therefore pick up the other's time.
const char* const kScales[] = {"10k", "100k"};
constexpr int kPairs = 16;
constexpr int kYenK = 64;

// Stays empty until a venue has to be generated; main removes the directory only when this is set,
// so venues given through the environment are left alone.
std::string generatedDir;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// $VELM_BENCH_VENUE_<SCALE> when set (scripts/bench.sh writes them), else
// written by this build's venue generator into a temporary directory.
std::string venuePath(const std::string& scale) {
    std::string upper = scale;
    // The cast to unsigned char is needed because toupper is undefined for negative values. "10k"
    // becomes "10K", giving VELM_BENCH_VENUE_10K.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (const char* given = std::getenv(("VELM_BENCH_VENUE_" + upper).c_str())) return given;
    if (generatedDir.empty()) {
        // A writable array, since mkdtemp replaces the trailing X characters in place.
        char templ[] = "/tmp/velm_bench_alternatives_XXXXXX";
        if (const char* made = mkdtemp(templ)) generatedDir = made;
    }
    const std::string path = generatedDir + "/venue_" + scale + ".json";
    const std::string command = std::string("\"") + VELM_BINARY_DIR + "/tools/venuegen/venuegen\" --scale " + scale +
                                " --out \"" + path + "\" --quiet";
    // An empty path signals failure, which BM_Alternatives turns into a skipped run.
    if (std::system(command.c_str()) != 0) return std::string();
    return path;
}

// Seeded POI pairs that have a route.
std::vector<std::pair<int, int>> pairsWithRoutes(CoreEngine& engine) {
    std::vector<int> ids;
    for (const auto& p : DataManager::getInstance()->pois)
        if (!p.getNodeIds().empty()) ids.push_back(p.getId());
    std::vector<std::pair<int, int>> pairs;
    // The fixed seed and the plain modulo below give the same draws for the same POI list, so the
    // three methods are timed on the same pairs.
    std::mt19937_64 pick(12);
    // The size test keeps the modulo from dividing by zero and rules out a lone POI, which could
    // only pair with itself. The cap of 400 tries ends the search on poorly connected venues, so
    // fewer than kPairs may come back. A pair drawn twice is kept twice.
    for (int tries = 0; tries < 400 && static_cast<int>(pairs.size()) < kPairs && ids.size() > 1; ++tries) {
        const int a = ids[pick() % ids.size()], b = ids[pick() % ids.size()];
        if (a == b) continue;
        if (!engine.searchPathFromPOIToPOI(a, b, 1).empty()) pairs.emplace_back(a, b);
    }
    return pairs;
}

enum class Method { OneSearch, Alternatives, YenFilter };

void BM_Alternatives(benchmark::State& state, const std::string& scale, Method method) {
    static std::string loaded;
    // The library calls this function several times per benchmark, so the parsed venue is
    // remembered across calls. The name is stored only after parsing, so a failed venue is tried
    // again on the next call.
    if (loaded != scale) {
        const std::string path = venuePath(scale);
        if (path.empty()) {
            state.SkipWithError("no venue");
            return;
        }
        DataManager::getInstance()->parseJson(readFile(path), true);
        loaded = scale;
    }
    CoreEngine engine;
    const auto pairs = pairsWithRoutes(engine);
    if (pairs.empty()) {
        state.SkipWithError("no POI pairs with a route");
        return;
    }
    size_t i = 0, found = 0;
    for (auto _ : state) {
        // Requests cycle through the pairs: 20 iterations over 16 pairs run the first four twice.
        const auto& [a, b] = pairs[i++ % pairs.size()];
        switch (method) {
        case Method::OneSearch:
            found += engine.searchPathFromPOIToPOI(a, b, 1).size();
            break;
        case Method::Alternatives:
            found += Velm::Engine::findRouteAlternatives(engine, a, b).size();
            break;
        case Method::YenFilter: {
            // Yen's routes in order, kept when within 1.3 times the best and
            // sharing at most 70% with each kept one.
            const auto routes = engine.searchPathFromPOIToPOI(a, b, kYenK);
            // Points into routes, which outlives it within this case.
            std::vector<const CoreEngine::PathResult*> kept;
            for (const auto& r : routes) {
                // Because the routes come in order of weight, the first one over the limit ends
                // the scan: with a best of 100, a route of 131 stops it. The cap of three counts
                // the best route too.
                if (kept.size() == 3 || r.weight > routes.front().weight * 1.3f) break;
                bool distinct = true;
                // One kept route with too much overlap is enough to reject: shares of 0.8 and 0.1
                // drop the candidate. The best route meets an empty list and so is kept.
                for (const auto* k : kept) distinct = distinct && Velm::Engine::sharedLengthFraction(r, *k) <= 0.7;
                if (distinct) kept.push_back(&r);
            }
            found += kept.size();
            break;
        }
        }
    }
    state.counters["nodes"] = static_cast<double>(DataManager::getInstance()->nodes.size());
    // Mean routes per request: 40 routes over 16 iterations give 2.5.
    state.counters["routes_per_request"] =
        benchmark::Counter(static_cast<double>(found) / static_cast<double>(state.iterations()));
}

// Collects times in ReportRuns as benchmarks finish, then prints the comparison in Finalize once
// all have run, while still passing everything on to the console output.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // Repetitions also produce aggregate rows such as mean and stddev; without the
            // run_type test a small stddev would be taken for the fastest time.
            if (r.error_occurred || r.iterations == 0 || r.run_type != Run::RT_Iteration) continue;
            // Time per iteration in the benchmark's own unit, so the table's milliseconds depend
            // on the Unit call in main.
            const double ms = r.GetAdjustedRealTime();
            auto it = millis.find(r.benchmark_name());
            // Repetitions share one name, so 5.2, 4.9 and 5.0 leave 4.9.
            if (it == millis.end() || ms < it->second) millis[r.benchmark_name()] = ms;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nper request (milliseconds, fastest repetition; %d seeded POI pairs)\n", kPairs);
        std::printf("%-6s %12s %14s %10s %14s %10s\n", "venue", "one search", "alternatives", "ratio",
                    "Yen k=64 filter", "ratio");
        for (const char* scale : kScales) {
            const double one = find("one_search", scale), alt = find("alternatives", scale),
                         yen = find("yen_filter", scale);
            // find gives 0 for a benchmark that did not run, for instance when filtered out.
            // Without the single search there is nothing to divide by, so the row is dropped;
            // another missing method shows as 0.
            if (one <= 0.0) continue;
            std::printf("%-6s %12.2f %14.2f %10.1f %14.2f %10.1f\n", scale, one, alt, alt / one, yen, yen / one);
        }
    }

private:
    // Matches by prefix because the library appends the minimum time and repetition settings to
    // the registered name.
    double find(const std::string& method, const std::string& scale) const {
        for (const auto& [name, ms] : millis)
            if (name.rfind("BM_Alternatives/" + method + "/" + scale, 0) == 0) return ms;
        return 0.0;
    }
    std::map<std::string, double> millis;
};

} // namespace

int main(int argc, char** argv) {
    Velm::Platform::Log::setEchoToStderr(false);
    const std::pair<const char*, Method> methods[] = {
        {"one_search", Method::OneSearch}, {"alternatives", Method::Alternatives}, {"yen_filter", Method::YenFilter}};
    // Scale is the outer loop so that all methods of one venue run together and it is parsed once;
    // swapping the loops would reload a venue at each change of scale.
    for (const char* scale : kScales) {
        for (const auto& [name, method] : methods) {
            // The lambda holds its own copies of scale and method, since it runs long after these
            // loop variables are gone.
            benchmark::RegisterBenchmark((std::string("BM_Alternatives/") + name + "/" + scale).c_str(),
                                         [scale = std::string(scale), method = method](benchmark::State& s) {
                                             BM_Alternatives(s, scale, method);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5)
                ->Repetitions(3);
        }
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Done after all runs, because venue files are read only when a benchmark first needs them.
    if (!generatedDir.empty()) {
        const std::string command = "rm -rf \"" + generatedDir + "\"";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "bench_alternatives: could not remove %s\n", generatedDir.c_str());
    }
    return 0;
}
