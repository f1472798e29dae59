// The AR view's decisions without a stage: junction search, transit sign,
// turn marker placement, clue sides, two-line sign texts and the projection.
#include <gtest/gtest.h>

#include <cmath>

#include "ARFixture.h"
#include "ScriptedRoute.h"
#include "ar/ARGuidance.h"
#include "platform/Camera.h"

namespace Velm::AR {
namespace {

using Platform::Vec2;
using Testing::ScriptedRoute;

// Checks the AR guidance functions as plain calculations: a route, a position or a pair of angles
// goes in, and a point, side, text or image name comes out. Cases sit on both sides of each limit,
// so they also record which limits are inclusive. Routes are scripted as points that each carry
// the kind and length of the leg leaving them. Only the projection test needs a stage.
constexpr float kMapHeight = 1000.0f;
// Expected points go through the same conversion as the code under test; the first test pins that
// conversion down with literal numbers.
WorldPoint world(float x, float y) { return resolveWorldPosition(x, y, kMapHeight, 1.0f); }

TEST(ARGuidanceTest, WorldPositionsFlipTheMapAndScale) {
    EXPECT_EQ(resolveWorldPosition(10, 100, 1000, 1.0f), Vec2(10, 900));
    // The flip comes before the scale: (1000 - 100) * 2 = 1800.
    EXPECT_EQ(resolveWorldPosition(10, 100, 1000, 2.0f), Vec2(20, 1800));
    // An unknown map has height 0.
    EXPECT_EQ(resolveWorldPosition(10, 100, 0, 1.0f), Vec2(10, -100));
}

TEST(ARGuidanceTest, JunctionIsTheFirstTurnAndTheFollowingTurnIsKept) {
    // East 40, south 30 (a right turn), then east 20 (a left turn).
    ScriptedRoute r;
    r.to(100, 100, 1, 40).to(500, 100, 1, 30).to(500, 400, 1, 20).to(700, 400);
    const JunctionSearch j = findJunction(r.build(), kMapHeight, 1.0f);
    EXPECT_TRUE(j.shown);
    // 3 stands for a right turn and 2, below, for a left one.
    EXPECT_EQ(j.junctionDirection, 3);
    EXPECT_EQ(j.junctionPoint, world(500, 100));
    ASSERT_TRUE(j.afterJunctionPoint);
    // The second turn is at the very next point, so the point after the junction and the following
    // turn coincide here.
    EXPECT_EQ(*j.afterJunctionPoint, world(500, 400));
    EXPECT_EQ(j.followingDirection, 2);
    EXPECT_EQ(j.followingPoint, world(500, 400));
}

TEST(ARGuidanceTest, ATurnWithTenOrLessToWalkAfterItIsNotShown) {
    const std::pair<std::vector<double>, bool> cases[] = {
        {{10.0}, false}, {{6.0, 4.0}, false}, {{6.0, 4.5}, true}, {{30.0}, true}};
    for (const auto& [after, shown] : cases) {
        SCOPED_TRACE(after.size() == 1 ? after[0] : after[0] + after[1]);
        ScriptedRoute r;
        r.to(100, 100, 1, 40);
        float y = 100;
        for (double leg : after) {
            // Points are drawn 150 apart whatever the leg length, so the result can only come from
            // the lengths given.
            r.to(500, y, 1, leg);
            y += 150;
        }
        r.to(500, y);
        EXPECT_EQ(findJunction(r.build(), kMapHeight, 1.0f).shown, shown);
    }
}

TEST(ARGuidanceTest, StraightShortAndNonWalkingRoutesHaveNoJunctionAndNeverIndexPastTheEnd) {
    ScriptedRoute straight;
    straight.to(100, 100, 1, 10).to(200, 100, 1, 10).to(300, 100);
    JunctionSearch j = findJunction(straight.build(), kMapHeight, 1.0f);
    EXPECT_FALSE(j.shown);
    ASSERT_TRUE(j.afterJunctionPoint);
    EXPECT_EQ(*j.afterJunctionPoint, world(300, 100)); // simplified to its two ends: p[1]

    // With a single point there is no second one to return, so the point itself is given.
    ScriptedRoute one;
    one.to(100, 100);
    j = findJunction(one.build(), kMapHeight, 1.0f);
    EXPECT_FALSE(j.shown);
    ASSERT_TRUE(j.afterJunctionPoint);
    EXPECT_EQ(*j.afterJunctionPoint, world(100, 100));

    // An empty route has no point to give, so the optional stays empty.
    ScriptedRoute none;
    EXPECT_FALSE(findJunction(none.build(), kMapHeight, 1.0f).afterJunctionPoint);

    ScriptedRoute lift; // starts in a lift: no walking stretch at all
    lift.to(100, 100, 6, 5).to(100, 100);
    j = findJunction(lift.build(), kMapHeight, 1.0f);
    EXPECT_FALSE(j.shown);
    EXPECT_FALSE(j.afterJunctionPoint);

    // The transit search has to accept routes with no leg at all and report nothing found.
    EXPECT_FALSE(findTransitCheckpoint(none.build(), Vec2(0, 0), kMapHeight, 1.0f, 10.0).found);
    EXPECT_FALSE(findTransitCheckpoint(one.build(), Vec2(0, 0), kMapHeight, 1.0f, 10.0).found);
}

// The distance is a straight line to the start of the lift at (400, 101), divided by 10 units per
// metre. From x 100 that is just over 30, so the type becomes -1 and the junction text is used;
// from x 101 it is 29.9 and the lift is named. The checkpoint counts as found in both cases.
TEST(ARGuidanceTest, ATransitThirtyMetresOrMoreAwayShowsTheJunctionText) {
    struct Case {
        float userX;
        float metres;
        int type;
        const char* key;
    } cases[] = {
        {100, 30.0f, -1, "KESTRA_JUNCTION_MESSAGE"},
        {101, 29.9f, 6, "KESTRAMAP_NAV_TAKING_LIFT"},
        {390, 1.0f, 6, "KESTRAMAP_NAV_TAKING_LIFT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metres);
        // Walk to (400, 100), a venue kind without a sign (16) is passed over, then the lift.
        ScriptedRoute r;
        r.to(100, 100, 1, 30).to(400, 100, 16, 1).to(400, 101, 6, 5).to(400, 101);
        const TransitCheckpoint t = findTransitCheckpoint(r.build(), world(c.userX, 100), kMapHeight, 1.0f, 10.0);
        ASSERT_TRUE(t.found);
        EXPECT_EQ(t.anchor, world(400, 101));
        // The lift is one unit off the walking line, so from x 390 the distance is sqrt(100 + 1) /
        // 10, about 1.005; the tolerance covers that.
        EXPECT_NEAR(t.distance, c.metres, 0.01f);
        EXPECT_EQ(t.type, c.type);
        EXPECT_EQ(t.textKey, c.key);
    }
    ScriptedRoute walk;
    walk.to(100, 100, 1, 30).to(400, 100);
    EXPECT_FALSE(findTransitCheckpoint(walk.build(), world(100, 100), kMapHeight, 1.0f, 10.0).found);
}

TEST(ARGuidanceTest, DestinationCountsAsNearAtFortyMetresInclusive) {
    EXPECT_TRUE(isNearDestination(40.0f));
    EXPECT_TRUE(isNearDestination(0.0f));
    EXPECT_FALSE(isNearDestination(40.01f));
}

// At 10 units per metre the junction at 150 is exactly 15 metres away, which still counts. The
// marker goes 200 units along the same line and so ends 5 metres beyond the turn. At 150.1 the
// limit is passed and there is no marker.
TEST(ARGuidanceTest, TurnMarkerGoesTwentyMetresTowardsAJunctionWithinFifteen) {
    const double mapScale = 10.0; // map units per metre
    auto at15 = junctionMarkerPoint(Vec2(0, 0), Vec2(150, 0), Vec2(150, -300), mapScale);
    ASSERT_TRUE(at15);
    EXPECT_NEAR(at15->x, 200.0f, 1e-3f);
    EXPECT_NEAR(at15->y, 0.0f, 1e-3f);
    EXPECT_FALSE(junctionMarkerPoint(Vec2(0, 0), Vec2(150.1f, 0), Vec2(150.1f, -300), mapScale));

    // Standing on the junction: along the walk after the turn, never NaN.
    auto on = junctionMarkerPoint(Vec2(100, 100), Vec2(100, 100), Vec2(100, 400), mapScale);
    ASSERT_TRUE(on);
    EXPECT_TRUE(std::isfinite(on->x) && std::isfinite(on->y));
    // User and junction coincide, so the direction comes from the next point: 100 + 200 = 300.
    EXPECT_NEAR(on->y, 300.0f, 1e-3f);
    // With all three points equal there is no direction to take, so no marker is given.
    EXPECT_FALSE(junctionMarkerPoint(Vec2(100, 100), Vec2(100, 100), Vec2(100, 100), mapScale));
}

// The side depends on camera minus target bearing, brought into 0 to 360. 10 against 350 gives 20,
// too little for a clue; 10 against 300 gives 70, so left; 300 against 10 gives 290, so right.
// Both ends, 25 and 335, still show a clue, and 180 itself goes to the right.
TEST(ARGuidanceTest, CluesFromTwentyFiveToThreeThirtyFiveDegrees) {
    struct Case {
        float cam, tb;
        ClueSide side;
    } cases[] = {
        {0, 0, ClueSide::None},    {24.9f, 0, ClueSide::None}, {25, 0, ClueSide::Left},     {179.9f, 0, ClueSide::Left},
        {180, 0, ClueSide::Right}, {335, 0, ClueSide::Right},  {335.1f, 0, ClueSide::None}, {10, 350, ClueSide::None},
        {10, 300, ClueSide::Left}, {300, 10, ClueSide::Right},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cam) + " vs " + std::to_string(c.tb));
        EXPECT_EQ(clueFor(c.cam, c.tb), c.side);
    }
}

// The junction counts as behind from 110 to 290 with both ends included, while a target at exactly
// 120 is not yet behind. The pair 10 and 190 checks that a negative difference wraps round to 180.
TEST(ARGuidanceTest, BehindTestsAndTheCameraDirectionStates) {
    EXPECT_TRUE(isJunctionBehind(110, 0));
    EXPECT_TRUE(isJunctionBehind(290, 0));
    EXPECT_FALSE(isJunctionBehind(109.9f, 0));
    EXPECT_FALSE(isJunctionBehind(290.1f, 0));
    EXPECT_FALSE(isTargetBehind(120, 0));
    EXPECT_TRUE(isTargetBehind(120.5f, 0));
    EXPECT_TRUE(isTargetBehind(10, 190));

    // These numbers are not the turn directions of findJunction: here 2 is right and 3 is left,
    // the other way round.
    EXPECT_EQ(cameraDirectionState(false, false), 1);
    EXPECT_EQ(cameraDirectionState(true, false), 2);
    EXPECT_EQ(cameraDirectionState(false, true), 3);
    EXPECT_STREQ(cameraDirectionText(1), "forward");
    EXPECT_STREQ(cameraDirectionText(2), "right");
    EXPECT_STREQ(cameraDirectionText(3), "left");
}

TEST(ARGuidanceTest, SignTextsBreakIntoTwoLines) {
    // Ten points a character.
    auto measure = [](const std::string& s) { return 10.0f * static_cast<float>(s.size()); };
    // A first word wider than the limit still gets the first line to itself, and "ahead" at
    // exactly 50 fits the second. In the long text "Departure hall" would need 140, so the line
    // breaks after "Departure"; "hall east" takes 90, "wing" would exceed 100, and the rest
    // becomes dots. When not even one word fits the second line, only the dots remain.
    const std::tuple<const char*, float, const char*> cases[] = {
        {"Gate 62", 100, "Gate 62"},
        {"Supercalifragilistic ahead", 50, "Supercalifragilistic\nahead"},
        {"Go Extraordinarily far", 50, "Go\n..."},
        {"Departure hall east wing gate lounge", 100, "Departure\nhall east..."},
        {"Departure hall", 100, "Departure\nhall"},
        {"", 100, ""},
    };
    for (const auto& [text, width, lines] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(twoLineText(text, width, measure), lines);
    }
}

// The count is the width divided by the piece width, rounded up, plus 3: 100 / 20 gives 5 + 3, and
// 101 / 20 gives 6 + 3. A zero piece width, infinity or NaN has no usable quotient, and converting
// one to int is undefined, so these fall back to 3.
TEST(ARGuidanceTest, SignPieceCountStaysBoundedWithoutItsImage) {
    EXPECT_EQ(signCentrePieceCount(100, 20), 8);
    EXPECT_EQ(signCentrePieceCount(101, 20), 9);
    EXPECT_EQ(signCentrePieceCount(0, 20), 3);
    EXPECT_EQ(signCentrePieceCount(100, 0), 3);
    EXPECT_EQ(signCentrePieceCount(INFINITY, 20), 3);
    EXPECT_EQ(signCentrePieceCount(NAN, 20), 3);
}

// Kinds without a sign of their own get the location image and an empty key. That includes -1,
// which findTransitCheckpoint returns for a transit 30 metres or more away. Kinds 13 and 15 share
// an image but not a text.
TEST(ARGuidanceTest, PathTypeImagesAndTexts) {
    const std::tuple<int, const char*, const char*> cases[] = {
        {2, "ar_icon_escalators@2x.png", "KESTRAMAP_NAV_TAKING_ESCALATOR"},
        {5, "icon_stair_blue@2x.png", "KESTRAMAP_NAV_TAKING_STAIR"},
        {7, "ar_icon_lift@2x.png", "KESTRAMAP_NAV_TAKING_LIFT"},
        {9, "ar_icon_departures@2x.png", "KESTRAMAP_NAV_STEP_IMMIGRATION_CHECK"},
        {10, "ar_icon_apm@2x.png", "KESTRAMAP_NAV_TAKING_APM"},
        {11, "ar_icon_shuttle@2x.png", "KESTRAMAP_NAV_TAKING_SHUTTLE_BUS"},
        {13, "ar_icon_immi@2x.png", "KESTRAMAP_NAV_STEP_SECURITY_CHECK"},
        {14, "ar_icon_customs@2x.png", "KESTRAMAP_NAV_STEP_CUSTOM_CHECK"},
        {15, "ar_icon_immi@2x.png", "KESTRAMAP_NAV_STEP_ARR_IMMIGRATION_CHECK"},
        {1, "icon_location@2x.png", ""},
        {-1, "icon_location@2x.png", ""},
        {16, "icon_location@2x.png", ""},
    };
    for (const auto& [type, image, key] : cases) {
        SCOPED_TRACE(type);
        EXPECT_EQ(pathTypeImageName(type), image);
        EXPECT_EQ(transitTextKey(type), key);
    }
}

TEST(ARGuidanceTest, ProjectionPutsAPointAheadAtTheCentreAndFlipsOnRequest) {
    // The window size decides where the centre is: 360 x 640 puts it at (180, 320). There is no
    // fixture here, so the stage is taken down by hand at the end, and the checks in between are
    // EXPECT so that this line is reached.
    Testing::ARStage stage;
    stage.setUp();
    auto camera = Platform::Camera::createPerspective(60, 360.0f / 640.0f, 1, 100000);
    camera->setPosition3D(Platform::Vec3(0, 0, 16));
    camera->setRotationQuat(Platform::quatFromEulerDegrees(Platform::Vec3(90, 0, 0))); // looking along +y
    EXPECT_EQ(projectToScreen(*camera, Platform::Vec3(0, 100, 16), false), Vec2(180, 320));
    // Below the eye: lower on the screen, so larger y in the window and smaller when flipped.
    const Vec2 down = projectToScreen(*camera, Platform::Vec3(0, 100, 14), false);
    const Vec2 flipped = projectToScreen(*camera, Platform::Vec3(0, 100, 14), true);
    EXPECT_GT(down.y, 320);
    // Exact equality holds because the projected value is a whole number, as the next check
    // confirms.
    EXPECT_EQ(flipped.y, 640 - down.y);
    EXPECT_EQ(down.y, std::round(down.y));
    stage.tearDown();
}

} // namespace
} // namespace Velm::AR
