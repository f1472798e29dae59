// The first scene: the loading text in the user's language, then exactly one
// map scene once the venue is ready; and the launch steps that set the view up.
#include <gtest/gtest.h>

#include <memory>

#include "app/AppShell.h"
#include "app/LoadingScene.h"
#include "app/ScreenInfo.h"
#include "data/DataManager.h"
#include "data/LocalizationManager.h"
#include "host/HostServices.h"
#include "host/desktop/DesktopHost.h"
#include "mapview/MapController.h"
#include "mapview/MapScene.h"
#include "mapview/SampleFloorFixture.h"
#include "platform/Stage.h"
#include "support/GoldenImage.h"
#include "support/LogCapture.h"

namespace Velm::App {
namespace {

using Platform::Stage;

// Runs the first scene frame by frame against process-wide singletons for venue data, language,
// map controller and host, and checks when it gives way to a map scene. The data manager's ready
// flag is the trigger: tests raise it, step the stage, then look at the running scene and at the
// fixture's count of map callbacks. That state outlives a single test, so SetUp brings it to a
// known condition and TearDown puts back the flag and host it found. The last test enters through
// the app shell instead.
class LoadingSceneTest : public Testing::SampleFloorFixture {
protected:
    // A count and not a flag, so that a second map scene would show as 2.
    struct Counter : MapView::MapController::Callback {
        int initiated = 0;
        void onMapSceneInitated() override { ++initiated; }
    };

    void SetUp() override {
        SampleFloorFixture::SetUp();
        host = std::make_shared<Host::DesktopHost>();
        // Fatal on purpose: when the translations cannot be loaded, the test body is not run.
        ASSERT_TRUE(
            host->loadTranslationsFile(envOr("VELM_SOURCE_DIR", VELM_SOURCE_DIR) + "/data/sample/translations.json"));
        previousHost = Host::setHostServices(host);
        LocalizationManager::getInstance()->setLanguage("en");
        MapView::MapController::getInstance()->reset();
        // The controller gets the address of a fixture member, valid only while this fixture
        // lives. Each test has its own fixture, so the count starts at 0.
        MapView::MapController::getInstance()->setCallback(&counter);
        wasReady = DataManager::getInstance()->dataReady.load();
        DataManager::getInstance()->dataReady = false;
    }
    void TearDown() override {
        DataManager::getInstance()->dataReady = wasReady;
        Stage::getInstance().end();
        MapView::MapController::getInstance()->reset();
        // The tests that switch to zh-hk do not switch back themselves.
        LocalizationManager::getInstance()->setLanguage("en");
        Host::setHostServices(previousHost);
        SampleFloorFixture::TearDown();
    }
    std::shared_ptr<LoadingScene> showLoading() {
        auto loading = LoadingScene::create();
        // EXPECT because a fatal ASSERT returns without a value, which does not compile in a
        // function that returns one.
        EXPECT_NE(loading, nullptr);
        Stage::getInstance().replaceScene(loading);
        step();
        return loading;
    }
    // The cast gives null for an empty stage as well as for another kind of scene, so both read as
    // false.
    static bool mapSceneRuns() {
        return dynamic_cast<MapView::MapScene*>(Stage::getInstance().getRunningScene().get()) != nullptr;
    }

