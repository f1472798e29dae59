/*
 * Checks the angle, coordinate and distance helpers against values worked out by hand. The angle
 * tests need no setup. Conversions and distances depend on the stage's content scale and the data
 * manager's map scale, both held in singletons, so those tests run on a fixture that sets known
 * scales and puts the old ones back.
 */
#include <gtest/gtest.h>

#include "data/DataManager.h"
#include "platform/Stage.h"
#include "util/MeasurementHelper.h"

using Velm::Platform::Vec2;
using Velm::Util::MeasurementHelper;

namespace {

// Sets 2 pixels per point and 20 pixels per metre for one test. The old values are saved before
// being overwritten, since the singletons outlive the test and later tests would see the change.
class ScaledDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        savedScale = Velm::Platform::Stage::getInstance().getContentScaleFactor();
        savedMapScale = Velm::DataManager::getInstance()->mapScale;
        Velm::Platform::Stage::getInstance().setContentScaleFactor(2.0f);
        Velm::DataManager::getInstance()->mapScale = 20.0;
    }
    void TearDown() override {
        Velm::Platform::Stage::getInstance().setContentScaleFactor(savedScale);
        Velm::DataManager::getInstance()->mapScale = savedMapScale;
    }
    float savedScale = 1.0f;
    double savedMapScale = 0.0;
};

} // namespace

// At most one turn of 360 is added or taken away, so 800 gives 440 and -400 gives -40. An input of
// exactly 360 stays 360.
TEST(MeasurementHelperAngles, RoundDegreeCorrectsOnce) {
    const std::pair<float, float> cases[] = {{-10, 350}, {370, 10},   {360, 360}, {0, 0},
                                             {800, 440}, {-400, -40}, {180, 180}};
    for (const auto& [in, out] : cases) EXPECT_FLOAT_EQ(MeasurementHelper::roundDegree(in), out) << in;
}

// Angles grow clockwise from +y. From (5, 5) to (4, 6) the offset is (-1, 1), 45 degrees short of
// a full turn, hence 315.
TEST(MeasurementHelperAngles, BearingFromPlusYTowardsPlusX) {
    const struct {
        Vec2 a, b;
        float bearing;
    } cases[] = {
        {{0, 0}, {0, 1}, 0},    {{0, 0}, {1, 0}, 90}, {{0, 0}, {0, -1}, 180},
        {{0, 0}, {-1, 0}, 270}, {{5, 5}, {6, 6}, 45}, {{5, 5}, {4, 6}, 315},
    };
    for (const auto& c : cases) {
        const float got = MeasurementHelper::bearingBetweenPositions(c.a, c.b);
        EXPECT_NEAR(got, c.bearing, 1e-4) << c.b.x << "," << c.b.y;
        // The tolerance above would accept a value just below 0, so the half-open range is checked
        // separately.
        EXPECT_GE(got, 0.0f);
        EXPECT_LT(got, 360.0f);
    }
}

// 350 and 10 are 340 apart one way and 20 the other, so 20 is expected; 180 is the largest
// possible result. Inputs may lie outside 0 to 360, as -10 and 370 do.
TEST(MeasurementHelperAngles, DifferenceIsTheSmallerWayRound) {
    const struct {
        float a, b, difference;
    } cases[] = {{350, 10, 20}, {90, 270, 180}, {-10, 10, 20}, {10, 350, 20}, {0, 0, 0}, {370, 20, 10}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(MeasurementHelper::differenceBetweenTwoDegree(c.a, c.b), c.difference) << c.a << " " << c.b;
    }
}

TEST_F(ScaledDisplay, PointAndMapCoordinateConvertBothWays) {
    const Vec2 venue(300, 100);
    const Vec2 map = MeasurementHelper::convertPointToMapCoordinate(venue, 500);
    // At scale 2, x is 300 / 2 = 150 and y is 500 - 100 / 2 = 450.
    EXPECT_EQ(map, Vec2(150, 450)); // y flips against the floor height
    EXPECT_EQ(MeasurementHelper::convertMapCoordinateToPoint(map, 500), venue);
    // Halving these values and subtracting from 384 is exact in float, so the round trip can be
    // compared for equality.
    for (const Vec2 p : {Vec2(0, 0), Vec2(1023, 767), Vec2(12.5f, 3.25f)}) {
        EXPECT_EQ(
            MeasurementHelper::convertMapCoordinateToPoint(MeasurementHelper::convertPointToMapCoordinate(p, 384), 384),
            p);
    }
}

TEST_F(ScaledDisplay, DistanceInMetresUsesContentScaleAndMapScale) {
    // 10 points at 2 pixels per point are 20 venue pixels: 1 metre at 20 pixels per metre.
    EXPECT_FLOAT_EQ(MeasurementHelper::distanceBetweenPositions(Vec2(0, 0), Vec2(6, 8)), 1.0f);
    EXPECT_FLOAT_EQ(MeasurementHelper::distanceBetweenPositions(Vec2(3, 3), Vec2(3, 3)), 0.0f);
    // 100 points are 200 pixels, or 10 metres; the sign of the offset does not matter.
    EXPECT_FLOAT_EQ(MeasurementHelper::distanceBetweenPositions(Vec2(100, 0), Vec2(0, 0)), 10.0f);
}
