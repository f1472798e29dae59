// The tiled floor at phone size (1080 x 1920 pixels): Terminal 1 L7 of the
// sample venue, served by a loopback server from the generated tiles.
//  - Frame: one frame (update, culling, draw) with the visible tiles loaded,
//    at rest and while panning (tiles leave, are dropped, come back and are
//    decoded again from the file cache on the worker), at two map scales.
//    Frames per second on the engine thread.
//  - ColdCache: from an empty cache to every visible tile shown: downloads,
//    writes, version records and decodes, frames stepped as fast as they go.
// Needs VELM_BENCH_TILES_DIR (scripts/bench.sh sets it to <build>/data/sample).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

#include "data/DataManager.h"
#include "mapview/tiles/MultiLevelTileMap.h"
#include "mapview/tiles/TileLoader.h"
#include "platform/FileUtils.h"
#include "platform/HttpClient.h"
#include "platform/KeyValueStore.h"
#include "platform/Scene.h"
#include "platform/Stage.h"
#include "platform/TaskQueue.h"
#include "platform/TextureCache.h"
#include "support/LoopbackHttpServer.h"

using namespace Velm;
using namespace Velm::MapView;
using Platform::Stage;
using Platform::Vec2;

namespace {

// Steps and renders a tiled floor fed by a loopback server, timing single frames and the filling
// of an empty cache. sample() starts the server and loads the venue once per process, and both
// benchmarks skip themselves if that did not succeed. Each Session resets the process-wide stage,
// cache directory, store and loader around one new floor, so two sessions must not overlap. Within
// a session, look() places the floor and fill() steps the stage until visibleTiles() finds an
// image on each tile on screen.
struct Sample {
    std::unique_ptr<Testing::LoopbackHttpServer> server;
    const Data::Map* floor = nullptr;
    std::string tileUrlPrefix;
    bool ok = false;
};

// The lambda runs on the first call only, and a failed result is kept as well: later calls return
// the same Sample with ok still false.
Sample& sample() {
    static Sample s = [] {
        Sample out;
        const char* dir = std::getenv("VELM_BENCH_TILES_DIR");
        if (!dir || !std::filesystem::is_directory(std::string(dir) + "/tiles")) return out;
        out.server = std::make_unique<Testing::LoopbackHttpServer>(dir);
        std::ifstream in(std::string(VELM_SOURCE_DIR) + "/data/sample/venue.json");
        const std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The server must exist by now, because it rewrites the addresses in the document before
        // the document is parsed.
        DataManager::getInstance()->parseJson(out.server->rewriteSampleAddresses(document), true);
        // Iterating by reference matters: floor points into the DataManager's own container, so
        // the venue must not be reloaded while the sample is in use.
        for (const auto& m : DataManager::getInstance()->maps)
            if (m.getId() == 28) out.floor = &m;
        out.tileUrlPrefix = DataManager::getInstance()->tileUrlPrefix;
        out.ok = out.server->isRunning() && out.floor;
        return out;
    }();
    return s;
}

// A fresh phone-sized stage with an empty cache directory and store.
struct Session {
    std::string dir;
    std::shared_ptr<Platform::Scene> scene;
    std::shared_ptr<MultiLevelTileMap> floor;

