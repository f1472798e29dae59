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
        // A 60 m corridor, one cell a metre, from POI 100 at A to POI 101 at B.
        AsciiFloor::Options o;
        o.cellSize = 10.0f;
        o.metresPerUnit = 0.1;
        o.secondsPerUnit = 0.1 / 1.3;
        Testing::VenueDoc doc(AsciiFloor(Testing::pad("A" + std::string(59, '-') + "B"), 1, o));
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

} // namespace
} // namespace Velm::Viewer
