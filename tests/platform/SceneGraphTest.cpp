/*
 * Checks the geometry and bookkeeping of the node tree: coordinate conversion, rotation
 * conventions, camera projection, inherited opacity and colour, child order, and entering or
 * leaving the stage. Most tests build a few nodes and compare results with values worked out by
 * hand. Those that need a camera or a running node first start a scene through the fixture, whose
 * window is 160 x 120. World y points up while projected view coordinates count down from the top,
 * so y is flipped between the two.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "StageFixture.h"
#include "platform/Camera.h"
#include "platform/Node.h"
#include "platform/Rotation.h"
#include "support/LogCapture.h"

using namespace Velm::Platform;

namespace {

class SceneGraph : public Velm::Testing::StageFixture {};

void expectNear(Vec2 a, Vec2 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

TEST_F(SceneGraph, NodeToWorldHonoursAnchorScaleAndClockwiseRotation) {
    auto parent = Node::create();
    parent->setPosition(100, 50);
    parent->setRotation(90); // clockwise: +x of the node points down the world
    parent->setScale(2.0f);
    auto child = Node::create();
    child->setContentSize(Size(10, 20));
    child->setAnchorPoint(Vec2(0.5f, 0.5f));
    child->setPosition(10, 0);
    parent->addChild(child);
    // Child's centre sits at (10, 0) in the parent -> (100, 50 - 20) in the world.
    expectNear(child->convertToWorldSpaceAR(Vec2(0, 0)), Vec2(100, 30));
    // (5, 10) is the child's anchor measured from its lower-left corner, half of 10 x 20, so it
    // must land on the same world point as (0, 0) measured from the anchor.
    expectNear(child->convertToWorldSpace(Vec2(5, 10)), Vec2(100, 30));
    // And back again.
    expectNear(child->convertToNodeSpace(Vec2(100, 30)), Vec2(5, 10));
    expectNear(parent->convertToNodeSpace(Vec2(100, 30)), Vec2(10, 0));
    // The box is in the parent's space, so the parent's own scale and rotation do not enter: x
    // runs from 10 - 5 = 5 to 15, and y from -10 to 10.
    const Rect box = child->getBoundingBox();
    EXPECT_NEAR(box.getMinX(), 5, 1e-4);
    EXPECT_NEAR(box.getMaxY(), 10, 1e-4);
}

TEST_F(SceneGraph, RectIntersectionCountsTouchingEdges) {
    const Rect a(0, 0, 10, 10);
    const struct {
        Rect other;
        bool hits;
    } table[] = {
        {Rect(10, 0, 5, 5), true}, // shares the right edge
        {Rect(10, 10, 5, 5), true}, // shares one corner
        {Rect(10.01f, 0, 5, 5), false}, {Rect(2, 2, 1, 1), true}, // inside
        {Rect(-5, 11, 20, 2), false},
    };
    for (const auto& row : table) {
        EXPECT_EQ(a.intersectsRect(row.other), row.hits) << row.other.origin.x << "," << row.other.origin.y;
        // The test must give the same answer with the two rectangles swapped.
        EXPECT_EQ(row.other.intersectsRect(a), row.hits);
    }
    EXPECT_TRUE(a.containsPoint(Vec2(10, 10)));
}

TEST_F(SceneGraph, EulerConventionRoundTripsAndYawAddsOnTheLeft) {
    // The x and y angles lie well inside plus or minus 90 degrees, where the conversion back gives
    // the same triple and not an equivalent one. The yaw after the extra turn, 110 + 30 = 140,
    // also stays below the wrap at 180.
    const Vec3 angles(20, -35, 110);
    const Vec3 back = eulerDegreesFromQuat(quatFromEulerDegrees(angles));
    EXPECT_NEAR(back.x, 20, 1e-3);
    EXPECT_NEAR(back.y, -35, 1e-3);
    EXPECT_NEAR(back.z, 110, 1e-3);
    // A turn about world z on the left changes the yaw alone.
    const Vec3 turned = eulerDegreesFromQuat(quatAboutZ(30) * quatFromEulerDegrees(angles));
    EXPECT_NEAR(turned.x, 20, 1e-3);
    EXPECT_NEAR(turned.y, -35, 1e-3);
    EXPECT_NEAR(turned.z, 140, 1e-3);
    // The single-angle rotation is clockwise and the z angle counter-clockwise, so they are one
    // value with opposite signs, whichever of the two is set.
    auto n = Node::create();
    n->setRotation(45);
    EXPECT_NEAR(n->getRotation3D().z, -45, 1e-4);
    n->setRotation3D(Vec3(0, 0, -60));
    EXPECT_NEAR(n->getRotation(), 60, 1e-4);
}

TEST_F(SceneGraph, DefaultCameraSeesThePlaneAsTheWindowAndUserCamerasProject) {
    auto scene = runScene();
    const auto& cam = scene->getDefaultCamera();
    ASSERT_TRUE(cam);
    // View coordinates: origin top-left.
    expectNear(cam->project(Vec3(0, 0, 0)), Vec2(0, 120), 1e-2f);
    // The view's y is the height minus the world's y: 120 - 120 = 0 here, and 120 - 30 = 90 in the
    // next check.
    expectNear(cam->project(Vec3(160, 120, 0)), Vec2(160, 0), 1e-2f);
    expectNear(cam->project(Vec3(40, 30, 0)), Vec2(40, 90), 1e-2f);
    // 60 is half the window height and 0.5235988 is 30 degrees in radians, half of a 60 degree
    // field of view. At the resulting distance, about 103.9, the plane z = 0 exactly fills the
    // window.
    EXPECT_NEAR(Camera::getDefaultEyeDistance(), 60.0f / std::tan(0.5235988f), 1e-3);

    // A camera at eye height looking north (+y) along the floor.
    auto ar = Camera::createPerspective(60, 160.0f / 120.0f, 1, 1000);
    ar->setPosition3D(Vec3(0, 0, 16));
    ar->setRotation3D(Vec3(90, 0, 0)); // local -z turns to +y
    ar->setCameraFlag(CameraFlag::USER1);
    scene->addChild(ar);
    expectNear(ar->project(Vec3(0, 100, 16)), Vec2(80, 60), 1e-2f); // straight ahead: centre
    // The floor point is 16 below the eye and 100 ahead, so it lands about 16 / 100 * 103.9 = 16.6
    // below the centre, near y = 76.6.
    EXPECT_LT(ar->project(Vec3(0, 100, 0)).y, 120.0f);
    EXPECT_GT(ar->project(Vec3(0, 100, 0)).y, 60.0f); // below the horizon
    EXPECT_GT(ar->project(Vec3(20, 100, 16)).x, 80.0f); // east is to the right
    EXPECT_TRUE(ar->isInFront(Vec3(0, 10, 16)));
    EXPECT_FALSE(ar->isInFront(Vec3(0, -10, 16)));
    // Yaw by 90 degrees (counter-clockwise from above) looks west.
    ar->setRotationQuat(quatAboutZ(90) * ar->getRotationQuat());
    expectNear(ar->project(Vec3(-100, 0, 16)), Vec2(80, 60), 1e-2f);
    // lookAt puts its target in the middle of the view.
    ar->lookAt(Vec3(30, 40, 0), Vec3(0, 0, 1));
    expectNear(ar->project(Vec3(30, 40, 0)), Vec2(80, 60), 1e-2f);
}

TEST_F(SceneGraph, CascadingOpacityAndColourMultiplyDownOnlyWhenAsked) {
    auto parent = Node::create();
    auto child = Node::create();
    parent->addChild(child);
    parent->setOpacity(128);
    child->setOpacity(128);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    // Switching the cascade on must update a child whose opacity was set earlier: 128 * 128 / 255
    // is 64.25, shown as 64.
    parent->setCascadeOpacityEnabled(true);
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    parent->setColor(Color3B(255, 0, 0));
    parent->setCascadeColorEnabled(true);
    // Here the child's colour is set after the cascade is on, the opposite order to the opacity.
    // Red gives 128 * 255 / 255 = 128; the parent's zeros remove green and blue.
    child->setColor(Color3B(128, 128, 128));
    EXPECT_EQ(child->getDisplayedColor(), Color3B(128, 0, 0));
}

TEST_F(SceneGraph, ChildrenSortByLocalOrderStablyAndBadAddsAreRefused) {
    auto root = Node::create();
    auto a = Node::create(), b = Node::create(), c = Node::create();
    root->addChild(a, 1);
    root->addChild(b, -1);
    root->addChild(c, 1);
    // b moves to the front with order -1, while a and c tie at 1 and keep the order in which they
    // were added.
    root->sortAllChildren();
    ASSERT_EQ(root->getChildrenCount(), 3u);
    EXPECT_EQ(root->getChildren()[0], b);
    EXPECT_EQ(root->getChildren()[1], a);
    EXPECT_EQ(root->getChildren()[2], c);

    Velm::Testing::LogCapture capture;
    root->addChild(nullptr);
    auto other = Node::create();
    // Each refused add logs one line and changes nothing, so a keeps root as its parent and three
    // records are expected in total.
    other->addChild(a); // already has a parent
    a->addChild(root); // would make a cycle
    EXPECT_EQ(root->getChildrenCount(), 3u);
    EXPECT_EQ(a->getParent(), root.get());
    EXPECT_EQ(capture.records().size(), 3u);
    EXPECT_TRUE(capture.contains("addChild: refused, the child is an ancestor"));
}

TEST_F(SceneGraph, EnterAndExitFollowTheRunningScene) {
    struct Probe : Node {
        int enters = 0, exits = 0;
        void onEnter() override {
            Node::onEnter();
            ++enters;
        }
        void onExit() override {
            Node::onExit();
            ++exits;
        }
    };
    auto scene = runScene();
    auto holder = Node::create();
    auto probe = std::make_shared<Probe>();
    // Joining a holder that is off stage does not start the probe. Adding the holder to the
    // running scene enters the whole subtree, and removing it exits the subtree although the probe
    // is still the holder's child.
    holder->addChild(probe);
    EXPECT_FALSE(probe->isRunning());
    scene->addChild(holder);
    EXPECT_TRUE(probe->isRunning());
    EXPECT_EQ(probe->enters, 1);
    holder->removeFromParent();
    EXPECT_EQ(probe->exits, 1);
    EXPECT_FALSE(probe->isRunning());
}

} // namespace