    // Requires sample().ok, since the floor pointer is dereferenced here.
    explicit Session(int n) {
        Stage& stage = Stage::getInstance();
        stage.end();
        stage.setWindowSize(Platform::Size(540, 960));
        // 540 x 960 points at a factor of 2 give the 1080 x 1920 pixel frame.
        stage.setContentScaleFactor(2.0f);
        stage.setManualClock(true);
        // The benchmark thread steps the stage itself, so it is registered as the engine thread.
        Platform::TaskQueue::engine().setEngineThread(std::this_thread::get_id());
        // The process id keeps parallel runs apart, and n separates the sessions within one run.
        dir = std::filesystem::temp_directory_path().string() + "/velm-bench-tiles-" + std::to_string(::getpid()) +
              "-" + std::to_string(n) + "/";
        // Clears leftovers of an earlier process that had the same id; this has to happen before
        // the store opens its file in there.
        std::filesystem::remove_all(dir);
        Platform::FileUtils::getInstance().setWritablePath(dir);
        Platform::KeyValueStore::getInstance().open(dir + "velm_store.sqlite");
        TileLoader::getInstance().clear();
        scene = Platform::Scene::create();
        stage.runWithScene(scene);
        floor = MultiLevelTileMap::createForMap(*sample().floor, sample().tileUrlPrefix, 2.0f);
        scene->addChild(floor);
    }
    // Scene and floor are released by hand because members are destroyed only after this body,
    // which would be after the stage has ended and the textures are gone. Requests are cancelled
    // and the store closed before their directory is deleted.
    ~Session() {
        Stage& stage = Stage::getInstance();
        scene.reset();
        floor.reset();
        stage.end();
        stage.getTextureCache().removeAllTextures();
        Platform::HttpClient::getInstance().cancelAll();
        Platform::KeyValueStore::getInstance().close();
        std::filesystem::remove_all(dir);
    }
    void look(float scale, Vec2 centre) {
        floor->setMapScale(scale);
        floor->setScale(scale);
        const Vec2 mid(floor->getContentSize().width / 2, floor->getContentSize().height / 2);
        // Puts the map point centre at the middle of the window, (270, 480). The offset is
        // measured from the floor's middle and scaled: a point 100 units to the right at scale 0.3
        // gives x = 270 - 30 = 240.
        floor->setPosition(Vec2(270, 480) - (centre - mid) * scale);
    }
    // Returns the number of tiles on screen and writes to shown how many of them have an image.
    // The cast is unchecked, so the level node may hold only URLSprite children.
    int visibleTiles(int* shown) const {
        int visible = 0;
        *shown = 0;
        for (const auto& child : floor->getCurrentLevelNode()->getChildren()) {
            auto tile = std::static_pointer_cast<URLSprite>(child);
            if (!tile->isInsideBounds()) continue;
            ++visible;
            if (tile->getImageNode()) ++*shown;
        }
        return visible;
    }
    // Steps frames until every tile on screen shows its image; the number of frames.
    long fill(double seconds = 30.0) {
        // The limit is wall-clock time, not a frame count, because downloads and decodes finish on
        // their own schedule however fast frames are stepped.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        long frames = 0;
        // This step is not counted, so a floor found complete at the first check returns 1.
        Stage::getInstance().step(1.0f / 60.0f);
        for (;;) {
            Stage::getInstance().step(1.0f / 60.0f);
            ++frames;
            int shown = 0;
            const int visible = visibleTiles(&shown);
            // Without visible > 0, a frame with no tiles on screen would pass as complete, 0 being
            // equal to 0.
            if (visible > 0 && shown == visible) return frames;
            // Checked after completeness, so a floor that fills on the last frame still counts; -1
            // means the time ran out.
            if (std::chrono::steady_clock::now() > end) return -1;
            std::this_thread::yield();
        }
    }
};

// Shared by both benchmarks and never reset, so each session gets a directory of its own.
int sessionCounter = 0;

void BM_TiledFloorFrame(benchmark::State& state) {
    if (!sample().ok) {
        state.SkipWithError("VELM_BENCH_TILES_DIR does not hold the generated sample tiles");
        return;
    }
    const float scale = state.range(0) / 100.0f;
    const bool panning = state.range(1) != 0;
    Session session(sessionCounter++);
    const Vec2 centre(505, 318); // the check-in hall
    session.look(scale, centre);
    if (session.fill() < 0) {
        state.SkipWithError("the floor did not fill");
        return;
    }
    // A warm file cache for the whole pan.
    for (int i = 0; i <= 120; i += 10) {
        // Offsets 0, 20, ... 240 cover the same range as dx in the timed loop.
        session.look(scale, centre + Vec2(i * 2.0f, 0));
        session.fill();
    }
    // Back to the starting view, so the case at rest is measured on a full screen.
    session.look(scale, centre);
    session.fill();
    int frame = 0;
    for (auto _ : state) {
        if (panning) {
            // 2 points a frame to the right and back, 120 frames each way.
            const int t = frame % 240;
            // A triangle wave: t = 30 gives 60, t = 120 gives the peak of 240 and t = 150 gives
            // 180.
            const float dx = static_cast<float>(t < 120 ? t : 240 - t) * 2.0f;
            session.look(scale, centre + Vec2(dx, 0));
        }
        Stage::getInstance().step(1.0f / 60.0f);
        benchmark::DoNotOptimize(Stage::getInstance().renderToImage());
        ++frame;
    }
    int shown = 0;
    // Counted once after the last frame, so while panning it depends on where the pan stopped.
    state.counters["tiles_on_screen"] = session.visibleTiles(&shown);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TiledFloorFrame)
    ->ArgNames({"scale%", "panning"})
    ->Args({100, 0})
    ->Args({100, 1})
    ->Args({30, 0})
    ->Args({30, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ColdCacheToCompleteFloor(benchmark::State& state) {
    if (!sample().ok) {
        state.SkipWithError("VELM_BENCH_TILES_DIR does not hold the generated sample tiles");
        return;
    }
    const float scale = state.range(0) / 100.0f;
    long frames = 0;
    int tiles = 0;
    // The server is shared with the other benchmark, so only the difference from this count
    // belongs to this run.
    const int requestsBefore = sample().server->requestCount();
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<Session>(sessionCounter++);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        session->look(scale, Vec2(505, 318));
        const long n = session->fill();
        const auto end = std::chrono::steady_clock::now();
        if (n < 0) {
            state.SkipWithError("the floor did not fill");
            return;
        }
        // With UseManualTime this is the time reported, so creating and destroying the session
        // stay out of it.
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        frames += n;
        int shown = 0;
        // Overwritten on each pass: the counter shows the last iteration, whereas frames adds up
        // and is averaged.
        tiles = session->visibleTiles(&shown);
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.counters["tiles"] = tiles;
    state.counters["requests"] =
        static_cast<double>(sample().server->requestCount() - requestsBefore) / static_cast<double>(state.iterations());
}
// The iteration count is fixed because each pass refills an empty cache and may take up to
// fill()'s limit of 30 seconds.
BENCHMARK(BM_ColdCacheToCompleteFloor)
    ->ArgName("scale%")
    ->Arg(100)
    ->Arg(30)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

} // namespace

BENCHMARK_MAIN();
