// Step messages: the turn classifier, walking texts and icons, transit texts
// with floor names in two languages, the look-ahead that merges close rides,
// the wrong-way warning and the route step indicators.
#include <map>

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "EngineFixture.h"

namespace Velm::Testing {
namespace {

// A cell is 100 map units or ten metres wide, so in the padded drawings column c lies at x = (c +
// 1) * 100 and row r at y = (r + 1) * 100. In "A-----B" the B is in column 6 and so at x 700; ten
// units are one metre.
constexpr AsciiFloor::Options kTenMetreCells{100.0f, 0.01, 0.1, 30};

// The point one unit from the origin at this angle; 57.29578 is the number of degrees in a radian.
// unit(90) is about (0, 1).
CoreEngine::Point unit(float degrees) {
    const float r = degrees / 57.29578f;
    return CoreEngine::Point(std::cos(r), std::sin(r), 0.0f);
}

TEST(GetDirectionTest, ClassifiesTheTurnBetweenTwoHeadings) {
    // Headings a->b and b->c in degrees, and the code for the change between them.
    struct Case {
        float first, second;
        int expected;
    };
    // The pairs bracket the limits: a change of 19 degrees is still code 1 and 25 is code 2, while
    // 105 gives 2 and 115 gives 4. The result isn't symmetric, since 0 to 180 gives 4 but 180 to 0
    // gives 5, so both headings matter and not just their difference.
    const Case cases[] = {
        {0, 0, 1},   {0, 19, 1},  {0, 25, 2},  {0, 90, 2},    {0, 105, 2},   {0, 115, 4},
        {0, 180, 4}, {0, 190, 2}, {0, 210, 3}, {-80, 220, 5}, {-80, 265, 1}, {0, -19, 1},
        {0, -65, 5}, {0, -75, 3}, {0, -90, 3}, {180, 0, 5},   {200, -60, 2}, {200, -30, 4},
    };
    for (const Case& c : cases) {
        // With b at the origin, a is put one step behind it, against the first heading, and the
        // third point one step ahead along the second. The two legs then have just the headings of
        // the case.
        const CoreEngine::Point b(0, 0, 0);
        const CoreEngine::Point fromDir = unit(c.first);
        const CoreEngine::Point a(-fromDir.x, -fromDir.y, 0);
        const CoreEngine::Point to = unit(c.second);
        EXPECT_EQ(CoreEngine::getDirection(a, b, to), c.expected) << c.first << " -> " << c.second;
    }
}

// The tests read the latest text, icon, speech and transit report from events, so listening is
// switched on right after the base set-up.
class StepMessageTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        listen(true);
    }
};

