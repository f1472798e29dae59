// The AR view at 1080 x 1920 pixels on the sample venue: the frame step alone
// (engine reads, junction search, projection, sign and clue layout) and the
// frame step with the frame rendered to an image, on two routes — a short walk
// with turns and a kilometre-long route with an escalator. Each iteration turns
// the phone to a new seeded heading, so signs, clues and the turn marker come
// and go as they would while a person looks around. Reports frames per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "ar/ARCameraStandIn.h"
#include "ar/AugmentedRealitySceneV2.h"
#include "data/DataManager.h"
#include "data/LocalizationManager.h"
#include "engine/CoreEngine.h"
#include "host/HostServices.h"
#include "host/desktop/DesktopHost.h"
#include "mapview/MapController.h"
#include "platform/FileUtils.h"
#include "platform/Log.h"
#include "platform/Rotation.h"
#include "platform/Stage.h"
#include "platform/TaskQueue.h"
#include "positioning/BearingCalculator.h"

using namespace Velm;

namespace {

struct Route {
    int fromPoi, toPoi;
    float x, y;
    int floor;
};
// Beside Orchid Beauty on L8: to Harbour Books (215 m, four turns) and to Gate 1 (1 km, an escalator).
const Route kRoutes[] = {{1, 7, 620, 930, 27}, {1, 37, 620, 930, 27}};

std::shared_ptr<Host::DesktopHost>& host() {
    static std::shared_ptr<Host::DesktopHost> h;
    return h;
}

void loadSampleOnce() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    Platform::Log::setEchoToStderr(false);
    host() = std::make_shared<Host::DesktopHost>();
    host()->loadTranslationsFile(std::string(VELM_SOURCE_DIR) + "/data/sample/translations.json");
    Host::setHostServices(host());
    LocalizationManager::getInstance()->setLanguage("en");
    std::ifstream in(std::string(VELM_SOURCE_DIR) + "/data/sample/venue.json");
    std::stringstream text;
    text << in.rdbuf();
    DataManager::getInstance()->parseJson(text.str());
    auto& stage = Platform::Stage::getInstance();
    stage.setContentScaleFactor(2.0f);
    stage.setWindowSize(Platform::Size(540, 960));
    stage.setManualClock(true);
    Platform::TaskQueue::engine().setEngineThread(std::this_thread::get_id());
    Platform::FileUtils::getInstance().addSearchPath(std::string(VELM_SOURCE_DIR) + "/assets");
}

struct ArFrame {
    std::shared_ptr<AR::AugmentedRealitySceneV2> scene;
    std::unique_ptr<Positioning::BearingCalculator> bearing;
};

ArFrame openScene(const Route& r, bool calibrated) {
    loadSampleOnce();
    Engine::CoreEngine* engine = Engine::CoreEngine::getInstance();
    engine->searchPathFromPOIToPOI(r.fromPoi, r.toPoi, 1);
    engine->onIndoorLocationUpdate(1, Engine::CoreEngine::SPLocation(r.x, r.y, 0.0f, r.floor));
    engine->searchPathByPOI(-1, r.toPoi, 1, true);
    engine->setMapMode(Engine::CoreEngine::MAP_MODE_NAVIGATION);
    ArFrame f;
    f.bearing = std::make_unique<Positioning::BearingCalculator>(nullptr);
    if (calibrated) f.bearing->addCalibrationCount(0.0f);
    f.scene = AR::AugmentedRealitySceneV2::create(engine, f.bearing.get());
    f.scene->addChild(AR::createCameraStandIn(), -100);
    f.scene->updateUserFlightDetails("QV418", "QV418", "62", "20:44", "BN");
    Platform::Stage::getInstance().runWithScene(f.scene);
    return f;
}

void closeScene(ArFrame& f) {
    MapView::MapController::getInstance()->setARScene(nullptr);
    Platform::Stage::getInstance().end();
    f.scene.reset();
}

void holdPhone(float yaw) {
    const glm::quat q = Platform::quatAboutZ(-yaw) * Platform::quatFromEulerDegrees(Platform::Vec3(90.0f, 0, 0));
    host()->setQuaternion({q.w, q.x, q.y, q.z});
}

void run(benchmark::State& state, bool render) {
    const Route& route = kRoutes[state.range(0)];
    ArFrame f = openScene(route, state.range(1) != 0);
    auto& stage = Platform::Stage::getInstance();
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> yaw(0.0f, 360.0f);
    // One frame first so that images and text layouts are warm, as on a running view.
    holdPhone(yaw(rng));
    stage.step(1.0f / 30);
    if (render) benchmark::DoNotOptimize(stage.renderToImage());
    for (auto _ : state) {
        holdPhone(yaw(rng));
        stage.step(1.0f / 30);
        if (render) {
            Platform::Image image = stage.renderToImage();
            benchmark::DoNotOptimize(image.getData().data());
        }
    }
    state.counters["route_nodes"] =
        static_cast<double>(Engine::CoreEngine::getInstance()->getPathResult().nodes.size());
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(std::string(state.range(0) == 0 ? "walk 215 m" : "1 km with escalator") +
                   (state.range(1) ? ", calibrated" : ", not calibrated"));
    closeScene(f);
}

void BM_ArFrameStep(benchmark::State& state) { run(state, false); }
void BM_ArFrameStepAndRender(benchmark::State& state) { run(state, true); }

} // namespace

BENCHMARK(BM_ArFrameStep)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ArFrameStepAndRender)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
