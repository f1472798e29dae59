#include "app/AppShell.h"

#include "app/LoadingScene.h"
#include "app/ScreenInfo.h"
#include "engine/CoreEngine.h"
#include "mapview/MapController.h"
#include "mapview/MapScene.h"
#include "platform/FileUtils.h"
#include "platform/Stage.h"

namespace Velm::App {

bool AppShell::applicationDidFinishLaunching() {
    // The engine registers as the store's refresh listener before any scene reads it.
    Engine::CoreEngine::getInstance();
    auto& stage = Platform::Stage::getInstance();
    if (!stage.hasView()) stage.createView("3d_map", stage.getWinSizeInPixels());
    stage.setDisplayStats(false);
    stage.setFrameInterval(1.0f / 30.0f);
    stage.setContentScaleFactor(androidDensity.load());
    stage.setDesignResolutionSize(androidScreenWidth.load(), androidScreenHeight.load(),
                                  Platform::ResolutionPolicy::NO_BORDER);
    // Coming back from the AR view makes a fresh map scene.
    MapView::MapController::getInstance()->setMapSceneFactory([] { return MapView::MapScene::create(); });
    stage.runWithScene(LoadingScene::create());
    auto& files = Platform::FileUtils::getInstance();
    files.addSearchPath(files.getWritablePath());
    return true;
}

void AppShell::applicationDidEnterBackground() { Platform::Stage::getInstance().stopAnimation(); }

void AppShell::applicationWillEnterForeground() { Platform::Stage::getInstance().startAnimation(); }

} // namespace Velm::App