// H, A, B, C and G lie on one line, with D and E below B. Going east to G or west to H is straight
// on; y grows downwards, so east then down at B is a right turn, and up from E then west is a left
// turn.
TEST_F(StepMessageTest, WalkingTextsAndIconsFollowTheNextTurn) {
    AsciiFloor floor(pad("H--A-----B--C--G\n"
                         "         |\n"
                         "         D\n"
                         "         |\n"
                         "         E\n"),
                     1, kTenMetreCells);
    VenueDoc doc(floor);
    doc.pois = {poiJson(1, 1, 1600, 100, {id('G')}), poiJson(2, 1, 1000, 500, {id('E')}),
                poiJson(3, 1, 100, 100, {id('H')})};
    load(doc);

    struct Case {
        float x, y;
        int poi;
        const char* text;
        const char* icon;
    };
    const Case cases[] = {
        {450, 100, 1, "en:KESTRAMAP_NAV_STEP_MSG_STRAIGHT", "nav_icon_straight@2x"},
        {450, 100, 2, "en:KESTRAMAP_NAV_STEP_MSG_TURN_RIGHT", "icon_nav_right@2x"},
        {1550, 100, 3, "en:KESTRAMAP_NAV_STEP_MSG_STRAIGHT", "nav_icon_straight@2x"},
        {1000, 450, 3, "en:KESTRAMAP_NAV_STEP_MSG_TURN_LEFT", "icon_nav_left@2x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.poi) + " from " + std::to_string(c.x));
        // Drops the route of the previous case and leaves its map mode, so that each case
        // navigates anew on the one loaded venue.
        engine->clearSearchResult();
        engine->setMapMode(CoreEngine::MAP_MODE_FREE);
        navigateTo(c.x, c.y, 1, c.poi);
        EXPECT_EQ(events.lastText, c.text);
        EXPECT_EQ(events.lastIcon, c.icon);
        // Adding 3 skips the "en:" prefix, which leaves the bare key to be compared in the speech
        // language.
        EXPECT_EQ(events.lastSpoken, std::string("zh-hk:") + (c.text + 3));
        // The report for a route without a transit: type 1 in front and -1 where a floor or stage
        // is missing.
        EXPECT_EQ(events.lastTransit, (std::vector<int>{1, 0, -1, -1, 1, -1, -1}));
        EXPECT_EQ(engine->transitType, 1) << "an all-walking route has no transit";
    }
}

// The warning needs two fixes in a row facing back. The first comes with navigateTo, the second is
// the fix at 145, and a single fix facing forward then brings the normal text back.
TEST_F(StepMessageTest, WalkingAgainstTheRouteWarnsAndLeavesTheIconAlone) {
    AsciiFloor floor(pad("A-----B--C\n"), 1, kTenMetreCells);
    VenueDoc doc(floor);
    doc.pois = {poiJson(1, 1, 1000, 100, {id('C')})};
    load(doc);
    facingBackwards = true;
    navigateTo(150, 100, 1, 1);
    EXPECT_NE(events.lastText, "en:KESTRAMAP_ERROR_WRONG_DIRECTION") << "one fix facing back is not yet a turn-back";
    fix(145, 100);
    EXPECT_EQ(events.lastText, "en:KESTRAMAP_ERROR_WRONG_DIRECTION");
    // The warning comes with an empty icon, not with an arrow of its own.
    EXPECT_EQ(events.lastIcon, "");
    facingBackwards = false;
    fix(200, 100);
    EXPECT_EQ(events.lastText, "en:KESTRAMAP_NAV_STEP_MSG_STRAIGHT");
}

// The offsets bracket the limit on both sides: 100 degrees off is still accepted and 120 is not.
TEST_F(StepMessageTest, TheWrongWayIsMoreThan110DegreesOffToEitherSide) {
    AsciiFloor floor(pad("A-----B--C\n"), 1, kTenMetreCells);
    VenueDoc doc(floor);
    doc.pois = {poiJson(1, 1, 1000, 100, {id('C')})};
    load(doc);
    navigateTo(150, 100, 1, 1);
    const struct {
        float offset;
        bool wrong;
    } cases[] = {{0, false},    {80, false}, {-80, false}, {100, false},
                 {-100, false}, {120, true}, {-120, true}, {180, true}};
    for (const auto& c : cases) {
        // Adding 360 before the remainder keeps the heading from going negative: 90 with an offset
        // of -120 gives 330.
        engine->setBearingReader([this, &c] { return std::fmod(headingAlongRoute() + c.offset + 360.0f, 360.0f); });
        // Two fixes in a row: the warning waits for the second.
        fix(200, 100);
        fix(200, 100);
        EXPECT_EQ(events.lastText == "en:KESTRAMAP_ERROR_WRONG_DIRECTION", c.wrong) << "heading off by " << c.offset;
    }
}

// A private engine without a bearing reader compares with its own compass, not
// with the process-wide calibration (which follows the process engine).
TEST_F(StepMessageTest, WithoutABearingReaderTheEngineReadsItsOwnCompass) {
    AsciiFloor floor(pad("A-----B--C\n"), 1, kTenMetreCells);
    VenueDoc doc(floor);
    doc.pois = {poiJson(1, 1, 1000, 100, {id('C')})};
    load(doc);
    navigateTo(150, 100, 1, 1);
    // An empty reader takes away the one used while navigating, so from here on the heading must
    // come from onCompassUpdate.
    engine->setBearingReader({});
    for (const auto& [offset, wrong] : {std::pair{0.0f, false}, {180.0f, true}, {0.0f, false}}) {
        const float heading = std::fmod(headingAlongRoute() + offset, 360.0f);
        // The map's own direction is taken off, since the engine's heading is relative to the map
        // and the compass reading is not. For a heading of 90 on a map turned by 30, the compass
        // is given 60.
        engine->onCompassUpdate(heading - static_cast<float>(engine->getDataStore().mapDirection));
        fix(200, 100);
        fix(200, 100);
        EXPECT_EQ(events.lastText == "en:KESTRAMAP_ERROR_WRONG_DIRECTION", wrong) << "compass off by " << offset;
    }
}

TEST_F(StepMessageTest, ACornerJustAheadIsNoWrongWay) {
    // Half a metre before B the simplified walk ahead drops B and runs
    // straight to C; the user still faces B, along the route.
    AsciiFloor floor(pad("A-----B\n"
                         "      |\n"
                         "D-----C\n"),
                     1, kTenMetreCells);
    VenueDoc doc(floor);
    doc.pois = {poiJson(1, 1, 100, 300, {id('D')})};
    load(doc);
    navigateTo(150, 100, 1, 1);
    // From 30 m down to half a metre before B, which stands at x 700. The fixture's reader keeps
    // the user facing along the route all the way.
    for (float x : {400.0f, 600.0f, 680.0f, 695.0f}) {
        fix(x, 100);
        EXPECT_NE(events.lastText, "en:KESTRAMAP_ERROR_WRONG_DIRECTION") << "at x " << x;
    }
}

// Facing west is 180 degrees off the leg to B but only 90 off the leg to C. A comparison with the
// point round the corner alone would stay below the limit and miss the turn-back.
TEST_F(StepMessageTest, TurningBackJustBeforeACornerIsTheWrongWay) {
    // East along A-B, then south at B. A metre before B the point a few
    // metres ahead lies round the corner, nearly south of the user.
    AsciiFloor floor(pad("A-----B\n"
                         "      |\n"
                         "      C\n"),
                     1, kTenMetreCells);
    VenueDoc doc(floor);
    doc.pois = {poiJson(1, 1, 700, 300, {id('C')})};
    load(doc);
    // The heading of a user facing along (dx, dy) in map units: bearing(ahead -> user) + heading = 360.
    const auto facing = [](float dx, float dy) {
        // Bearings count from negative y, so y growing downwards makes south 180. For east,
        // atan2(-1, 0) is -90, taken as 270, and 360 - 270 gives 90. For north back is 0, and the
        // outer fmod turns 360 into 0.
        const float back = std::atan2(-dx, -dy) * 57.29578f;
        return std::fmod(360.0f - (back < 0 ? back + 360.0f : back), 360.0f);
    };
    // The positions run from 10 m to 0.1 m before B. Facing along either leg is accepted there,
    // and so is south-west at 699: its heading of about 207 is only 27 off the leg to C.
    const struct {
        float x;
        const char* faces;
        float dx, dy;
        bool wrong;
    } cases[] = {
        {600, "west", -1, 0, true},       {690, "west", -1, 0, true},        {695, "west", -1, 0, true},
        {699, "west", -1, 0, true},       {695, "east", 1, 0, false},        {695, "south", 0, 1, false},
        {695, "south-east", 1, 1, false}, {699, "south-west", -1, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.faces) + " at x " + std::to_string(c.x));
        engine->clearSearchResult();
        engine->setMapMode(CoreEngine::MAP_MODE_FREE);
        // Clears the heading left by the previous case, so that it can't count as a first backward
        // fix while the new navigation starts.
        engine->setBearingReader({});
        navigateTo(150, 100, 1, 1);
        const float heading = facing(c.dx, c.dy);
        // The heading is captured by value because the variable ends with this round of the loop
        // while the engine keeps the reader.
        engine->setBearingReader([heading] { return heading; });
        fix(c.x, 100);
        fix(c.x, 100);
        EXPECT_EQ(events.lastText == "en:KESTRAMAP_ERROR_WRONG_DIRECTION", c.wrong) << events.lastText;
    }
}

