// The viewer's trip on a small venue: two tapped POIs make the trip, Space
// walks it with the simulator at the chosen speed (pausing holds the walk), and
// the walk ends at the destination.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ViewerApp.h"
#include "data/DataManager.h"
#include "data/LocalizationManager.h"
#include "engine/CoreEngine.h"
#include "engine/EngineFixture.h"
#include "host/HostServices.h"
#include "host/desktop/DesktopHost.h"
#include "mapview/MapController.h"
#include "support/AsciiFloor.h"
#include "ar/AugmentedRealitySceneV2.h"
#include "platform/FileUtils.h"
#include "platform/Scene.h"
#include "platform/Stage.h"
#include "platform/TaskQueue.h"
#include <thread>

namespace Velm::Viewer {
namespace {

using Engine::CoreEngine;
using Testing::AsciiFloor;

std::string panelText(const ViewerApp& app) {
    std::string text;
    for (const PanelLine& line : app.panelLines()) text += line.text + "\n";
    return text;
}

class ViewerAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_shared<Host::DesktopHost>();
        host->loadTranslationsText(Testing::testTranslations());
        previous = Host::setHostServices(host);
        LocalizationManager::getInstance()->setLanguage("en");
        MapView::MapController::getInstance()->reset();
        ASSERT_NE(CoreEngine::getInstance(), nullptr);
        CoreEngine::getInstance()->setMapMode(CoreEngine::MAP_MODE_FREE);
        // A 60 m corridor, one cell a metre, from POI 100 at A to POI 101 at B.
        AsciiFloor::Options o;
        o.cellSize = 10.0f;
        o.metresPerUnit = 0.1;
        o.secondsPerUnit = 0.1 / 1.3;
        Testing::VenueDoc doc(AsciiFloor(Testing::pad("A" + std::string(59, '-') + "B"), 1, o));
        // Map up is 30 degrees east of north: the AR view must correct for it.
        doc.mapDirection = 30.0;
        doc.pois = {Testing::poiJson(100, 1, 10, 10, {AsciiFloor::id('A')}),
                    Testing::poiJson(101, 1, 610, 10, {AsciiFloor::id('B')})};
        DataManager::getInstance()->parseJson(doc.json(), true);
        ASSERT_NE(CoreEngine::getInstance(), nullptr);
        CoreEngine::getInstance()->setMapMode(CoreEngine::MAP_MODE_FREE);
    }
    void TearDown() override {
        MapView::MapController::getInstance()->reset();
        Host::setHostServices(previous);
    }

    std::shared_ptr<Host::DesktopHost> host;
    std::shared_ptr<Host::HostServices> previous;
};

TEST_F(ViewerAppTest, TappedPoisMakeTheTripAndTheWalkArrivesAtItsSpeed) {
    ViewerApp app(ViewerApp::Settings{});
    EXPECT_EQ(MapView::MapController::getInstance()->getCallback(), &app);

    // Nothing to walk yet.
    app.toggleWalk();
    EXPECT_FALSE(app.isWalking());

    app.onPOISelect(100);
    EXPECT_NE(app.getStatus().find("now tap the destination"), std::string::npos);
    app.onPOISelect(101);
    EXPECT_EQ(app.getSettings().fromPoi, 100);
    EXPECT_EQ(app.getSettings().toPoi, 101);
    EXPECT_NE(panelText(app).find("walk)"), std::string::npos) << panelText(app);

    app.handleKey(ViewerKey::Walk);
    ASSERT_TRUE(app.isWalking());
    EXPECT_EQ(CoreEngine::getInstance()->getMapMode(), CoreEngine::MAP_MODE_NAVIGATION);
    const double start = app.getWalkTime();
    app.advance(2.0);
    EXPECT_NEAR(app.getWalkTime() - start, 2.0, 1e-9);
    // 10x: two real seconds are twenty of the walk.
    app.handleKey(ViewerKey::Speed);
    app.advance(2.0);
    EXPECT_NEAR(app.getWalkTime() - start, 22.0, 1e-9);
    // Paused, time stands still; taps do not change the trip while walking.
    app.handleKey(ViewerKey::Walk);
    EXPECT_FALSE(app.isWalking());
    app.advance(5.0);
    EXPECT_NEAR(app.getWalkTime() - start, 22.0, 1e-9);
    app.handleKey(ViewerKey::Walk);
    app.onPOISelect(100);
    EXPECT_EQ(app.getSettings().toPoi, 101);

    // The rest of the 60 m.
    for (int i = 0; i < 20 && app.isWalking(); ++i) app.advance(1.0);
    EXPECT_FALSE(app.isWalking());
    EXPECT_NE(app.summaryLine().find(", arrived"), std::string::npos) << app.summaryLine();
    EXPECT_NE(app.getStatus().find("arrived"), std::string::npos);

    // Space again walks it again from the start.
    app.handleKey(ViewerKey::Walk);
    EXPECT_TRUE(app.isWalking());
    // Paused, two taps make the trip back.
    app.handleKey(ViewerKey::Walk);
    app.onPOISelect(101);
    app.onPOISelect(100);
    EXPECT_EQ(app.getSettings().fromPoi, 101);
    EXPECT_NE(panelText(app).find("walk)"), std::string::npos) << app.getStatus();
}

