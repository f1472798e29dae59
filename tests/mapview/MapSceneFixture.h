#pragma once
// The map scene over the bundled sample venue, with its real translations and
// the process-wide navigation engine back at a quiet start: free map, no route,
// no position, compass off.
#include <gtest/gtest.h>

#include <memory>

#include "SampleFloorFixture.h"
#include "engine/CoreEngine.h"
#include "host/HostServices.h"
#include "host/desktop/DesktopHost.h"
#include "data/LocalizationManager.h"
#include "mapview/MapController.h"
#include "mapview/MapScene.h"

namespace Velm::Testing {

class MapSceneFixture : public SampleFloorFixture {
protected:
    using CoreEngine = Engine::CoreEngine;

    void SetUp() override {
        SampleFloorFixture::SetUp();
        Platform::FileUtils::getInstance().addSearchPath(envOr("VELM_SOURCE_DIR", VELM_SOURCE_DIR) + "/assets");
        host = std::make_shared<Host::DesktopHost>();
        ASSERT_TRUE(
            host->loadTranslationsFile(envOr("VELM_SOURCE_DIR", VELM_SOURCE_DIR) + "/data/sample/translations.json"));
        previousHost = Host::setHostServices(host);
        LocalizationManager::getInstance()->setLanguage("en");
        MapView::MapController::getInstance()->reset();
        MapView::MapScene::resetFirstLocateFrame();
        // Closer than the sample's own zoom, so that the floor covers the small window and
        // the pan boundary leaves the camera where the scene puts it.
        savedDefaultZoom = DataManager::getInstance()->defaultZoom;
        DataManager::getInstance()->defaultZoom = 1.5;
        engine = CoreEngine::getInstance();
        engine->resetEngine();
        engine->setRecenterModeEnabled(false);
        engine->setShowCurrentPathResult(true);
        engine->setInsideRegion(false);
        engine->onExitIndoor();
        engine->onIndoorLocationUpdate(1, CoreEngine::SPLocation(0, 0, 0, 0));
        engine->setMapMode(CoreEngine::MAP_MODE_FREE);
    }
    void TearDown() override {
        if (mapScene) mapScene->removeFromParent();
        mapScene.reset();
        engine->resetEngine();
        engine->setMapMode(CoreEngine::MAP_MODE_FREE);
        MapView::MapController::getInstance()->reset();
        DataManager::getInstance()->defaultZoom = savedDefaultZoom;
        Host::setHostServices(previousHost);
        SampleFloorFixture::TearDown();
    }

    // Makes the scene and runs it in place of the fixture's empty scene.
    MapView::MapScene& startScene() {
        mapScene = MapView::MapScene::create();
        EXPECT_NE(mapScene, nullptr);
        Platform::Stage::getInstance().replaceScene(mapScene);
        step();
        return *mapScene;
    }
    // Places the user (venue pixels) inside the region.
    void locate(float x, float y, int floor) {
        engine->setInsideRegion(true);
        engine->onIndoorLocationUpdate(1, CoreEngine::SPLocation(x, y, 0, floor));
    }
    void planRoute(int fromPoi, int toPoi) {
        ASSERT_FALSE(engine->searchPathFromPOIToPOI(fromPoi, toPoi, 1).empty());
        engine->updateRouteStepIndictors();
    }

    CoreEngine* engine = nullptr;
    double savedDefaultZoom = 0.0;
    std::shared_ptr<Host::DesktopHost> host;
    std::shared_ptr<Host::HostServices> previousHost;
    std::shared_ptr<MapView::MapScene> mapScene;
};

} // namespace Velm::Testing
