// The whole venue load (records, indexes, host caches, routing graph) beside a
// plain RapidJSON DOM parse of the same text, which is the floor for the loader.
//
// The venue is the file named by VELM_BENCH_VENUE or VELM_BENCH_VENUE_100K (e.g.
// written by venuegen --scale 100k); a synthetic ~100k-node grid is the second shape.
//
// The ratio is fair on allocation: in each iteration both sides parse the same
// text held outside the timing, each starts from a heap trimmed by malloc_trim(0)
// so each faults in every page it fills (both counts are reported), and neither
// side's teardown is timed (the loader's store and the plain document are freed
// after their clocks stop).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>

#include <rapidjson/document.h>

#include "data/DataManager.h"
#include "data/VenueKeys.h"
#include "host/HostServices.h"
#include "host/desktop/DesktopHost.h"
#include "platform/Log.h"
#include "routing/VertexMap.h"

namespace {

namespace K = Velm::Data::VenueKeys;

// One JSON object written in the loader's key names: {"key": value, ...}.
class Record {
public:
    Record(std::string& out, bool first) : out_(out) { out_ += first ? "{" : ",{"; }
    ~Record() { out_ += "}"; }
    Record& raw(const char* key, const std::string& value) {
        if (!empty_) out_ += ", ";
        out_ += '"';
        out_ += key;
        out_ += "\": ";
        out_ += value;
        empty_ = false;
        return *this;
    }
    Record& raw(const Velm::Data::VenueKey& key, const std::string& value) { return raw(key.name, value); }
    Record& num(const Velm::Data::VenueKey& key, long long value) { return raw(key, std::to_string(value)); }
    Record& text(const Velm::Data::VenueKey& key, const std::string& value) { return raw(key, quoted(value)); }
    static std::string quoted(const std::string& value) { return '"' + value + '"'; }

private:
    std::string& out_;
    bool empty_ = true;
};

// A localised text: [{"language_id": 1, "content": "..."}, ...], one entry per language from 1.
std::string texts(std::initializer_list<std::string> contents) {
    std::string s = "[";
    int language = 1;
    for (const std::string& c : contents) {
        if (language > 1) s += ", ";
        Record(s, true).raw(K::textLanguageId, std::to_string(language++)).raw(K::textContent, Record::quoted(c));
    }
    return s + "]";
}

// Floors of a grid of corridors; each node links to its right and lower
// neighbours both ways; every tenth node has a POI; lifts join the floors.
std::string syntheticVenue(int floors, int side) {
    std::string s;
    s.reserve(static_cast<size_t>(floors) * side * side * 600);
    s += "{";
    {
        // The top-level figures open the document; its lists follow.
        const auto& top = K::root;
        s += "\"" + std::string(top[K::MapScale].name) + "\": 10, \"" + top[K::MapDirection].name + "\": 0, \"" +
             top[K::TileUrlPrefix].name + "\": \"http://127.0.0.1/tiles/\", \"" + top[K::DefaultZoom].name + "\": 1,";
    }
    s += R"("languages": [)";
    for (int l = 1; l <= 2; ++l) {
        if (l > 1) s += ", ";
        Record(s, true).num(K::language[K::LanguageId], l).text(K::language[K::LanguageCode], l == 1 ? "en" : "zh-hk");
    }
    s += R"(], "maps": [)";
    for (int f = 0; f < floors; ++f) {
        std::string images = "[";
        const auto& level = K::mapImage;
        Record(images, true)
            .num(level[K::ImageWidth], 4096)
            .num(level[K::ImageHeight], 4096)
            .num(level[K::ImageZoomLevel], 0)
            .text(level[K::ImageVersion], "v1")
            .num(level[K::ImageThreshold], 1);
        Record(images, false)
            .num(level[K::ImageWidth], 2048)
            .num(level[K::ImageHeight], 2048)
            .num(level[K::ImageZoomLevel], 1)
            .text(level[K::ImageVersion], "v1")
            .raw(level[K::ImageThreshold], "0.5");
        images += "]";
        const auto& map = K::map;
        Record(s, f == 0)
            .num(map[K::MapId], f + 1)
            .text(map[K::MapName], "L" + std::to_string(f + 1))
            .num(map[K::MapTileSize], 256)
            .num(map[K::MapZoomMax], 4)
            .raw(map[K::MapZoomMin], "0.25")
            .raw(K::mapImages, images);
    }
    auto nodeId = [side](int f, int r, int c) { return f * side * side + r * side + c + 1; };
    s += R"(], "nodes": [)";
    bool first = true;
    for (int f = 0; f < floors; ++f)
        for (int r = 0; r < side; ++r)
            for (int c = 0; c < side; ++c) {
                int id = nodeId(f, r, c);
                const auto& node = K::node;
                Record n(s, first);
                n.num(node[K::NodeId], id)
                    .num(node[K::NodeMapId], f + 1)
                    .raw(node[K::NodeX], std::to_string(c * 40) + ".5")
                    .raw(node[K::NodeY], std::to_string(r * 40) + ".25")
                    .num(node[K::NodeZ], 0)
                    .num(node[K::NodeStatus], 1);
                if (id % 10 == 0) n.raw(node[K::NodePoiIds], "[" + std::to_string(id) + "]");
                first = false;
            }
    s += R"(], "paths": [)";
    first = true;
    int pathId = 1;
    auto addPath = [&](int from, int to, int type, bool lift) {
        const auto& path = K::path;
        Record p(s, first);
        p.num(path[K::PathId], pathId++)
            .num(path[K::PathTypeId], type)
            .num(path[K::PathStart], from)
            .num(path[K::PathEnd], to)
            .raw(path[K::PathDistance], "4.0")
            .raw(path[K::PathDuration], "3.2")
            .raw(path[K::PathReverse], "3.2")
            .raw(path[K::PathDisabilityDistance], "4.0")
            .raw(path[K::PathDisabilityDuration], "4.1")
            .raw(path[K::PathOutDoor], "false")
            .raw(path[K::PathNotForDisability], type == 1 ? "false" : "true");
        if (lift) p.num(path[K::PathBlueDot], 20).text(path[K::PathQueueKey], "LIFT");
        first = false;
    };
    for (int f = 0; f < floors; ++f)
        for (int r = 0; r < side; ++r)
            for (int c = 0; c < side; ++c) {
                int id = nodeId(f, r, c);
                if (c + 1 < side) {
                    addPath(id, nodeId(f, r, c + 1), 1, false);
                    addPath(nodeId(f, r, c + 1), id, 1, false);
                }
                if (r + 1 < side) {
                    addPath(id, nodeId(f, r + 1, c), 1, false);
                    addPath(nodeId(f, r + 1, c), id, 1, false);
                }
                if (f + 1 < floors && r % 25 == 0 && c % 25 == 0) {
                    addPath(id, nodeId(f + 1, r, c), 6, true);
                    addPath(nodeId(f + 1, r, c), id, 7, true);
                }
            }
    s += R"(], "pois": [)";
    first = true;
    for (int f = 0; f < floors; ++f)
        for (int r = 0; r < side; ++r)
            for (int c = 0; c < side; ++c) {
                int id = nodeId(f, r, c);
                if (id % 10) continue;
                std::string rule = "[";
                const auto& when = K::schedule;
                Record(rule, true)
                    .text(when[K::ScheduleStartsAt], "08:00")
                    .text(when[K::ScheduleEndsAt], "22:00")
                    .raw(when[K::ScheduleDaysOfWeek], "[1, 2, 3, 4, 5]");
                rule += "]";
                const std::string n = std::to_string(id);
                const auto& poi = K::poi;
                Record(s, first)
                    .num(poi[K::PoiId], id)
                    .num(poi[K::PoiMapId], f + 1)
                    .num(poi[K::PoiX], c * 40)
                    .num(poi[K::PoiY], r * 40)
                    .num(poi[K::PoiZIndex], 1)
                    .raw(poi[K::PoiCategoryIds], "[" + std::to_string(1 + id % 20) + ", 100]")
                    .text(poi[K::PoiMarkerImage], "markers/" + std::to_string(id % 50) + ".png")
                    .raw(poi[K::PoiNodeIds], "[" + n + "]")
                    .text(poi[K::PoiExternalId], "E" + n)
                    .raw(poi[K::PoiName], texts({"Shop " + n, "商店 " + n}))
                    .raw(poi[K::PoiSchedules], rule);
                first = false;
            }
    s += R"(], "path_types": [)";
    {
        const auto& type = K::pathType;
        Record(s, true)
            .num(type[K::PathTypeKeyId], 1)
            .text(type[K::PathTypeColor], "#cccccc")
            .raw(type[K::PathTypeMessage], texts({"Walk"}));
        Record(s, false)
            .num(type[K::PathTypeKeyId], 6)
            .text(type[K::PathTypeColor], "#0000ff")
            .raw(type[K::PathTypeMessage], texts({"Lift up"}));
    }
    s += R"(], "poi_categories": [)";
    for (int i = 1; i <= 20; ++i) {
        const auto& cat = K::category;
        std::string sub = "[";
        Record(sub, true)
            .num(cat[K::CategoryId], 1000 + i)
            .text(cat[K::CategoryImage], "sub/" + std::to_string(i) + ".png");
        sub += "]";
        Record(s, i == 1)
            .num(cat[K::CategoryId], i)
            .text(cat[K::CategoryImage], "cat/" + std::to_string(i) + ".png")
            .raw(cat[K::CategoryName], texts({"Cat " + std::to_string(i)}))
            .raw(K::subCategories, sub);
    }
    s += R"(], "markers": [)";
    for (int i = 1; i <= 200; ++i) {
        const auto& marker = K::marker;
        Record(s, i == 1)
            .num(marker[K::MarkerId], i)
            .num(marker[K::MarkerMapId], 1 + i % floors)
            .num(marker[K::MarkerX], 10)
            .num(marker[K::MarkerY], 20)
            .raw(marker[K::MarkerImages], texts({"mk/" + std::to_string(i) + ".png"}))
            .raw(marker[K::MarkerContent], texts({"Marker " + std::to_string(i)}));
    }
    s += "]}";
    return s;
}

// Two venue shapes: the generated airport (the file named above, else the grid)
// and the synthetic grid of corridors, with twice the paths per node and many POIs.
enum Shape { kVenue = 0, kGrid = 1 };

const std::string& venueText(int shape) {
    static const std::string grid = syntheticVenue(10, 100);
    static const std::string venue = [] {
        const char* path = std::getenv("VELM_BENCH_VENUE");
        if (!path) path = std::getenv("VELM_BENCH_VENUE_100K"); // set by scripts/bench.sh
        if (path) {
            std::ifstream in(path, std::ios::binary);
            if (in) {
                std::ostringstream out;
                out << in.rdbuf();
                return out.str();
            }
            std::fprintf(stderr, "cannot read %s; using the synthetic venue\n", path);
        }
        return std::string();
    }();
    return shape == kVenue && !venue.empty() ? venue : grid;
}

// Bytes handed out by malloc, the large blocks it maps on their own included.
size_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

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

void BM_PlainDomParse(benchmark::State& state, int shape) {
    prepare();
    const std::string& text = venueText(shape);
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

void BM_ParseJson(benchmark::State& state, int shape) {
    prepare();
    const std::string& text = venueText(shape);
    double loaderSeconds = 0, domSeconds = 0;
    long loaderFaults = 0, domFaults = 0;
    size_t bytes = 0, nodes = 1;
    for (auto _ : state) {
        state.PauseTiming();
        auto host = std::make_shared<Velm::Host::DesktopHost>(); // empty host cache: a first load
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

// Where a loaded venue's bytes are: each part is released in turn from a freshly
// loaded store and the heap it gives back is counted, per node of the venue.
void BM_StoreBytesByPart(benchmark::State& state, int shape) {
    prepare();
    const std::string& text = venueText(shape);
    for (auto _ : state) {
        auto host = std::make_shared<Velm::Host::DesktopHost>();
        auto previous = Velm::Host::setHostServices(host);
        malloc_trim(0);
        const size_t empty = heapInUse();
        auto store = std::make_unique<Velm::DataManager>();
        store->parseJson(text, true);
        const size_t loaded = heapInUse();
        const double nodes = store->nodes.empty() ? 1.0 : static_cast<double>(store->nodes.size());
        size_t mark = loaded;
        const auto release = [&](const char* part, auto&& free) {
            free();
            const size_t now = heapInUse();
            state.counters[part] = static_cast<double>(mark - now) / nodes;
            mark = now;
        };
        release("graph", [&] {
            delete store->vertexMap;
            store->vertexMap = nullptr;
        });
        release("node_records", [&] { std::vector<Velm::Data::Node>().swap(store->nodes); });
        release("path_records", [&] { std::vector<Velm::Data::Path>().swap(store->paths); });
        release("poi_records", [&] {
            std::vector<Velm::Data::POI>().swap(store->pois);
            store->poiIndex.clear();
        });
        release("document", [&] { rapidjson::Document().Swap(store->document); });
        release("rest", [&] {
            store.reset();
            Velm::Host::setHostServices(previous);
            host.reset();
        });
        state.counters["nodes"] = nodes;
        state.counters["total"] = static_cast<double>(loaded - empty) / nodes;
        state.counters["beside_document"] = state.counters["total"] - state.counters["document"];
    }
}

// A reload into a store that already holds the venue and its graph.
void BM_ParseJsonReload(benchmark::State& state) {
    prepare();
    const std::string& text = venueText(kVenue);
    auto host = std::make_shared<Velm::Host::DesktopHost>();
    auto previous = Velm::Host::setHostServices(host);
    Velm::DataManager store;
    store.parseJson(text, true);
    for (auto _ : state) store.parseJson(text, true);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    Velm::Host::setHostServices(previous);
}

} // namespace

BENCHMARK_CAPTURE(BM_PlainDomParse, venue, kVenue)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_ParseJson, venue, kVenue)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_ParseJson, grid, kGrid)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_StoreBytesByPart, venue, kVenue)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StoreBytesByPart, grid, kGrid)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseJsonReload)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