TEST_F(StepMessageTest, ComingRoundAHairpinAFewMetresEarlyIsNoWrongWay) {
    // A-B east, 10 m across to C, C-D back west, then on to E. A fix a metre before B that
    // lands (as position noise may) just past C moves the route start round
    // the bend while the user still faces east.
    AsciiFloor floor(pad("A-----B\n"
                         "D-----C\n"
                         "|\n"
                         "E\n"),
                     1, kTenMetreCells);
    // The drawing has no line between the two rows at this end, so the link that makes the bend is
    // added by hand, as a walkway.
    floor.connect('B', 'C', 1, 8.0, true);
    VenueDoc doc(floor);
    // Positions are read back from the built nodes and looked up by id, so the fixes below follow
    // the geometry the venue really has.
    std::map<int, Data::Node> at;
    for (const Data::Node& n : floor.nodes()) at[n.getId()] = n;
    const Data::Node &a = at[id('A')], &b = at[id('B')], &c = at[id('C')], &e = at[id('E')];
    doc.pois = {poiJson(1, 1, e.getX(), e.getY(), {id('E')})};
    load(doc);
    // Facing from A towards B, as headingAlongRoute reads a walk: bearing(ahead -> user) + heading = 360.
    const float back = std::atan2(a.getX() - b.getX(), a.getY() - b.getY()) * 57.29578f;
    // The same formula as for facing in the corner test: back points from B to A, and the heading
    // is what completes it to 360.
    const float east = 360.0f - (back < 0 ? back + 360.0f : back);
    engine->setBearingReader([east] { return east; });
    navigateTo(a.getX() + 50.0f, a.getY(), 1, 1);
    fix(b.getX() - 10.0f, b.getY());
    EXPECT_NE(events.lastText, "en:KESTRAMAP_ERROR_WRONG_DIRECTION");
    // Two metres past C on the way back west, while the reader still says east.
    fix(c.getX() - 20.0f, c.getY());
    ASSERT_LT(engine->getCurrentLocationVertex()->x, c.getX()) << "the route start came round the bend";
    EXPECT_NE(events.lastText, "en:KESTRAMAP_ERROR_WRONG_DIRECTION") << "just round the bend";
    // Still facing east well past the bend is the wrong way.
    for (float x = c.getX() - 40.0f; x >= c.getX() - 140.0f; x -= 20.0f) fix(x, c.getY());
    // Six fixes, from 4 to 14 m past C, leave the bend behind, so the tolerance for turning round
    // it no longer applies.
    EXPECT_EQ(events.lastText, "en:KESTRAMAP_ERROR_WRONG_DIRECTION");
}

