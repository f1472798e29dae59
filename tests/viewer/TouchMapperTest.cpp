// The pointer-to-touch mapping on its own (no window): fingers never stay
// down by mistake, and a wheel notch zooms the real map by about one step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "TouchMapper.h"
#include "mapview/GestureNode.h"
#include "mapview/MapController.h"
#include "mapview/MapCoord.h"
#include "platform/Scene.h"
#include "platform/Stage.h"
#include "platform/TaskQueue.h"

namespace Velm::Viewer {
namespace {

using Platform::TouchPhase;
using Platform::TouchPoint;
using Platform::Vec2;
using Button = TouchMapper::Button;

// One call of the mapper's callback, with its points copied so that they can be examined after the
// call returns.
struct Sent {
    TouchPhase phase;
    std::vector<TouchPoint> points;
};

// Collects what a mapper sends, in order, without a stage. The callback holds this object's
// address, so a Recorder has to stay where it was built.
class Recorder {
public:
    Recorder() : mapper([this](TouchPhase p, const std::vector<TouchPoint>& pts) { sent.push_back({p, pts}); }) {
        // The centre of this view, (200, 150), is the point about which the second finger is
        // mirrored.
        mapper.setViewSize(Platform::Size(400, 300));
    }
    // Fingers down after everything sent so far.
    std::vector<int> down() const {
        // Replays the record: Began adds an id, Ended or Cancelled removes it, and Moved changes
        // nothing.
        std::vector<int> ids;
        for (const Sent& s : sent)
            for (const TouchPoint& p : s.points) {
                auto it = std::find(ids.begin(), ids.end(), p.id);
                // A repeated Began does not list the id twice. The push_back may invalidate the
                // iterator, but the next line uses it only for other phases.
                if (s.phase == TouchPhase::Began && it == ids.end()) ids.push_back(p.id);
                if ((s.phase == TouchPhase::Ended || s.phase == TouchPhase::Cancelled) && it != ids.end())
                    ids.erase(it);
            }
        return ids;
    }
    std::vector<Sent> sent;
    // Declared after the record, so it is built later and destroyed first; its callback never
    // outlives the vector it writes to.
    TouchMapper mapper;
};

// Each case plays a pointer sequence and compares the number of callback calls. The finger check
// is needed too, since a right count could still hide a missing release.
TEST(TouchMapperTest, PointerSequencesLeaveNoFingerDown) {
    struct Case {
        const char* what;
        std::function<void(TouchMapper&)> act;
        // Counts calls, not points: a two-finger move is one event.
        std::size_t events;
    } cases[] = {
        {"a left drag",
         [](TouchMapper& m) {
             m.pointerDown(Button::Left, {10, 10}, false);
             m.pointerMove({50, 60});
             m.pointerUp(Button::Left, {50, 60});
         },
         3},
        {"the middle button touches nothing",
         [](TouchMapper& m) {
             m.pointerDown(Button::Middle, {10, 10}, false);
             m.pointerMove({20, 20});
             m.pointerUp(Button::Middle, {20, 20});
         },
         0},
        {"a second button during a drag is ignored, and so is its release",
         [](TouchMapper& m) {
             m.pointerDown(Button::Left, {10, 10}, false);
             m.pointerDown(Button::Right, {10, 10}, false);
             // The left button still holds the finger, so this release must not lift it. Only the
             // left press and release are sent.
             m.pointerUp(Button::Right, {12, 12});
             m.pointerUp(Button::Left, {12, 12});
         },
         2},
        {"focus lost mid-drag cancels the finger; later moves send nothing",
         [](TouchMapper& m) {
             m.pointerDown(Button::Right, {10, 10}, false);
             m.pointerMove({30, 30});
             // The right button put two fingers down, and one Cancelled event has to release both.
             // With the press and the move that makes three events.
             m.cancel();
             m.pointerMove({40, 40});
             m.pointerUp(Button::Right, {40, 40});
         },
         3},
        {"the wheel during a drag adds no third finger",
         [](TouchMapper& m) {
             m.pointerDown(Button::Left, {10, 10}, false);
             m.wheel({10, 10}, 1.0f);
             m.pointerUp(Button::Left, {10, 10});
         },
         2},
        {"no wheel notch or a broken one sends nothing",
         [](TouchMapper& m) {
             m.wheel({10, 10}, 0.0f);
             // NaN compares unequal to everything, zero included, so a plain test for zero would
             // let it through.
             m.wheel({10, 10}, std::nanf(""));
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new mapper for each case, so that no held button carries over.
        Recorder r;
        c.act(r.mapper);
        EXPECT_EQ(r.sent.size(), c.events);
        EXPECT_TRUE(r.down().empty());
        EXPECT_FALSE(r.mapper.isDragging());
    }
}

// The pointer at (300, 60) in a 400 by 300 view puts the second finger at (400 - 300, 300 - 60) =
// (100, 240). The pointer's own finger comes first in the list.
TEST(TouchMapperTest, TwoFingersMirrorAboutTheViewCentreWithRightDragOrAModifier) {
    for (bool modifier : {false, true}) {
        SCOPED_TRACE(modifier ? "Ctrl + left" : "right button");
        Recorder r;
        r.mapper.pointerDown(modifier ? Button::Left : Button::Right, {250, 100}, modifier);
        r.mapper.pointerMove({300, 60});
        // These two size checks end the test on failure, as the lines below index into both
        // vectors.
        ASSERT_EQ(r.sent.size(), 2u);
        ASSERT_EQ(r.sent[1].points.size(), 2u);
        EXPECT_FLOAT_EQ(r.sent[1].points[0].x, 300);
        EXPECT_FLOAT_EQ(r.sent[1].points[1].x, 100);
        EXPECT_FLOAT_EQ(r.sent[1].points[1].y, 240);
    }
}

// Through the library's gesture node: a notch in zooms by about one step, a
// notch out by about its inverse, about the pointer, with no fling after.
TEST(TouchMapperTest, AWheelNotchZoomsTheMapByAboutOneStepAboutThePointer) {
    auto& stage = Platform::Stage::getInstance();
    for (float notches : {1.0f, -1.0f, 0.5f}) {
        SCOPED_TRACE(notches);
        // The stage and map controller are singletons, so each round first drops the scene,
        // touches and map state left by the one before.
        stage.end();
        stage.getEventDispatcher().clearActiveTouches();
        stage.setWindowSize(Platform::Size(400, 300));
        stage.setContentScaleFactor(1.0f);
        // Time then advances by the steps taken here and not by the real clock, which keeps the
        // result independent of the machine's speed.
        stage.setManualClock(true);
        Platform::TaskQueue::engine().setEngineThread(std::this_thread::get_id());
        MapView::MapController::getInstance()->reset();
        auto scene = Platform::Scene::create();
        stage.runWithScene(scene);
        auto gesture = MapView::GestureNode::createWithContentSize(Platform::Size(2000, 2000));
        scene->addChild(gesture);
        auto c = gesture->getCoord();
        // Puts the middle of the floor at the middle of the view, leaving floor on all sides of
        // the pointer.
        c.setCoordToScreenPosition(Vec2(1000, 1000), Vec2(200, 150), Platform::Size(2000, 2000));
        gesture->setCoord(c, false, true);
        stage.step(1.0f / 60);
        const Vec2 pointer(120, 80);
        // Pointer y runs down from the top while screen y runs up, so 80 becomes 300 - 80 = 220.
        // The floor point is taken before the wheel turns, as the reference for the check below.
        const Vec2 floorUnder = MapView::CameraMath::screenToFloor(
            gesture->getCoord(), Vec2(pointer.x, 300 - pointer.y), Platform::Size(2000, 2000));
        TouchMapper mapper;
        mapper.setViewSize(Platform::Size(400, 300));
        // The position is read straight after this call, with no frame stepped between, so it
        // shows the effect of the touches alone.
        mapper.wheel(pointer, notches);
        // The floor point under the pointer stays under it while the pinch runs.
        const Vec2 after = MapView::CameraMath::screenToFloor(gesture->getCoord(), Vec2(pointer.x, 300 - pointer.y),
                                                              Platform::Size(2000, 2000));
        EXPECT_NEAR(after.x, floorUnder.x, 0.5f);
        EXPECT_NEAR(after.y, floorUnder.y, 0.5f);
        // Two seconds of frames: a fling left over from the pinch would have time to carry the
        // scale away from the expected value.
        for (int i = 0; i < 120; ++i) stage.step(1.0f / 60);
        // As a power, one notch out gives the inverse of one notch in, and half a notch gives the
        // square root of a step. The tolerance is 2 percent of the result.
        const float expected = std::pow(TouchMapper::kWheelStep, notches);
        EXPECT_NEAR(gesture->getCoord().scale, expected, 0.02f * expected);
    }
    // Leaves no scene or map state in the singletons for the tests that follow.
    stage.end();
    MapView::MapController::getInstance()->reset();
}

} // namespace
} // namespace Velm::Viewer
