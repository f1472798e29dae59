// The AR scene's frame step over a private engine walking a small venue, on
// the hand clock, with the desktop host's motion sensor as the phone.
#include <gtest/gtest.h>

#include <cmath>

#include "ARFixture.h"
#include "ar/AugmentedRealitySceneV2.h"
#include "ARSceneFixture.h"
#include "positioning/BearingCalculator.h"
#include "util/MeasurementHelper.h"

namespace Velm::AR {
namespace {

class ARSceneTest : public Testing::ARSceneFixture {};

TEST_F(ARSceneTest, BeforeCalibrationOnlyTheAlertAndTheSquareShowAndTheMapDirectionTurnsTheCamera) {
    loadCorner(30.0);
    open(110);
    EXPECT_EQ(MapView::MapController::getInstance()->getARScene(), scene);
    frame(110, 115); // the junction 25 degrees to the left of the camera, were it calibrated
    EXPECT_TRUE(scene->isCalibrating());
    EXPECT_TRUE(scene->calibrationAlert->isVisible());
    EXPECT_TRUE(scene->walkHereSquare->isVisible());
    for (auto* node : {scene->checkpointSign.get(), scene->destinationSign.get(), scene->junctionMarker.get(),
                       scene->leftClue.get(), scene->rightClue.get()}) {
        EXPECT_FALSE(node->isVisible());
    }
    EXPECT_FALSE(scene->flightDetailsBox->isVisible());
    // Turned by the map direction alone: yaw 115 reads 145 on the map.
    EXPECT_NEAR(scene->getCameraBearing(), 145.0f, 1e-3f);
    ASSERT_EQ(stage.mapEvents.updates.size(), 1u);
    EXPECT_EQ(stage.mapEvents.updates[0].first, 1);
    // The alert sits under the top edge while there is no flight card.
    EXPECT_FLOAT_EQ(scene->calibrationAlert->getPositionY(),
                    Testing::ARStage::kWinHeight - scene->calibrationAlert->getContentSize().height - 24);
}

TEST_F(ARSceneTest, CalibratedTheJunctionSignShowsAheadAndCluesFromTwentyFiveDegrees) {
    loadCorner();
    open(110);
    calibrate(10.0f); // the map heading is the yaw plus the calibrated offset
    // The junction lies at bearing 90: x = cam - 90 = yaw - 80.
    struct Case {
        float yaw;
        bool left, right;
    } cases[] = {
        {80, false, false},     {104, false, false},   {105.01f, true, false}, {170, true, false},
        {55.99f, false, false}, {54.99f, false, true}, {300, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yaw);
        frame(110, c.yaw);
        EXPECT_NEAR(scene->getCameraBearing(), Util::MeasurementHelper::roundDegree(c.yaw + 10.0f), 1e-3f);
        EXPECT_FALSE(scene->calibrationAlert->isVisible());
        EXPECT_FALSE(scene->walkHereSquare->isVisible());
        EXPECT_EQ(scene->displayState, 2);
        EXPECT_EQ(scene->checkpointNameLabel->getString(), "Junction ahead");
        EXPECT_EQ(scene->checkpointDistanceLabel->getString(), "30m");
        EXPECT_EQ(scene->leftClue->isVisible(), c.left);
        EXPECT_EQ(scene->rightClue->isVisible(), c.right);
        // Further than 15 m: no turn marker yet.
        EXPECT_FALSE(scene->junctionMarker->isVisible());
        EXPECT_NEAR(stage.mapEvents.updates.back().second,
                    Util::MeasurementHelper::roundDegree(90.0f - (c.yaw + 10.0f)), 1e-3f);
    }
    // Straight ahead the sign is centred on the junction.
    frame(110, 80);
    EXPECT_TRUE(scene->checkpointSign->isVisible());
    EXPECT_NEAR(scene->checkpointAnchor->getPositionX(), 410.0f, 1e-3f);
}

TEST_F(ARSceneTest, CameraDirectionIsLoggedOnlyWhenItChanges) {
    loadCorner();
    open(110);
    calibrate(0.0f);
    for (float yaw : {90.0f, 95.0f, 130.0f, 140.0f, 90.0f, 50.0f, 40.0f, 45.0f}) frame(110, yaw);
    const std::vector<std::string> events = directions();
    EXPECT_EQ(events, (std::vector<std::string>{"right 100", "forward 100", "left 100"}));
    EXPECT_EQ(stage.mapEvents.updates.size(), 8u); // the host hears the direction every frame
}

TEST_F(ARSceneTest, TheTurnMarkerShowsWithinFifteenMetresAndTheCornerIsLoggedOncePerApproach) {
    loadTwoTurns();
    open(259.9f);
    calibrate(0.0f);
    frame(259.9f, 90); // 15.01 m before the right turn at B
    EXPECT_TRUE(scene->junctionVisible);
    EXPECT_FALSE(scene->junctionMarker->isVisible());
    EXPECT_TRUE(corners().empty());

    frame(260, 90); // 15 m
    ASSERT_TRUE(scene->junctionMarker->isVisible());
    EXPECT_EQ(scene->junctionLabel->getString(), "Right");
    EXPECT_TRUE(endsWith(scene->junctionIcon->getTexture()->getKey(), "icon_turn_right@2x.png"));
    // 20 m ahead along the line of sight: the middle of the screen.
    EXPECT_NEAR(scene->junctionMarker->getPositionX(), Testing::ARStage::kWinWidth / 2, 1.0f);
    EXPECT_EQ(corners(), std::vector<std::string>{"right 100"});

    frame(300, 90);
    frame(400, 90);
    EXPECT_EQ(corners().size(), 1u);
    // Facing away, the marker is hidden although in range.
    frame(400, 270);
    EXPECT_FALSE(scene->junctionMarker->isVisible());

    // Round the corner: the next turn, a left at C, is 25 m off; then 15 m.
    frameAt(410, 60, 180);
    EXPECT_FALSE(scene->junctionMarker->isVisible());
    EXPECT_FALSE(scene->cornerLogged);
    frameAt(410, 160, 180);
    ASSERT_TRUE(scene->junctionMarker->isVisible());
    EXPECT_EQ(scene->junctionLabel->getString(), "Left");
    EXPECT_EQ(corners(), (std::vector<std::string>{"right 100", "left 100"}));
}

TEST_F(ARSceneTest, ATransitThirtyMetresAwayShowsTheJunctionTextAndCloserItsOwn) {
    loadLift();
    open(110);
    calibrate(0.0f);
    frame(110, 90); // 30 m from the lift
    EXPECT_EQ(scene->checkpointType, -1);
    EXPECT_EQ(scene->checkpointNameLabel->getString(), "Junction ahead");
    EXPECT_TRUE(endsWith(scene->checkpointSignIcon->getTexture()->getKey(), "icon_location@2x.png"));
    EXPECT_EQ(scene->checkpointDistanceLabel->getString(), "30m");

    frame(111, 90); // 29.9 m
    EXPECT_EQ(scene->checkpointType, 6);
    EXPECT_EQ(scene->checkpointNameLabel->getString(), "Lift ahead");
    EXPECT_TRUE(endsWith(scene->checkpointSignIcon->getTexture()->getKey(), "ar_icon_lift@2x.png"));
    EXPECT_TRUE(endsWith(scene->leftCluePathIcon->getTexture()->getKey(), "ar_icon_lift@2x.png"));
    EXPECT_FALSE(scene->leftClueLocationIcon->isVisible());
    EXPECT_TRUE(scene->checkpointSign->isVisible());
}

TEST_F(ARSceneTest, TheDestinationSignTakesOverWithinFortyMetres) {
    loadStraight();
    open(10);
    calibrate(0.0f);
    frame(10, 90);
    EXPECT_GT(engine->getNavigationDistanceRemaining(), 40.0f);
    EXPECT_EQ(scene->displayState, 2);
    EXPECT_FALSE(scene->destinationSign->isVisible());

    // Walk on until the engine counts 40 m or less to go.
    float x = 10;
    while (engine->getNavigationDistanceRemaining() > 40.0f && x < 500) frame(x += 5, 90);
    ASSERT_LE(engine->getNavigationDistanceRemaining(), 40.0f);
    frame(x, 90);
    EXPECT_EQ(scene->displayState, 3);
    EXPECT_TRUE(scene->destinationSign->isVisible());
    EXPECT_FALSE(scene->checkpointSign->isVisible());
    EXPECT_TRUE(scene->leftClueDestinationIcon != nullptr);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.0fm", engine->getNavigationDistanceRemaining());
    EXPECT_EQ(scene->destinationDistanceLabel->getString(), expected);
    EXPECT_EQ(scene->destinationNameLabel->getString(), "POI 100");
}

TEST_F(ARSceneTest, TheFlightCardShowsOnceTheHostGivesAFlight) {
    loadCorner();
    open(110);
    scene->updateUserFlightDetails("QV418", "QV418", "62", "20:44", "FC");
    frame(110, 90);
    EXPECT_TRUE(scene->flightDetailsBox->isVisible());
    EXPECT_EQ(scene->flightDetailsBox->statusLabel->getString(), "Final call");
    EXPECT_EQ(scene->flightDetailsBox->gateLabel->getString(), "Gate 62");
    EXPECT_FLOAT_EQ(scene->calibrationAlert->getPositionY(), Testing::ARStage::kWinHeight - 152);
}

TEST_F(ARSceneTest, SignLabelsBreakIntoTwoLinesInTheMediumFont) {
    loadCorner();
    open(110);
    auto one = scene->truncateLabel("Gate 62", 1000, true);
    EXPECT_EQ(one->getString(), "Gate 62");
    EXPECT_EQ(one->getSystemFontName(), "HelveticaNeue-Medium");
    auto two = scene->truncateLabel("Departures hall east wing and the long lounge beyond it", 120, false);
    EXPECT_EQ(two->getSystemFontName(), "HelveticaNeue-Bold");
    EXPECT_EQ(two->getStringNumLines(), 2);
    EXPECT_EQ(two->getString().substr(two->getString().size() - 3), "...");
}

TEST_F(ARSceneTest, WithoutARouteTheFrameRunsAndShowsNoSign) {
    loadCorner();
    fix(110, 10);
    scene = AugmentedRealitySceneV2::create(engine.get(), bearing.get());
    ASSERT_NE(scene, nullptr);
    Platform::Stage::getInstance().runWithScene(scene);
    calibrate(0.0f);
    stage.holdPhone(90);
    Platform::Stage::getInstance().step(1.0f / 30);
    EXPECT_FALSE(scene->checkpointSign->isVisible());
    EXPECT_FALSE(scene->junctionMarker->isVisible());
    EXPECT_EQ(stage.mapEvents.updates.size(), 1u);
}

TEST_F(ARSceneTest, MissingSignImagesGiveABoundedSign) {
    loadCorner();
    auto& files = Platform::FileUtils::getInstance();
    const auto paths = files.getSearchPaths();
    files.setSearchPaths({});
    open(110);
    calibrate(0.0f);
    frame(110, 90);
    files.setSearchPaths(paths);
    EXPECT_EQ(scene->checkpointSegments.size(), 3u);
}

} // namespace
} // namespace Velm::AR