TEST_F(ViewerAppTest, TheLanguageKeyCyclesTheVenueLanguages) {
    ViewerApp app(ViewerApp::Settings{});
    const auto& languages = DataManager::getInstance()->languages;
    ASSERT_GE(languages.size(), 2u);
    std::set<std::string> seen;
    for (std::size_t i = 0; i < languages.size(); ++i) {
        app.handleKey(ViewerKey::Language);
        seen.insert(app.getSettings().languageCode);
        EXPECT_EQ(LocalizationManager::getInstance()->getLanguage(), app.getSettings().languageCode);
        EXPECT_EQ(CoreEngine::getLangId(), languages.at(app.getSettings().languageCode));
    }
    // Every language once, and round to the first again.
    EXPECT_EQ(seen.size(), languages.size());
    EXPECT_EQ(app.getSettings().languageCode, "en");
    CoreEngine::setLangId(languages.at("en"));
    LocalizationManager::getInstance()->setLanguage("en");
}

// A: the AR view from the walker's place, the camera looking along the route
// (east here, whatever the map's north); A again: a fresh map scene.
TEST_F(ViewerAppTest, TheARKeyShowsTheCameraAlongTheRouteAndComesBackToAFreshMap) {
    auto& stage = Platform::Stage::getInstance();
    stage.end();
    stage.setWindowSize(Platform::Size(360, 640));
    stage.setContentScaleFactor(1.0f);
    stage.setManualClock(true);
    Platform::TaskQueue::engine().setEngineThread(std::this_thread::get_id());
    Platform::FileUtils::getInstance().addSearchPath(std::string(VELM_SOURCE_DIR) + "/assets");
    int mapScenesMade = 0;
    ViewerApp::Settings settings;
    settings.host = host.get();
    settings.fromPoi = 100;
    settings.toPoi = 101;
    settings.makeMapScene = [&mapScenesMade]() -> std::shared_ptr<Platform::Scene> {
        ++mapScenesMade;
        return Platform::Scene::create();
    };
    auto first = settings.makeMapScene();
    stage.runWithScene(first);
    ViewerApp app(settings);
    ASSERT_TRUE(app.planTrip()) << app.getStatus();
    app.toggleWalk();
    app.advance(3.0);

    app.handleKey(ViewerKey::AugmentedReality);
    ASSERT_TRUE(app.isShowingAugmentedReality());
    app.holdPhone();
    stage.step(1.0f / 30);
    auto ar = std::dynamic_pointer_cast<AR::AugmentedRealitySceneV2>(stage.getRunningScene());
    ASSERT_NE(ar, nullptr);
    EXPECT_EQ(MapView::MapController::getInstance()->getARScene(), ar);
    EXPECT_FALSE(ar->isCalibrating());
    EXPECT_NEAR(ar->getCameraBearing(), 90.0f, 0.5f);
    // The engine's guidance still reads the walker's compass: no wrong-way warning.
    EXPECT_EQ(panelText(app).find("wrong"), std::string::npos) << panelText(app);

    app.handleKey(ViewerKey::AugmentedReality);
    stage.step(1.0f / 30);
    EXPECT_FALSE(app.isShowingAugmentedReality());
    EXPECT_EQ(MapView::MapController::getInstance()->getARScene(), nullptr);
    EXPECT_EQ(mapScenesMade, 2);
    EXPECT_NE(stage.getRunningScene(), first);
    EXPECT_EQ(std::dynamic_pointer_cast<AR::AugmentedRealitySceneV2>(stage.getRunningScene()), nullptr);
    stage.end();
}

} // namespace
} // namespace Velm::Viewer
