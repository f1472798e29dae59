// One frame of the map scene at phone size (1080 x 1920 pixels, 3 pixels per
// point) on the sample's busiest floor (the most POIs), with a route from one
// of its POIs across the airport, the user following it with the dot, and the
// route step indicator bubbles: the scene's per-frame update and the draw, on
// the engine thread. Frames per second; a phone needs 30.
//  - Update: the scene's per-frame work alone (engine state, camera, dot, indicators).
//  - Frame: update and draw into the image.
// Needs VELM_BENCH_TILES_DIR (scripts/bench.sh sets it to <build>/data/sample).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

#include "data/DataManager.h"
#include "data/LocalizationManager.h"
#include "engine/CoreEngine.h"
#include "host/HostServices.h"
#include "host/desktop/DesktopHost.h"
#include "mapview/MapController.h"
#include "mapview/MapScene.h"
#include "mapview/tiles/URLSprite.h"
#include "platform/FileUtils.h"
#include "platform/KeyValueStore.h"
#include "platform/Stage.h"
#include "platform/TaskQueue.h"
#include "support/LoopbackHttpServer.h"

using namespace Velm;
using Engine::CoreEngine;
using Platform::Stage;

namespace {

constexpr int kDestinationPoi = 117; // Gate 31, beyond the people mover

struct Setup {
    std::unique_ptr<Testing::LoopbackHttpServer> server;
    std::shared_ptr<MapView::MapScene> scene;
    int floorId = 0;
    int pois = 0;
    bool ok = false;
    std::string why;
};

bool tilesComplete(const MapView::MapScene& scene) { return scene.imagesArrived(); }

Setup& setup() {
    static Setup s = [] {
        Setup out;
        const char* dir = std::getenv("VELM_BENCH_TILES_DIR");
        if (!dir || !std::filesystem::is_directory(std::string(dir) + "/tiles")) {
            out.why = "set VELM_BENCH_TILES_DIR to <build>/data/sample";
            return out;
        }
        out.server = std::make_unique<Testing::LoopbackHttpServer>(dir);
        std::ifstream in(std::string(VELM_SOURCE_DIR) + "/data/sample/venue.json");
        const std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        DataManager* data = DataManager::getInstance();
        data->parseJson(out.server->rewriteSampleAddresses(document), true);
        auto host = std::make_shared<Host::DesktopHost>();
        host->loadTranslationsFile(std::string(VELM_SOURCE_DIR) + "/data/sample/translations.json");
        Host::setHostServices(host);
        LocalizationManager::getInstance()->setLanguage("en");

        // The floor with the most POIs, and its first POI as the start.
        std::map<int, int> perFloor;
        for (const auto& poi : data->pois) ++perFloor[poi.getMapId()];
        for (const auto& [floor, n] : perFloor)
            if (n > out.pois) {
                out.pois = n;
                out.floorId = floor;
            }
        const Data::POI* start = nullptr;
        for (const auto& poi : data->pois)
            if (poi.getMapId() == out.floorId && poi.getId() != kDestinationPoi) {
                start = &poi;
                break;
            }
        if (!start) {
            out.why = "the sample has no POI";
            return out;
        }

        char pattern[] = "/tmp/velm-bench-frame-XXXXXX";
        if (!mkdtemp(pattern)) return out;
        auto& stage = Stage::getInstance();
        stage.end();
        stage.setManualClock(true);
        stage.setContentScaleFactor(3.0f);
        stage.setWindowSize(Platform::Size(360.0f, 640.0f));
        Platform::TaskQueue::engine().setEngineThread(std::this_thread::get_id());
        Platform::FileUtils::getInstance().setWritablePath(std::string(pattern) + "/");
        Platform::FileUtils::getInstance().addSearchPath(std::string(VELM_SOURCE_DIR) + "/assets");
        Platform::KeyValueStore::getInstance().open(std::string(pattern) + "/store.sqlite");

        CoreEngine* engine = CoreEngine::getInstance();
        engine->setInsideRegion(true);
        engine->onIndoorLocationUpdate(1, CoreEngine::SPLocation(start->getX(), start->getY(), 0, out.floorId));
        if (engine->searchPathByPOI(-1, kDestinationPoi, 1, true).empty()) {
            out.why = "no route from the busiest floor to the gate";
            return out;
        }
        engine->updateRouteStepIndictors();
        engine->setShowCurrentPathResult(true);
        engine->setMapMode(CoreEngine::MAP_MODE_NAVIGATION);
        engine->setEnableCompass(false, false);
        engine->onCompassUpdate(30.0f);

        // At 3 pixels per point the sample's own zoom (0.5) shows the floor smaller than the
        // window; a phone's zoom fills it, as a person walking sees it.
        data->defaultZoom = 2.0;
        out.scene = MapView::MapScene::create();
        if (!out.scene) {
            out.why = "the map scene could not be made";
            return out;
        }
        stage.runWithScene(out.scene);
        out.scene->setCurrentFloorById(out.floorId, false);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            stage.step(1.0f / 30.0f);
            if (tilesComplete(*out.scene)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (int i = 0; i < 60; ++i) stage.step(1.0f / 30.0f);
        out.ok = tilesComplete(*out.scene);
        if (!out.ok) {
            int missing = 0;
            for (const auto& child : out.scene->getFloorMapNode()->getCurrentLevelNode()->getChildren()) {
                auto tile = std::static_pointer_cast<MapView::URLSprite>(child);
                if (tile->isInsideBounds() && !tile->getImageNode()) ++missing;
            }
            out.why = std::to_string(missing) + " tiles on screen did not arrive";
        }
        return out;
    }();
    return s;
}

void counters(benchmark::State& state, const Setup& s) {
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["floor"] = s.floorId;
    state.counters["pois"] = s.pois;
    state.counters["indicators"] = static_cast<double>(s.scene->getRouteStepIndicatorNodes().size());
}

void BM_MapSceneUpdate(benchmark::State& state) {
    Setup& s = setup();
    if (!s.ok) {
        state.SkipWithError(s.why.c_str());
        return;
    }
    auto& stage = Stage::getInstance();
    for (auto _ : state) stage.step(1.0f / 30.0f);
    counters(state, s);
}
BENCHMARK(BM_MapSceneUpdate)->Unit(benchmark::kMicrosecond);

void BM_MapSceneFrame(benchmark::State& state) {
    Setup& s = setup();
    if (!s.ok) {
        state.SkipWithError(s.why.c_str());
        return;
    }
    auto& stage = Stage::getInstance();
    for (auto _ : state) {
        stage.step(1.0f / 30.0f);
        Platform::Image frame = stage.renderToImage();
        benchmark::DoNotOptimize(frame);
    }
    counters(state, s);
}
BENCHMARK(BM_MapSceneFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
