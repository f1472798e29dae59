// The whole venue load (records, indexes, host caches, routing graph) beside a
// plain RapidJSON DOM parse of the same text, which is the floor for the loader.
//
// The venue is the file named by VELM_BENCH_VENUE or VELM_BENCH_VENUE_100K (e.g.
// written by venuegen --scale 100k); without one a synthetic ~100k-node venue is built here.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <rapidjson/document.h>

#include "data/DataManager.h"
#include "host/HostServices.h"
#include "host/desktop/DesktopHost.h"
#include "platform/Log.h"

namespace {

// Floors of a grid of corridors; each node links to its right and lower
// neighbours both ways; every tenth node has a POI; lifts join the floors.
std::string syntheticVenue(int floors, int side) {
    std::string s;
    s.reserve(static_cast<size_t>(floors) * side * side * 600);
    char buf[512];
    s += R"({"map_scale": 10, "map_direction": 0, "tile_url_prefix": "http://127.0.0.1/tiles/", "map_default_zoom": 1,)";
    s += R"("languages": [{"id": 1, "code": "en"}, {"id": 2, "code": "zh-hk"}], "maps": [)";
    for (int f = 0; f < floors; ++f) {
        std::snprintf(buf, sizeof buf,
                      R"(%s{"id": %d, "name": "L%d", "tile_size": 256, "zoom_max": 4, "zoom_min": 0.25, "map_images": [)"
                      R"({"width": 4096, "height": 4096, "zoom_level": 0, "version": "v1", "threshold": 1},)"
                      R"({"width": 2048, "height": 2048, "zoom_level": 1, "version": "v1", "threshold": 0.5}]})",
                      f ? "," : "", f + 1, f + 1);
        s += buf;
    }
    auto nodeId = [side](int f, int r, int c) { return f * side * side + r * side + c + 1; };
    s += R"(], "nodes": [)";
    bool first = true;
    for (int f = 0; f < floors; ++f)
        for (int r = 0; r < side; ++r)
            for (int c = 0; c < side; ++c) {
                int id = nodeId(f, r, c);
                std::snprintf(buf, sizeof buf, R"(%s{"id": %d, "map_id": %d, "x": %d.5, "y": %d.25, "z": 0, "status": 1%s})",
                              first ? "" : ",", id, f + 1, c * 40, r * 40,
                              id % 10 == 0 ? (std::string(", \"poi_ids\": [") + std::to_string(id) + "]").c_str() : "");
                s += buf;
                first = false;
            }
    s += R"(], "paths": [)";
    first = true;
    int pathId = 1;
    auto addPath = [&](int from, int to, int type, const char* extra) {
        std::snprintf(buf, sizeof buf,
                      R"(%s{"id": %d, "path_type_id": %d, "start_node_id": %d, "end_node_id": %d, "computed_distance": 4.0,)"
                      R"( "computed_duration": 3.2, "duration_reverse": 3.2, "computed_disability_distance": 4.0,)"
                      R"( "computed_disability_duration": 4.1, "out_door": false, "not_for_disability": %s%s})",
                      first ? "" : ",", pathId++, type, from, to, type == 1 ? "false" : "true", extra);
        s += buf;
        first = false;
    };
    for (int f = 0; f < floors; ++f)
        for (int r = 0; r < side; ++r)
            for (int c = 0; c < side; ++c) {
                int id = nodeId(f, r, c);
                if (c + 1 < side) {
                    addPath(id, nodeId(f, r, c + 1), 1, "");
                    addPath(nodeId(f, r, c + 1), id, 1, "");
                }
                if (r + 1 < side) {
                    addPath(id, nodeId(f, r + 1, c), 1, "");
                    addPath(nodeId(f, r + 1, c), id, 1, "");
                }
                if (f + 1 < floors && r % 25 == 0 && c % 25 == 0) {
                    addPath(id, nodeId(f + 1, r, c), 6, R"(, "bluedot_timeout": 20, "queue_key": "LIFT")");
                    addPath(nodeId(f + 1, r, c), id, 7, R"(, "bluedot_timeout": 20, "queue_key": "LIFT")");
                }
            }
    s += R"(], "pois": [)";
    first = true;
    for (int f = 0; f < floors; ++f)
        for (int r = 0; r < side; ++r)
            for (int c = 0; c < side; ++c) {
                int id = nodeId(f, r, c);
                if (id % 10) continue;
                std::snprintf(buf, sizeof buf,
                              R"(%s{"id": %d, "map_id": %d, "x": %d, "y": %d, "z_index": 1, "poi_category_ids": [%d, 100],)"
                              R"( "marker_image": "markers/%d.png", "node_ids": [%d], "external_id": "E%d",)"
                              R"( "name": [{"language_id": 1, "content": "Shop %d"}, {"language_id": 2, "content": "商店 %d"}],)"
                              R"( "schedules": [{"starts_at": "08:00", "ends_at": "22:00", "days_of_week": [1, 2, 3, 4, 5]}]})",
                              first ? "" : ",", id, f + 1, c * 40, r * 40, 1 + id % 20, id % 50, id, id, id, id);
                s += buf;
                first = false;
            }
    s += R"(], "path_types": [{"id": 1, "color": "#cccccc", "message": [{"language_id": 1, "content": "Walk"}]},)"
         R"({"id": 6, "color": "#0000ff", "message": [{"language_id": 1, "content": "Lift up"}]}], "poi_categories": [)";
    for (int i = 1; i <= 20; ++i) {
        std::snprintf(buf, sizeof buf,
                      R"(%s{"id": %d, "image": "cat/%d.png", "name": [{"language_id": 1, "content": "Cat %d"}],)"
                      R"( "sub_categories": [{"id": %d, "image": "sub/%d.png"}]})",
                      i > 1 ? "," : "", i, i, i, 1000 + i, i);
        s += buf;
    }
    s += R"(], "markers": [)";
    for (int i = 1; i <= 200; ++i) {
        std::snprintf(buf, sizeof buf,
                      R"(%s{"id": %d, "map_id": %d, "x": 10, "y": 20, "images": [{"language_id": 1, "content": "mk/%d.png"}],)"
                      R"( "content": [{"language_id": 1, "content": "Marker %d"}]})",
                      i > 1 ? "," : "", i, 1 + i % floors, i, i);
        s += buf;
    }
    s += "]}";
    return s;
}

const std::string& venueText() {
    static const std::string text = [] {
        const char* path = std::getenv("VELM_BENCH_VENUE");
        if (!path) path = std::getenv("VELM_BENCH_VENUE_100K");  // set by scripts/bench.sh
        if (path) {
            std::ifstream in(path, std::ios::binary);
            if (in) {
                std::ostringstream out;
                out << in.rdbuf();
                return out.str();
            }
            std::fprintf(stderr, "cannot read %s; using the synthetic venue\n", path);
        }
        return syntheticVenue(10, 100);
    }();
    return text;
}

size_t heapInUse() { return mallinfo2().uordblks; }

long minorFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

void prepare() {
    static bool done = [] {
        Velm::Platform::Log::setEchoToStderr(false);
        return true;
    }();
    (void)done;
}

void BM_PlainDomParse(benchmark::State& state) {
    prepare();
    const std::string& text = venueText();
    for (auto _ : state) {
        rapidjson::Document doc;
        doc.Parse(text.data(), text.size());
        benchmark::DoNotOptimize(doc.IsObject());
    }
    size_t before = heapInUse();
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    size_t bytes = heapInUse() - before;
    double nodes = doc.HasMember("nodes") && doc["nodes"].IsArray() ? doc["nodes"].Size() : 1;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["nodes"] = nodes;
    state.counters["bytes_per_node"] = bytes / nodes;
}

void BM_ParseJson(benchmark::State& state) {
    prepare();
    const std::string& text = venueText();
    double loaderSeconds = 0, domSeconds = 0;
    long loaderFaults = 0, domFaults = 0;
    size_t bytes = 0, nodes = 1;
    for (auto _ : state) {
        state.PauseTiming();
        auto host = std::make_shared<Velm::Host::DesktopHost>();  // empty host cache: a first load
        auto previous = Velm::Host::setHostServices(host);
        auto store = std::make_unique<Velm::DataManager>();
        // Both sides start from a trimmed heap, so each faults in the pages
        // it fills (the page faults of both are reported).
        malloc_trim(0);
        size_t before = heapInUse();
        long faults = minorFaults();
        auto start = std::chrono::steady_clock::now();
        state.ResumeTiming();

        store->parseJson(text, false);

        state.PauseTiming();
        loaderSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        loaderFaults += minorFaults() - faults;
        bytes = heapInUse() - before;
        nodes = store->nodes.size() ? store->nodes.size() : 1;
        store.reset();
        Velm::Host::setHostServices(previous);
        // The floor, measured in the same iteration on the same text; its
        // document is freed outside the timing, as the loader keeps its own.
        malloc_trim(0);
        faults = minorFaults();
        auto domStart = std::chrono::steady_clock::now();
        {
            rapidjson::Document doc;
            doc.Parse(text.data(), text.size());
            benchmark::DoNotOptimize(doc.IsObject());
            domSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - domStart).count();
            domFaults += minorFaults() - faults;
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["bytes_per_node"] = static_cast<double>(bytes) / nodes;
    state.counters["ratio_to_dom"] = domSeconds > 0 ? loaderSeconds / domSeconds : 0;
    const double n = static_cast<double>(state.iterations() ? state.iterations() : 1);
    state.counters["loader_page_faults"] = static_cast<double>(loaderFaults) / n;
    state.counters["dom_page_faults"] = static_cast<double>(domFaults) / n;
}

// A reload into a store that already holds the venue and its graph.
void BM_ParseJsonReload(benchmark::State& state) {
    prepare();
    const std::string& text = venueText();
    auto host = std::make_shared<Velm::Host::DesktopHost>();
    auto previous = Velm::Host::setHostServices(host);
    Velm::DataManager store;
    store.parseJson(text, true);
    for (auto _ : state) store.parseJson(text, true);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    Velm::Host::setHostServices(previous);
}

} // namespace

BENCHMARK(BM_PlainDomParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ParseJson)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ParseJsonReload)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
