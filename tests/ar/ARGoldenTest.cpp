// AR frames as a person sees them, over the grey stand-in for the camera
// picture: before calibration, the checkpoint sign, the turn marker, the
// destination sign, the two edge clues and the flight card's statuses.
#include <gtest/gtest.h>

#include "ARSceneFixture.h"
#include "ar/ARCameraStandIn.h"
#include "platform/Stage.h"
#include "support/GoldenImage.h"

namespace Velm::AR {
namespace {

// Compares whole rendered AR frames with stored images. Each test loads a small venue, opens the
// scene over the backdrop, usually calibrates, then feeds one position and phone heading per
// frame. Before most comparisons a fatal check makes sure that the expected element is visible, so
// a missing sign is reported as such and not as an image difference.
class ARGoldenTest : public Testing::ARSceneFixture {
protected:
    // The scene exists only after open(), so the backdrop is added second; -100 puts it beneath
    // the scene's own content.
    void openWithBackdrop(float x) {
        open(x);
        scene->addChild(createCameraStandIn(), -100);
    }
    ::testing::AssertionResult matches(const std::string& name) {
        return Testing::matchesGoldenIn("tests/ar/golden", Platform::Stage::getInstance().renderToImage(), name);
    }
};

TEST_F(ARGoldenTest, NotCalibrated) {
    loadCorner();
    openWithBackdrop(110);
    // No calibrate() here: that is the one thing that sets this frame apart from the checkpoint
    // one.
    frame(110, 90);
    EXPECT_TRUE(matches("ar_not_calibrated"));
}

TEST_F(ARGoldenTest, CheckpointSignAhead) {
    loadCorner();
    openWithBackdrop(110);
    calibrate();
    frame(110, 90);
    ASSERT_TRUE(scene->checkpointSign->isVisible());
    EXPECT_TRUE(matches("ar_checkpoint_sign"));
}

TEST_F(ARGoldenTest, TurnMarkerAtFifteenMetres) {
    loadCorner();
    openWithBackdrop(260);
    calibrate();
    // The corner is at x 410, and (410 - 260) / 10 gives the 15 metres.
    frame(260, 93);
    ASSERT_TRUE(scene->junctionMarker->isVisible());
    EXPECT_TRUE(matches("ar_junction_marker"));
}

TEST_F(ARGoldenTest, DestinationSign) {
    loadStraight();
    openWithBackdrop(200);
    calibrate();
    // The destination is at x 510, so 31 metres away and inside the 40 that count as near.
    frame(200, 85);
    ASSERT_TRUE(scene->destinationSign->isVisible());
    EXPECT_TRUE(matches("ar_destination_sign"));
}

TEST_F(ARGoldenTest, EdgeCluesLeftAndRight) {
    loadCorner();
    openWithBackdrop(110);
    calibrate();
    // The route runs east, at 90. Heading 140 is 50 degrees past it, so the path lies to the left;
    // heading 40 below puts it to the right.
    frame(110, 140);
    ASSERT_TRUE(scene->leftClue->isVisible());
    EXPECT_TRUE(matches("ar_clue_left"));
    frame(110, 40);
    ASSERT_TRUE(scene->rightClue->isVisible());
    EXPECT_TRUE(matches("ar_clue_right"));
}

TEST_F(ARGoldenTest, FlightCardInItsThreeStatuses) {
    loadCorner();
    openWithBackdrop(110);
    calibrate();
    const std::pair<const char*, const char*> statuses[] = {
        {"BS", "ar_flight_boarding_soon"}, {"BN", "ar_flight_boarding_now"}, {"FC", "ar_flight_final_call"}};
    for (const auto& [code, golden] : statuses) {
        SCOPED_TRACE(code);
        // The details go in before the frame that draws them; the same scene serves all three
        // codes.
        scene->updateUserFlightDetails("QV418", "QV418", "62", "7:05", code);
        frame(110, 90);
        ASSERT_TRUE(scene->flightDetailsBox->isVisible());
        EXPECT_TRUE(matches(golden));
    }
}

} // namespace
} // namespace Velm::AR
