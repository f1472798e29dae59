// The engine reads the map controller's overview flag and AR scene from the
// host's threads (position fixes, configuration) while the engine thread
// changes them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/MapViewSeam.h"
#include "mapview/MapController.h"
#include "platform/Scene.h"

namespace Velm::MapView {
namespace {

TEST(ControllerFromHostThreadsTest, FlagsAndTheARSceneReadWhileTheyChange) {
    auto* controller = MapController::getInstance();
    controller->reset();
    auto ar = Platform::Scene::create();
    std::atomic<bool> done{false};
    std::atomic<int> seenOverview{0};
    std::thread host([&] {
        while (!done) {
            if (Engine::mapViewIsOverviewing()) ++seenOverview;
            (void)Engine::mapViewIsRunningSceneAR();
            (void)controller->getFocusPOIIds();
            (void)controller->isEnablePathOverview();
            (void)controller->getARScene();
        }
    });
    for (int i = 0; i < 2000; ++i) {
        controller->setOverviewing(i % 2 == 0);
        controller->setARScene(i % 3 == 0 ? ar : nullptr);
        controller->setFocusPOIIds({i, i + 1});
        controller->setDebug(i % 5 == 0);
    }
    done = true;
    host.join();
    controller->reset();
    EXPECT_FALSE(Engine::mapViewIsOverviewing());
    EXPECT_EQ(controller->getARScene(), nullptr);
}

} // namespace
} // namespace Velm::MapView