    Counter counter;
    bool wasReady = false;
    std::shared_ptr<Host::DesktopHost> host;
    std::shared_ptr<Host::HostServices> previousHost;
};

TEST_F(LoadingSceneTest, WaitsForTheVenueThenHandsOverToOneMapScene) {
    auto loading = showLoading();
    for (int i = 0; i < 5; ++i) step();
    EXPECT_EQ(Stage::getInstance().getRunningScene(), loading);
    EXPECT_EQ(loading->getLoadingLabel()->getString(), "Loading...");
    EXPECT_EQ(counter.initiated, 0);

    DataManager::getInstance()->dataReady = true;
    // Two frames are enough for the hand-over, as the next test shows; the spare ones would expose
    // a second map scene in the count.
    for (int i = 0; i < 5; ++i) step();
    EXPECT_TRUE(mapSceneRuns());
    EXPECT_EQ(counter.initiated, 1);
    // The local pointer keeps the replaced scene alive, so it can still be asked.
    EXPECT_TRUE(loading->hasReplacedItself());
}

TEST_F(LoadingSceneTest, AVenueReadyBeforeTheFirstFrameMakesOneMapSceneAtOnce) {
    DataManager::getInstance()->dataReady = true;
    auto loading = LoadingScene::create();
    Stage::getInstance().replaceScene(loading);
    step(); // the loading scene takes over and sees the flag
    // The replacement waits for the next frame; frames in between must not make another.
    loading->update(1.0f / 60.0f);
    // The data callback is tried too, so both ways into the hand-over run while a replacement is
    // already pending.
    loading->onDataUpdated();
    step();
    EXPECT_TRUE(mapSceneRuns());
    EXPECT_EQ(counter.initiated, 1);
}

TEST_F(LoadingSceneTest, StaysAndSaysWhyWhenTheMapCannotBeMade) {
    DataManager* data = DataManager::getInstance();
    // A real copy, since plain auto drops any reference; clearing the original leaves it whole for
    // the second half of the test.
    const auto maps = data->maps;
    data->maps.clear();
    Testing::LogCapture log;
    auto loading = showLoading();
    data->dataReady = true;
    for (int i = 0; i < 90; ++i) step();
    EXPECT_EQ(Stage::getInstance().getRunningScene(), loading);
    EXPECT_EQ(counter.initiated, 0);
    // Exactly one line over 90 frames: a failure that lasts must not fill the log.
    EXPECT_EQ(log.count("LoadingScene: the map scene could not be created, still loading"), 1u);
    EXPECT_TRUE(log.contains("MapScene: the venue has no floor, the map cannot be shown"));
    // A venue that arrives later still gets its map.
    data->maps = maps;
    // The ready flag has stayed up and nothing notifies the scene, so it has to try again by
    // itself within these frames.
    for (int i = 0; i < 70; ++i) step();
    EXPECT_TRUE(mapSceneRuns());
    EXPECT_EQ(counter.initiated, 1);
}

// The label is filled at creation, here in English, and has to be filled again when the scene goes
// on stage. Without that second step the old language would stay on screen.
TEST_F(LoadingSceneTest, ALanguageChosenBeforeEntryShowsOnScreen) {
    auto loading = LoadingScene::create();
    EXPECT_EQ(loading->getLoadingLabel()->getString(), "Loading...");
    LocalizationManager::getInstance()->setLanguage("zh-hk");
    Stage::getInstance().replaceScene(loading);
    step();
    EXPECT_EQ(loading->getLoadingLabel()->getString(), "載入中...");
}

TEST_F(LoadingSceneTest, GoldenFramesInEnglishAndTraditionalChinese) {
    for (const char* language : {"en", "zh-hk"}) {
        SCOPED_TRACE(language);
        LocalizationManager::getInstance()->setLanguage(language);
        showLoading();
        step();
        EXPECT_TRUE(Testing::matchesGoldenIn("tests/app/golden", Stage::getInstance().renderToImage(),
                                             std::string("loading_") + language));
    }
}

TEST_F(LoadingSceneTest, LaunchSetsTheViewUpFromTheScreenFigures) {
    auto& stage = Stage::getInstance();
    // Launch has to bring up its own running scene, not find the one a fixture left.
    stage.end();
    const float density = androidDensity, width = androidScreenWidth, height = androidScreenHeight;
    androidDensity = 3.0f;
    androidScreenWidth = 360.0f;
    androidScreenHeight = 640.0f;
    AppShell shell;
    const ContextAttributes attributes = shell.initGLContextAttrs();
    EXPECT_EQ(attributes.depthBits, 24);
    EXPECT_EQ(attributes.stencilBits, 8);
    EXPECT_TRUE(shell.applicationDidFinishLaunching());
    EXPECT_FLOAT_EQ(stage.getContentScaleFactor(), 3.0f);
    EXPECT_FLOAT_EQ(stage.getFrameInterval(), 1.0f / 30.0f);
    // The window keeps the 360 x 640 figures as they are; the density of 3 goes into the content
    // scale factor only.
    EXPECT_EQ(stage.getWinSize(), Platform::Size(360.0f, 640.0f));
    EXPECT_NE(dynamic_cast<LoadingScene*>(stage.getRunningScene().get()), nullptr);
    EXPECT_NE(Engine::CoreEngine::peekInstance(), nullptr);
    shell.applicationDidEnterBackground();
    EXPECT_FALSE(stage.isAnimating());
    shell.applicationWillEnterForeground();
    EXPECT_TRUE(stage.isAnimating());
    // These are globals. The checks above are all EXPECT, which carry on after a failure, so the
    // old values are put back either way.
    androidDensity = density;
    androidScreenWidth = width;
    androidScreenHeight = height;
}

} // namespace
} // namespace Velm::App