// Floor 1 A-B, an escalator up from B to C, floor 2 C-D; the upper floor's name varies.
class EscalatorMessageTest : public StepMessageTest {
protected:
    // B and C share a column, so the escalator joins two points at x 700 and the walk goes on east
    // to D at 1300. Only the upper floor's name changes between calls.
    void loadWithUpperFloor(const std::string& name) {
        AsciiFloor floor(pad("A-----B\n"), 1, kTenMetreCells);
        floor.addFloor(pad("      C-----D\n"), 2);
        floor.connect('B', 'C', 2, 20.0);
        VenueDoc doc(floor);
        doc.maps = {{1, "L1"}, {2, name}};
        doc.pois = {poiJson(1, 2, 1300, 100, {id('D')})};
        load(doc);
    }
};

TEST_F(EscalatorMessageTest, NamesTheTargetFloorOnScreenAndInSpeech) {
    struct Case {
        const char* floorName;
        const char* spokenFloor;
    };
    // "L6" is two characters beginning with L, so its number is spoken through the floor template.
    // "G" and "L10" don't fit that pattern and are spoken unchanged.
    const Case cases[] = {
        {"L6", "zh-hk:KESTRAMAP_NAV_TARGET_FLOOR_NAME_TTS 6"},
        {"G", "G"},
        {"L10", "L10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.floorName);
        loadWithUpperFloor(c.floorName);
        engine->clearSearchResult();
        engine->setMapMode(CoreEngine::MAP_MODE_FREE);
        navigateTo(150, 100, 1, 1);
        EXPECT_EQ(events.lastText, "en:KESTRAMAP_NAV_STEP_MSG_STRAIGHT") << "50 m from the escalator";

        // Twenty metres before B: near enough to announce the escalator, but still too far for the
        // transit report.
        fix(500, 100);
        EXPECT_EQ(events.lastText, std::string("en:KESTRAMAP_NAV_STEP_ESCALATOR_UP_TO ") + c.floorName);
        EXPECT_EQ(events.lastIcon, "icon_escalator_up@2x");
        EXPECT_EQ(events.lastSpoken, std::string("zh-hk:KESTRAMAP_NAV_STEP_ESCALATOR_UP_TO ") + c.spokenFloor);
        EXPECT_EQ(events.lastTransit[0], 1) << "not yet within the masking distance";

        fix(650, 100);
        // Five metres before B the ride begins: type 2, from map 1 to map 2. The engine now counts
        // the user as in transit although the fix is still on floor 1.
        EXPECT_EQ(events.lastTransit, (std::vector<int>{2, 1, 2, 0, 1, 0, 0}));
        EXPECT_TRUE(engine->isTransiting);
    }
}

TEST_F(StepMessageTest, ASecondRideCloseAfterTheFirstIsAnnouncedAsOne) {
    // Escalator B->C up to floor 2, a corridor, escalator D->E up to floor 3.
    struct Case {
        const char* corridor;
        const char* expectedFloor;
        int mapId;
    };
    // The corridor's length decides: "C--D" is 30 m and the two rides are announced as one to L3,
    // while "C----D" is 50 m and only the first ride, to L2, is named.
    const Case cases[] = {{"C--D", "L3", 3}, {"C----D", "L2", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corridor);
        AsciiFloor floor(pad("A-----B\n"), 1, kTenMetreCells);
        floor.addFloor(pad(std::string("      ") + c.corridor + "\n"), 2);
        // The column of D, where the drawing of floor 3 must begin so that E lies right above it.
        // For "C--D" this is 6 + 4 - 1 = 9, which puts F at (9 + 7) * 100 = 1600.
        const int dColumn = 6 + static_cast<int>(std::string(c.corridor).size()) - 1;
        floor.addFloor(pad(std::string(dColumn, ' ') + "E-----F\n"), 3);
        floor.connect('B', 'C', 2, 20.0).connect('D', 'E', 2, 20.0);
        VenueDoc doc(floor);
        doc.pois = {poiJson(1, 3, (dColumn + 7) * 100.0f, 100, {id('F')})};
        load(doc);
        engine->clearSearchResult();
        engine->setMapMode(CoreEngine::MAP_MODE_FREE);
        // Five metres before the first escalator, so the very first message is already about the
        // ride.
        navigateTo(650, 100, 1, 1);
        EXPECT_EQ(events.lastText, std::string("en:KESTRAMAP_NAV_STEP_ESCALATOR_UP_TO ") + c.expectedFloor);
        EXPECT_EQ(engine->transitMapId, c.mapId);
    }
}

TEST_F(StepMessageTest, ArrivedStateGivesTheFixedTextAndNoTransit) {
    AsciiFloor floor(pad("A-----B\n"), 1, kTenMetreCells);
    VenueDoc doc(floor);
    doc.pois = {poiJson(1, 1, 700, 100, {id('B')})};
    load(doc);
    navigateTo(150, 100, 1, 1);
    // B is at 700, so ten metres remain, and this is enough for the arrived state, number 2.
    fix(600, 100);
    EXPECT_EQ(engine->getCurrentNavitaionStep(), 2);
    EXPECT_EQ(events.lastText, "en:KESTRAMAP_NAV_ARRIVED_DEST");
    EXPECT_EQ(events.lastIcon, "icon_nav_des_white@2x");
    EXPECT_EQ(events.lastSpoken, "zh-hk:KESTRAMAP_NAV_ARRIVED_DEST");
    EXPECT_EQ(events.lastTransit, (std::vector<int>{1, 0, -1, -1, 1, -1, -1}));
}

TEST_F(StepMessageTest, CheckpointsSpeakTheirWarning) {
    struct Case {
        int type;
        const char* key;
        const char* warning;
        const char* icon;
    };
    // Codes 9 and 15 have different step texts but share one warning, and security shows the
    // immigration icon. A new checkpoint needs its own row with all four values.
    const Case cases[] = {
        {13, "KESTRAMAP_NAV_STEP_SECURITY_CHECK", "KESTRAMAP_NAV_BLOCKER_MSG_SECURITY_WARNING",
         "nav_icon_immigration@2x"},
        {14, "KESTRAMAP_NAV_STEP_CUSTOM_CHECK", "KESTRAMAP_NAV_BLOCKER_MSG_CUSTOM_WARNING", "nav_icon_customs@2x"},
        {9, "KESTRAMAP_NAV_STEP_IMMIGRATION_CHECK", "KESTRAMAP_NAV_BLOCKER_MSG_IMMIGRATION_CHECK_NO_PHONE",
         "nav_icon_immigration@2x"},
        {15, "KESTRAMAP_NAV_STEP_ARR_IMMIGRATION_CHECK", "KESTRAMAP_NAV_BLOCKER_MSG_IMMIGRATION_CHECK_NO_PHONE",
         "nav_icon_immigration@2x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        AsciiFloor floor(pad("A-----B--C-----D\n"), 1, kTenMetreCells);
        // Only the stretch from B to C becomes the checkpoint; the walkways on both sides keep
        // their type. The start at 450 is 25 m before B, near enough for the announcement.
        floor.setType('B', 'C', c.type);
        VenueDoc doc(floor);
        doc.pois = {poiJson(1, 1, 1600, 100, {id('D')})};
        load(doc);
        engine->clearSearchResult();
        engine->setMapMode(CoreEngine::MAP_MODE_FREE);
        navigateTo(450, 100, 1, 1);
        EXPECT_EQ(events.lastText, std::string("en:") + c.key);
        EXPECT_EQ(events.lastIcon, c.icon);
        // Step and warning are joined in one utterance, each with its own speech-language prefix.
        EXPECT_EQ(events.lastSpoken, std::string("zh-hk:") + c.key + ",\n zh-hk:" + c.warning);
    }
}

TEST_F(StepMessageTest, IndicatorsMarkFloorChangesOncePerLiftRide) {
    // Walk, lift up two floors in two legs, walk.
    AsciiFloor floor(pad("A-----B\n"), 1, kTenMetreCells);
    floor.addFloor(pad("      C\n"), 2);
    floor.addFloor(pad("      E-----F\n"), 3);
    // Two legs of type 6 with nothing between them. They must come out as one indicator that leads
    // from map 1 straight to map 3, without one for the stop at C.
    floor.connect('B', 'C', 6, 10.0).connect('C', 'E', 6, 10.0);
    VenueDoc doc(floor);
    doc.pois = {poiJson(1, 3, 1300, 100, {id('F')})};
    load(doc);
    navigateTo(150, 100, 1, 1);

    const auto steps = engine->getRouteStepIndictors();
    // Start, lift and destination. The size is asserted first because the lines below index into
    // the list.
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].mapId, 1);
    EXPECT_EQ(steps[0].name, "L1");
    EXPECT_EQ(steps[1].pathType, 6);
    EXPECT_EQ(steps[1].mapId, 1);
    EXPECT_EQ(steps[1].nextMapId, 3) << "the map after the second lift leg";
    EXPECT_EQ(steps[1].position.x, 700.0f);
    EXPECT_EQ(steps[2].mapId, 3);
    // Nothing follows the destination, so its next map is its own map.
    EXPECT_EQ(steps[2].nextMapId, 3);
    EXPECT_EQ(steps[2].name, "L3");
}

