// The flight card: its status and time tables, its texts and the wrap of a
// status that does not fit beside a long gate.
#include <gtest/gtest.h>

#include "ARFixture.h"
#include "ar/ARFlightDetailsBox.h"

namespace Velm::AR {
namespace {

using Platform::Color4B;

// Draws the flight card through its public calls and reads the result back from its labels: text,
// colour, position and wrap box. The card keeps state between draws, and several tests draw one
// card repeatedly to see what carries over and what is reset. The stage is set up first because
// the card takes its width from the window.
class ARFlightDetailsBoxTest : public ::testing::Test {
protected:
    void SetUp() override { stage.setUp(); }
    void TearDown() override { stage.tearDown(); }

    // Background and labels come before the first drawContent; tests that draw start from here.
    std::shared_ptr<ARFlightDetailsBox> card() {
        auto box = ARFlightDetailsBox::create();
        box->drawBackground();
        box->initLabel();
        return box;
    }
    // Joins the five separate labels, so a digit that lands in the wrong one shows up as a wrong
    // time.
    static std::string digits(const ARFlightDetailsBox& box) {
        return box.hourTensLabel->getString() + box.hourUnitsLabel->getString() + box.colonLabel->getString() +
               box.minuteTensLabel->getString() + box.minuteUnitsLabel->getString();
    }
    Testing::ARStage stage;
};

// One card goes through all rows, so their order is part of the test: "bs" expects the red left by
// "FC", and "XX" the amber left by "BN". Moving a row changes what the unknown codes after it
// should show.
TEST_F(ARFlightDetailsBoxTest, StatusCodesAreComparedExactlyAndUnknownOnesKeepTheColour) {
    auto box = card();
    struct Case {
        const char* code;
        const char* text;
        Color4B colour;
    } cases[] = {
        {"BS", "Boarding soon", Color4B(255, 195, 0, 255)},
        {"FC", "Final call", Color4B(255, 0, 0, 255)},
        // Unknown codes, lower case included, show "-" in the colour the last known one left.
        {"bs", "-", Color4B(255, 0, 0, 255)},
        {"", "-", Color4B(255, 0, 0, 255)},
        {"BN", "Boarding now", Color4B(253, 189, 53, 255)},
        {"XX", "-", Color4B(253, 189, 53, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        box->drawContent("QV418", "62", c.code, "20:44");
        EXPECT_EQ(box->statusLabel->getString(), c.text);
        const Color4B got = box->statusLabel->getTextColor();
        EXPECT_EQ(std::tie(got.r, got.g, got.b, got.a), std::tie(c.colour.r, c.colour.g, c.colour.b, c.colour.a));
    }
}

// Each side of the first colon gives its first and last character, and a lone digit counts as the
// units. "123:456" keeps 1 and 3, then 4 and 6, hence 13:46. "1:2:3" splits into "1" and "2:3",
// hence 01:23. With no colon, as in "1230", both sides read as 00.
TEST_F(ARFlightDetailsBoxTest, TimeDigitsSplitAtTheFirstColonWithMissingDigitsReadAsZero) {
    auto box = card();
    const std::pair<const char*, const char*> cases[] = {
        {"20:44", "20:44"}, {"7:05", "07:05"}, {"", "00:00"},      {"1230", "00:00"},
        {":5", "00:05"},    {"12:", "12:00"},  {"1:2:3", "01:23"}, {"123:456", "13:46"},
    };
    for (const auto& [time, shown] : cases) {
        SCOPED_TRACE(time);
        box->drawContent("QV418", "62", "BS", time);
        EXPECT_EQ(digits(*box), shown);
    }
}

TEST_F(ARFlightDetailsBoxTest, FlightAndGateTextsAndTheStatusBesideTheGate) {
    auto box = card();
    box->drawContent("QV418", "62", "BS", "20:44");
    EXPECT_EQ(box->flightInfoLabel->getString(), "Flight - QV418");
    EXPECT_EQ(box->gateLabel->getString(), "Gate 62");
    EXPECT_FLOAT_EQ(box->gateLabel->getPositionX(), 155.0f);
    // The gate starts at 155, so 167 plus its width leaves a gap of 12 before the status.
    EXPECT_FLOAT_EQ(box->statusLabel->getPositionX(), box->gateLabel->getContentSize().width + 167.0f);
    // Width 0 means no fixed box: the status runs on one line.
    EXPECT_EQ(box->statusLabel->getDimensions().width, 0.0f);
    EXPECT_EQ(box->getContentSize().width, Testing::ARStage::kWinWidth);
    EXPECT_EQ(box->getContentSize().height, 61.0f);
}

TEST_F(ARFlightDetailsBoxTest, AStatusWithoutRoomBesideALongGateWrapsInAFixedBox) {
    auto box = card();
    box->drawContent("QV418", "62 (satellite concourse, far end, take the train)", "BN", "20:44");
    const float gateWidth = box->gateLabel->getContentSize().width;
    // Confirms that the gate text really is too long, or the checks below would be about the wrong
    // case. The status is measured after drawing, so its width here is the one it has once
    // wrapped.
    ASSERT_FALSE(ARFlightDetailsBox::statusFitsBesideGate(gateWidth, box->statusLabel->getContentSize().width,
                                                          box->getContentSize().width));
    EXPECT_EQ(box->statusLabel->getDimensions().width, 80.0f);
    EXPECT_EQ(box->statusLabel->getDimensions().height, 40.0f);
    EXPECT_FLOAT_EQ(box->statusLabel->getPositionX(), gateWidth + 167.0f);
    // The box size alone does not prove a wrap; the text has to take more than one line in it.
    EXPECT_GT(box->statusLabel->getStringNumLines(), 1);
}

TEST_F(ARFlightDetailsBoxTest, AShortGateAfterALongOneUnwrapsTheStatus) {
    auto box = card();
    box->drawContent("QV418", "62 (satellite concourse, far end, take the train)", "BS", "20:44");
    // The second draw proves something only if the first one did wrap. The fixed box must then be
    // cleared, or the short gate would keep a wrapped status.
    ASSERT_EQ(box->statusLabel->getDimensions().width, 80.0f);
    box->drawContent("QV418", "62", "BS", "20:44");
    EXPECT_EQ(box->statusLabel->getDimensions().width, 0.0f);
    EXPECT_EQ(box->statusLabel->getStringNumLines(), 1);
}

TEST_F(ARFlightDetailsBoxTest, TheFitTestCountsTheWholeDetailCell) {
    // The cell runs from 143 to width - 20: 197 on a 360 window.
    EXPECT_TRUE(ARFlightDetailsBox::statusFitsBesideGate(100, 97, 360));
    // 100 + 97 fills the 197 exactly and still fits; half a point more does not.
    EXPECT_FALSE(ARFlightDetailsBox::statusFitsBesideGate(100, 97.5f, 360));
}

} // namespace
} // namespace Velm::AR
