/*
 * Drives the map camera with simulated touches and frame steps, then checks the coordinate that
 * comes out. Touches are classified first as pan, zoom or zoom with rotation; the gesture then
 * changes a coordinate of pivot, scale and rotation, and frame steps carry on glides, animations
 * and the pull of the boundary. Many tests read the floor point under a finger before a gesture
 * and expect it there afterwards, which checks pivot, scale and rotation together. Touch positions
 * have y pointing down, whereas the camera's screen positions have y pointing up. The last tests
 * follow the camera out to the marker layer and to analytics.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "MapViewFixture.h"
#include "RecordingMapScene.h"
#include "host/HostServices.h"
#include "host/desktop/DesktopHost.h"
#include "mapview/GestureNode.h"
#include "mapview/MapController.h"
#include "support/LogCapture.h"

namespace Velm::MapView {
namespace {

using Platform::Rect;
using Platform::Size;
using Platform::TouchPhase;
using Platform::Vec2;

// The default tolerance of a hundredth of a point absorbs float rounding; callers pass a wider one
// where node transforms, rotation or animation add more.
void expectNear(const Vec2& a, const Vec2& b, float tol = 1e-2f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

// Every test starts with a running scene and a 2000 x 3000 floor centred on the 400 x 800 screen,
// so the floor begins far beyond all four screen edges.
class GestureNodeTest : public Testing::MapViewFixture {
protected:
    const Size floor{2000, 3000};

    void SetUp() override {
        MapViewFixture::SetUp();
        scene = runScene();
        gesture = GestureNode::createWithContentSize(floor);
        scene->addChild(gesture);
        // The floor's centre at the screen's centre.
        GestureNode::Coord c = gesture->getCoord();
        c.setCoordToScreenPosition(Vec2(1000, 1500), Vec2(200, 400), floor);
        // The two flags are animate and stop a running animation, so this places the camera at
        // once. The step that follows lets one frame pass before a test begins.
        gesture->setCoord(c, false, true);
        step(1.0f / 60);
    }

    // The floor point under a view point.
    Vec2 floorAt(float x, float y) const { return CameraMath::screenToFloor(gesture->getCoord(), world(x, y), floor); }

    std::shared_ptr<Platform::Scene> scene;
    std::shared_ptr<GestureNode> gesture;
};

TEST_F(GestureNodeTest, ASmallMoveIsNoPanAndTheFloorFollowsThePanningFinger) {
    const auto before = gesture->getCoord();
    down(1, 100, 100);
    // A move of one point each way is about 1.4 points long, below the three a pan needs. The
    // gesture stays in its began state, yet already counts as gesturing.
    move(1, 101, 101);
    EXPECT_EQ(gesture->getGestureState(), GestureNode::kStateBegan);
    EXPECT_EQ(gesture->getCoord(), before);
    EXPECT_TRUE(gesture->isGesturing());

    move(1, 150, 100);
    EXPECT_EQ(gesture->getGestureState(), GestureNode::kStatePan);
    // The point is read after the move that starts the pan, so the check below covers only the
    // moves that follow it.
    const Vec2 grabbed = floorAt(150, 100);
    move(1, 180, 130);
    move(1, 240, 170);
    expectNear(floorAt(240, 170), grabbed);
    step(1.0f / 60);
    // What the nodes draw agrees with the coordinate.
    auto floorNode = gesture->getContainerNode();
    // The container node's own origin stands for the centre of the floor, so it must be drawn
    // where the camera maths puts that centre.
    expectNear(floorNode->convertToWorldSpace(Vec2(0, 0)), CameraMath::mapCentreOnScreen(gesture->getCoord(), floor),
               0.05f);
    up(1, 240, 170);
    EXPECT_FALSE(gesture->isGesturing());
    EXPECT_EQ(gesture->getGestureState(), GestureNode::kStateNone);
    EXPECT_EQ(gesture->getActiveTouchCount(), 0u);
}

// A fling at 60 and at 30 frames per second: the glide decays by |1 - 6 dt| per
// frame, and a touch stops it at once.
TEST_F(GestureNodeTest, InertiaDecaysWithTheFrameTime) {
    for (const float fps : {60.0f, 30.0f}) {
        SCOPED_TRACE(testing::Message() << fps << " fps");
        const float dt = 1.0f / fps;
        // This gives 0.9 at 60 frames per second and 0.8 at 30.
        const float k = std::fabs(1.0f - 6.0f * dt);
        down(1, 200, 400);
        move(1, 210, 400); // classified as a pan
        move(1, 230, 400); // d = -20: velocity -10
        move(1, 250, 400); // velocity (-10 - 20) / 2 = -15
        up(1, 250, 400);
        // The velocity is a running average of the finger's steps with the sign reversed, so a
        // finger moving right leaves a negative x. It must survive lifting the finger, since the
        // glide starts from it.
        ASSERT_FLOAT_EQ(gesture->getPanVelocity().x, -15.0f);

        const float x0 = gesture->getCoord().pivotScreen.x;
        step(dt);
        EXPECT_NEAR(gesture->getPanVelocity().x, -15.0f * k, 1e-3f);
        // The velocity is reduced first and moves the map afterwards, so the first frame at 60 fps
        // travels 13.5 points and not 15. The pivot goes against the velocity's sign, which is the
        // way the finger went.
        EXPECT_NEAR(gesture->getCoord().pivotScreen.x - x0, 15.0f * k, 1e-3f);
        step(dt);
        EXPECT_NEAR(gesture->getCoord().pivotScreen.x - x0, 15.0f * (k + k * k), 1e-3f);
        steps(int(fps), dt);
        // Two single steps and then one second of frames have run, hence the exponent fps + 2.
        EXPECT_NEAR(gesture->getPanVelocity().x, -15.0f * std::pow(k, fps + 2), 1e-4f);

        // A new touch stops a glide in its tracks.
        down(1, 200, 400);
        move(1, 230, 400);
        move(1, 260, 400);
        up(1, 260, 400);
        // Guards the check that follows: without a glide in progress, a velocity of zero after the
        // touch would prove nothing.
        ASSERT_NE(gesture->getPanVelocity().x, 0.0f);
        down(2, 10, 10);
        EXPECT_EQ(gesture->getPanVelocity(), Vec2(0, 0));
        const auto held = gesture->getCoord();
        step(dt);
        EXPECT_EQ(gesture->getCoord().pivotScreen, held.pivotScreen);
        up(2, 10, 10);
        // Lets a few frames pass before the loop repeats with the other frame rate.
        steps(5, dt);
    }
}

TEST_F(GestureNodeTest, PinchZoomsAboutTheFingers) {
    touch(TouchPhase::Began, {{1, 100, 400}, {2, 300, 400}});
    const Vec2 middle = floorAt(200, 400);
    // Each finger short of 30 points: nothing changes.
    const auto before = gesture->getCoord();
    // Each finger has moved 25 points here. The event is ignored for the camera, but its finger
    // distance of 250 becomes the base for the next step.
    touch(TouchPhase::Moved, {{1, 75, 400}, {2, 325, 400}});
    EXPECT_EQ(gesture->getCoord(), before);
    EXPECT_EQ(gesture->getGestureState(), GestureNode::kStateBegan);

    touch(TouchPhase::Moved, {{1, 60, 400}, {2, 340, 400}});
    EXPECT_EQ(gesture->getGestureState(), GestureNode::kStateZoom);
    // The divisor is 250, the distance at the last ignored event, and not the 200 at which the
    // fingers landed. This keeps the map from jumping when the zoom starts.
    EXPECT_FLOAT_EQ(gesture->getCoord().scale, 280.0f / 250.0f);
    touch(TouchPhase::Moved, {{1, 40, 400}, {2, 360, 400}});
    // Steps multiply: 280/250 followed by 320/280 is 320/250, or 1.28.
    EXPECT_FLOAT_EQ(gesture->getCoord().scale, 320.0f / 250.0f);
    EXPECT_EQ(gesture->getCoord().rotation, 0.0f);
    expectNear(floorAt(200, 400), middle);
    touch(TouchPhase::Ended, {{1, 40, 400}, {2, 360, 400}});
}

Vec2 onCircle(Vec2 centre, float radius, float degreesCounterClockwiseOnScreen) {
    // View coordinates: y down, so a turn that looks counter-clockwise lowers y.
    const float a = degreesCounterClockwiseOnScreen * 3.14159265f / 180.0f;
    // For centre (200, 400) and radius 100, 180 degrees gives (100, 400) and 90 degrees gives
    // (200, 300), which is above the centre on screen.
    return Vec2(centre.x + radius * std::cos(a), centre.y - radius * std::sin(a));
}

// Both fingers must pass the 30-point threshold before the turn is looked at. At an unchanged
// spread of 200, a turn of 25 degrees moves each finger along a chord of 2 * 100 * sin(12.5°),
// about 43 points, so it qualifies without any pinch. The camera's rotation has the opposite sign
// to the turn passed to the helper.
TEST_F(GestureNodeTest, TwistRotatesOnlyPastTwoDegrees) {
    struct Case {
        float spreadTo; // finger distance after the move
        float turn; // degrees the finger vector turns
        int state;
        float rotation;
    };
    // Spreading from 200 to 280 points moves each finger 40 points.
    const Case cases[] = {
        {280, 0.0f, GestureNode::kStateZoom, 0.0f},
        {280, 1.5f, GestureNode::kStateZoom, 0.0f},
        {200, 25.0f, GestureNode::kStateZoom | GestureNode::kStateRotate, -25.0f},
        {200, -25.0f, GestureNode::kStateZoom | GestureNode::kStateRotate, 25.0f},
    };
    const Vec2 c(200, 400);
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "turn " << k.turn);
        // The camera keeps what a previous case did to it, such as the scale of 1.4 after
        // spreading from 200 to 280, so each case starts again from neutral values.
        GestureNode::Coord reset = gesture->getCoord();
        reset.rotation = 0.0f;
        reset.scale = 1.0f;
        gesture->setCoord(reset, false, true);
        const Vec2 a0 = onCircle(c, 100, 180), b0 = onCircle(c, 100, 0);
        touch(TouchPhase::Began, {{1, a0.x, a0.y}, {2, b0.x, b0.y}});
        const Vec2 underA = floorAt(a0.x, a0.y);
        const Vec2 a1 = onCircle(c, k.spreadTo / 2, 180 + k.turn), b1 = onCircle(c, k.spreadTo / 2, k.turn);
        touch(TouchPhase::Moved, {{1, a1.x, a1.y}, {2, b1.x, b1.y}});
        EXPECT_EQ(gesture->getGestureState(), k.state);
        EXPECT_NEAR(gesture->getCoord().rotation, k.rotation, 1e-3f);
        // A rotation holds the floor point under the first finger. The middle between the fingers
        // is not what is checked here.
        if (k.rotation != 0.0f) expectNear(floorAt(a1.x, a1.y), underA, 0.05f);
        touch(TouchPhase::Ended, {{1, a1.x, a1.y}, {2, b1.x, b1.y}});
        steps(30, 1.0f / 60);
    }
}

// A finger distance of zero is dangerous twice: as the new distance it would give a scale of 0,
// and as the previous one it would be divided by. The first is caught by the scale limit and the
// second by skipping that step.
TEST_F(GestureNodeTest, FingersMeetingOnOneSpotNeverBreakTheCamera) {
    touch(TouchPhase::Began, {{1, 100, 400}, {2, 300, 400}});
    touch(TouchPhase::Moved, {{1, 200, 400}, {2, 200, 400}}); // both on one spot: scale floors at the minimum
    touch(TouchPhase::Moved, {{1, 150, 400}, {2, 250, 400}}); // no previous distance to scale by: skipped
    touch(TouchPhase::Moved, {{1, 140, 400}, {2, 260, 400}});
    EXPECT_TRUE(gesture->getCoord().isFinite());
    // Only the last move scales: the distance goes from 100 to 120, starting from the minimum
    // reached when the fingers met.
    EXPECT_FLOAT_EQ(gesture->getCoord().scale, gesture->getMinScale() * 120.0f / 100.0f);
    touch(TouchPhase::Ended, {{1, 140, 400}, {2, 260, 400}});
    steps(10, 1.0f / 60);
    EXPECT_TRUE(gesture->getCoord().isFinite());
}

TEST_F(GestureNodeTest, DoubleTapZoomsInTwiceAboutTheTap) {
    tap(120, 300);
    EXPECT_TRUE(gesture->isTapPending());
    steps(30, 1.0f / 60);
    // Read just before the second tap, because this floor point has to be under the same screen
    // position again once the zoom has ended.
    const Vec2 tapped = floorAt(150, 340);
    tap(150, 340); // 50 points away, half a second later; the zoom centres on this tap
    EXPECT_FALSE(gesture->isTapPending());
    // Nine frames are 0.15 s, about half of the animation; the twelve after them bring the total
    // to 0.35 s, past its end.
    steps(9, 1.0f / 60);
    EXPECT_GT(gesture->getCoord().scale, 1.0f);
    EXPECT_LT(gesture->getCoord().scale, 2.0f) << "animated over 0.3 s";
    steps(12, 1.0f / 60);
    EXPECT_FLOAT_EQ(gesture->getCoord().scale, 2.0f);
    expectNear(floorAt(150, 340), tapped, 0.05f);
}

// A second tap counts only within 100 points and one second of the pending one. A tap that is too
// far away does not replace the pending tap, and 61 frames are just enough to let it expire.
TEST_F(GestureNodeTest, TapsTooFarApartOrTooLateDoNotZoom) {
    tap(100, 300);
    tap(100, 420); // 120 points away: ignored, the first stays pending
    EXPECT_TRUE(gesture->isTapPending());
    steps(61, 1.0f / 60); // over a second: dropped
    EXPECT_FALSE(gesture->isTapPending());
    tap(100, 300);
    steps(61, 1.0f / 60);
    // The previous tap has expired, so this one is a first tap again. The half second afterwards
    // would be long enough for a mistaken zoom to show.
    tap(100, 300);
    steps(30, 1.0f / 60);
    EXPECT_FLOAT_EQ(gesture->getCoord().scale, 1.0f);
}

// With the last flag false, a request made during an animation is dropped, not queued; with true,
// it replaces the running animation.
TEST_F(GestureNodeTest, AnimationsDoNotStackUnlessAskedToStop) {
    GestureNode::Coord a = gesture->getCoord();
    a.scale = 3.0f;
    GestureNode::Coord b = a;
    b.scale = 5.0f;
    gesture->setCoord(a, true, false);
    step(0.1f);
    gesture->setCoord(b, true, false); // ignored: one is running
    steps(20, 1.0f / 60);
    EXPECT_FLOAT_EQ(gesture->getCoord().scale, 3.0f);
    // The first animation has finished by now, so the same request that was ignored before is
    // accepted.
    gesture->setCoord(b, true, false);
    step(0.1f);
    gesture->setCoord(a, true, true); // stops the running one
    steps(20, 1.0f / 60);
    EXPECT_FLOAT_EQ(gesture->getCoord().scale, 3.0f);
}

// The limits hold for immediate and for animated changes alike: 9 ends at 4, and 0.1 ends at 0.5.
TEST_F(GestureNodeTest, ScaleLimitsApplyToEveryCoordinate) {
    gesture->setMinScale(0.5f);
    gesture->setMaxScale(4.0f);
    gesture->setScale(9.0f, false);
    EXPECT_EQ(gesture->getCoord().scale, 4.0f);
    gesture->setScale(0.1f, true);
    steps(20, 1.0f / 60);
    EXPECT_EQ(gesture->getCoord().scale, 0.5f);
}

TEST_F(GestureNodeTest, TheBoundaryPullsTheFloorBackUnlessDisabled) {
    // The left edge starts at 200 - 1000 = -800. The drag brings it to -470, and the glide left
    // over, 82.5 points per frame shrinking by 0.9, would add some 740 more and carry it well past
    // the limit of 40.
    down(1, 50, 400);
    move(1, 60, 400);
    move(1, 390, 400); // 330 points right
    move(1, 390, 790);
    up(1, 390, 790);
    steps(90, 1.0f / 60);
    const Vec2 bottomLeft = CameraMath::floorToScreen(gesture->getCoord(), Vec2(0, 0), floor);
    // The floor is 2000 x 3000 on a 400 x 800 screen: its left edge may come 10 % in.
    EXPECT_LE(bottomLeft.x, 40.0f + 1e-2f);

    gesture->setBoundaryEnabled(false);
    // With the boundary off, even a jump that takes the floor completely off the screen has to
    // stay.
    GestureNode::Coord far = gesture->getCoord();
    far.pivotScreen += Vec2(5000, 5000);
    gesture->setCoord(far, false, true);
    steps(10, 1.0f / 60);
    // What is left of the fling's glide moves it a hair; nothing pulls it back.
    expectNear(gesture->getCoord().pivotScreen, far.pivotScreen, 0.5f);
}

TEST_F(GestureNodeTest, FitBoundsCentresTheRectangleAndCapsTheOutlineScale) {
    gesture->setBoundaryEnabled(false);
    // Lowered so that the scale of 0.1 expected further down is not raised by the lower limit.
    gesture->setMinScale(0.1f);
    const Rect r(500, 1000, 200, 200); // scale 2 fills the 400-point width
    const Padding padding{20, 40, 20, 0};
    gesture->fitBounds(r, padding, false, false);
    // The side paddings use 40 of 400 points, a tenth; top and bottom use 40 of 800, a twentieth.
    // The larger share is taken off, so 2 becomes 1.8.
    EXPECT_FLOAT_EQ(gesture->getCoord().scale, 2.0f * (1.0f - 40.0f / 400.0f));
    EXPECT_EQ(gesture->getCoord().rotation, 0.0f);
    // The rectangle's centre lands in the middle of the area the padding leaves free: 360 points
    // wide from x = 20, and 760 high from the bottom edge.
    expectNear(CameraMath::floorToScreen(gesture->getCoord(), Vec2(600, 1100), floor), Vec2(20 + 180, 0 + 380));

    Testing::LogCapture log;
    // The last flag asks for the overview, which limits the scale to 0.3. The log tells whether
    // the cap was applied: true here, where 1.8 is cut, and false for the larger rectangle below.
    gesture->fitBounds(r, padding, false, true);
    EXPECT_FLOAT_EQ(gesture->getCoord().scale, 0.3f);
    EXPECT_TRUE(log.contains("needOverview forceOutLineMap true"));
    const Rect large(0, 0, 4000, 4000); // scale 0.1: under the cap, unchanged
    gesture->fitBounds(large, Padding(), false, true);
    EXPECT_FLOAT_EQ(gesture->getCoord().scale, 0.1f);
    EXPECT_TRUE(log.contains("needOverview forceOutLineMap false"));

    gesture->fitBounds(r, Padding(), true, false);
    steps(20, 1.0f / 60);
    EXPECT_FLOAT_EQ(gesture->getCoord().scale, 2.0f);
}

// Input that has no usable scale must leave the camera exactly as it was, whether animated or not.
// A NaN that reached the coordinate would spread to every later calculation.
TEST_F(GestureNodeTest, BoundsWithoutAreaAndNonFiniteCoordinatesAreRefused) {
    const auto before = gesture->getCoord();
    Testing::LogCapture log;
    for (const Rect& r :
         {Rect(10, 10, 0, 0), Rect(10, 10, 0, 100), Rect(500, 500, -100, -100), Rect(0, 0, std::nanf(""), 100)}) {
        gesture->fitBounds(r, Padding(), false, true);
        gesture->fitBounds(r, Padding(), true, false);
        steps(20, 1.0f / 60);
    }
    // A padding that leaves no room has no scale either.
    gesture->fitBounds(Rect(0, 0, 100, 100), Padding{200, 0, 200, 0}, false, false);
    GestureNode::Coord broken = before;
    broken.scale = std::nanf("");
    gesture->setCoord(broken, false, true);
    broken = before;
    broken.pivotScreen.x = INFINITY;
    gesture->setCoord(broken, true, true);
    steps(20, 1.0f / 60);
    EXPECT_EQ(gesture->getCoord(), before);
    EXPECT_TRUE(log.containsFragment("fitBounds ignored"));
    EXPECT_TRUE(log.containsFragment("setCoord ignored"));

    // The camera still works afterwards.
    gesture->setScale(2.0f, false);
    EXPECT_EQ(gesture->getCoord().scale, 2.0f);
}

// While the path overview is on, moves and new fingers have no effect, but lifted fingers are
// still removed. Otherwise finger 1 would remain in the list, and the next single touch would be
// taken for a two-finger gesture.
TEST_F(GestureNodeTest, PathOverviewIgnoresTouchesAndReleasesHeldOnes) {
    down(1, 100, 100);
    move(1, 150, 100);
    MapController::getInstance()->setEnablePathOverview(true);
    const auto before = gesture->getCoord();
    move(1, 250, 200);
    down(2, 300, 300);
    EXPECT_EQ(gesture->getCoord(), before);
    up(1, 250, 200);
    up(2, 300, 300);
    EXPECT_EQ(gesture->getActiveTouchCount(), 0u) << "a finger lifted during the overview is let go";
    MapController::getInstance()->setEnablePathOverview(false);

    down(1, 100, 100);
    move(1, 150, 100);
    move(1, 200, 100);
    EXPECT_EQ(gesture->getGestureState(), GestureNode::kStatePan);
    up(1, 200, 100);
    step(1.0f / 60);
    EXPECT_NE(gesture->getCoord().pivotScreen, before.pivotScreen);
}

TEST_F(GestureNodeTest, ASecondFingerDuringAPanStartsOver) {
    down(1, 100, 100);
    move(1, 150, 100);
    ASSERT_EQ(gesture->getGestureState(), GestureNode::kStatePan);
    down(2, 300, 300);
    EXPECT_EQ(gesture->getGestureState(), GestureNode::kStateBegan);
    // Finger 1 is still measured from where it first landed, (100, 100), and not from (150, 100),
    // where it was when finger 2 arrived. Its travel is therefore 0, and the 50 points of finger 2
    // alone do not start a zoom.
    touch(TouchPhase::Moved, {{1, 100, 100}, {2, 350, 300}}); // finger 1 back at its start: wait
    EXPECT_EQ(gesture->getGestureState(), GestureNode::kStateBegan);
    touch(TouchPhase::Ended, {{1, 100, 100}, {2, 350, 300}});
    EXPECT_EQ(gesture->getActiveTouchCount(), 0u);
}

// Keeps the last values passed to it, and turns the matrix into the screen position of the floor's
// origin so that it can be compared with the camera maths.
struct RecordingObserver : MapCameraObserver {
    int calls = 0;
    float scale = 0.0f, rotation = 0.0f;
    Platform::Vec2 floorOrigin;
    void updateMapScaleAndRotation(const Platform::Mat4& floorToWorld, float s, float r) override {
        ++calls;
        scale = s;
        rotation = r;
        const Platform::Vec4 o = floorToWorld * Platform::Vec4(0, 0, 0, 1);
        floorOrigin = Platform::Vec2(o.x, o.y);
    }
};

TEST_F(GestureNodeTest, TheMarkerLayerHearsOfEveryCameraChange) {
    auto layer = std::make_shared<RecordingObserver>();
    auto floorNode = Platform::Node::create();
    floorNode->setAnchorPoint(Vec2(0.5f, 0.5f));
    floorNode->setContentSize(floor);
    gesture->getContainerNode()->addChild(floorNode);
    // Neither of these two setters notifies the layer, as the count of exactly 1 after setCoord
    // shows.
    gesture->setClusteringLayer(layer);
    gesture->setCurrentFloorNode(floorNode);

    GestureNode::Coord c = gesture->getCoord();
    c.scale = 2.0f;
    c.rotation = 15.0f;
    gesture->setCoord(c, false, true);
    EXPECT_EQ(layer->calls, 1);
    EXPECT_EQ(layer->scale, 2.0f);
    EXPECT_EQ(layer->rotation, 15.0f);
    expectNear(layer->floorOrigin, CameraMath::floorToScreen(gesture->getCoord(), Vec2(0, 0), floor), 0.05f);
    // A frame reports once more even though the coordinate was not changed in between.
    step(1.0f / 60);
    EXPECT_EQ(layer->calls, 2);

    std::weak_ptr<RecordingObserver> watch = layer;
    layer.reset();
    EXPECT_TRUE(watch.expired()) << "the gesture node does not keep the layer alive";
    // The layer is gone by now; this frame must cope with an observer that has expired.
    step(1.0f / 60);
}

// The gesture reaches analytics through the host: what the desktop host records.
TEST_F(GestureNodeTest, EveryTouchSequenceIsReportedAsMainGesture) {
    auto host = std::make_shared<Host::DesktopHost>();
    // The host is shared by the whole program, so the previous one is kept and put back at the end
    // of the test.
    auto previous = Host::setHostServices(host);
    auto map = std::make_shared<Testing::RecordingMapScene>();
    MapController::getInstance()->setMapScene(map);

    const auto start = gesture->getCoord();
    down(1, 100, 100);
    move(1, 150, 100);
    move(1, 200, 160);
    up(1, 200, 160);
    const auto end = gesture->getCoord();

    const auto events = host->recordedEvents();
    // One event covers the whole sequence from touching down to lifting the finger; the moves in
    // between add none.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "Main_Gesture");
    const auto& p = events[0].parameters;
    auto f = [&](const char* key) { return std::get<float>(p.at(key)); };
    EXPECT_EQ(f("startPanX"), start.pivotLocation.x);
    EXPECT_EQ(f("startPanY"), start.pivotLocation.y);
    EXPECT_EQ(f("startZoom"), 1.0f);
    EXPECT_EQ(f("startRotate"), 0.0f);
    EXPECT_EQ(f("endPanX"), end.pivotLocation.x);
    EXPECT_EQ(f("endPanY"), end.pivotLocation.y);
    EXPECT_EQ(f("endZoom"), 1.0f);
    EXPECT_EQ(f("endRotate"), 0.0f);
    EXPECT_EQ(std::get<int32_t>(p.at("selected_floor_id")), 7);
    // Four start values, four end values and the floor id; an additional parameter would fail
    // here.
    EXPECT_EQ(p.size(), 9u);
    // The pivot went back to the window centre at the end, without moving the map.
    EXPECT_EQ(end.pivotScreen, Vec2(200, 400));

    // Cleared so that the count below belongs to the tap alone. A tap without movement is reported
    // as well, and without a map scene the floor id is 0.
    host->clearRecordedEvents();
    MapController::getInstance()->setMapScene(nullptr);
    tap(10, 10);
    ASSERT_EQ(host->recordedEvents().size(), 1u);
    EXPECT_EQ(std::get<int32_t>(host->recordedEvents()[0].parameters.at("selected_floor_id")), 0);
    Host::setHostServices(previous);
}

} // namespace
} // namespace Velm::MapView