TEST_F(StepMessageTest, PeopleMoverBoardingAndAlightingGetTheirOwnIndicators) {
    AsciiFloor floor(pad("A--B-----C--D\n"), 1, kTenMetreCells);
    floor.setType('B', 'C', 10);
    VenueDoc doc(floor);
    doc.pois = {poiJson(1, 1, 1300, 100, {id('D')})};
    load(doc);
    navigateTo(150, 100, 1, 1);
    const auto steps = engine->getRouteStepIndictors();
    // Start, boarding, alighting and destination. The ride stays on one floor, so both people
    // mover indicators have -1 as their next map.
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[1].pathType, 10);
    EXPECT_EQ(steps[1].nextMapId, -1);
    EXPECT_EQ(steps[1].position.x, 400.0f);
    EXPECT_EQ(steps[2].pathType, 1);
    EXPECT_EQ(steps[2].nextMapId, -1);
    // The stop itself is C at x 1000; the indicator is placed at D, one vertex further on.
    EXPECT_EQ(steps[2].position.x, 1300.0f) << "alighting stands at the vertex after the stop";
}

// Spoken text is built only for a text-to-speech bridge, on a people mover as on any step.
TEST_F(StepMessageTest, APeopleMoverBuildsSpokenTextOnlyForASpeechBridge) {
    AsciiFloor floor(pad("A--B-----C--D\n"), 1, kTenMetreCells);
    floor.setType('B', 'C', 10);
    VenueDoc doc(floor);
    doc.pois = {poiJson(1, 1, 1300, 100, {id('D')})};
    doc.areas = {areaJson(5, "Concourse", 0, 0, 1400, 200)};
    load(doc);
    for (const bool withSpeech : {true, false}) {
        SCOPED_TRACE(withSpeech ? "with a bridge" : "without a bridge");
        // The bridge is the only thing that differs between the rounds; a null pointer takes it
        // away.
        engine->setTTSManagerBridge(withSpeech ? &events : nullptr);
        engine->clearSearchResult();
        engine->setMapMode(CoreEngine::MAP_MODE_FREE);
        navigateTo(420, 100, 1, 1); // at the boarding point
        // The marker text shows whether spoken was written at all: an empty initial value could
        // not be told from a message that cleared it.
        std::string text, subText, icon, spoken = "untouched";
        float a = 0, b = 0;
        engine->getPathMessage(1, &text, &subText, &icon, &a, &b, &spoken);
        EXPECT_EQ(text, "en:KESTRAMAP_NAV_TAKING_APM");
        EXPECT_EQ(icon, "nav_icon_apm@2x");
        // With a bridge the spoken text equals the displayed one, "en:" prefix included; without
        // one the output must be left alone.
        EXPECT_EQ(spoken, withSpeech ? text : std::string("untouched"));
    }
}

} // namespace
} // namespace Velm::Testing
