/*
 * Checks how touches and acceleration samples travel from the stage's event dispatcher to its
 * listeners. Listeners are attached either to a node or to a fixed number, events are dispatched
 * by hand, and several tests compare the calls through a log that the recorders share. Touches are
 * given as id, x and y in view coordinates. The dispatcher remembers which ids are down between
 * calls, so a Moved counts only after a Began with the same id.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StageFixture.h"
#include "platform/EventDispatcher.h"
#include "platform/Layer.h"

using namespace Velm::Platform;

namespace {

// The scene is already running when a test body starts, so a layer added to it is on stage at
// once.
class TouchDispatch : public Velm::Testing::StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        scene = runScene();
    }
    EventDispatcher& events() { return Stage::getInstance().getEventDispatcher(); }

    // A listener that appends its name on every phase and may stop the event.
    std::shared_ptr<EventListenerTouchAllAtOnce> recorder(const std::string& name, bool stop = false) {
        auto l = EventListenerTouchAllAtOnce::create();
        // A factory: each call fixes one phase name and returns the callback for it. Name and stop
        // are captured by value because the listener lives on after this function returns. One
        // touch beginning on "a" is logged as a:began:1.
        auto record = [this, name, stop](const char* phase) {
            return [this, name, stop, phase](const TouchList& touches, Event* e) {
                log.push_back(name + ":" + phase + ":" + std::to_string(touches.size()));
                if (stop) {
                    e->stopPropagation();
                }
            };
        };
        l->onTouchesBegan = record("began");
        l->onTouchesMoved = record("moved");
        l->onTouchesEnded = record("ended");
        l->onTouchesCancelled = record("cancelled");
        return l;
    }
    std::shared_ptr<Scene> scene;
    std::vector<std::string> log;
};

TEST_F(TouchDispatch, OrderIsNegativeFixedThenFrontMostNodeThenPositiveFixed) {
    auto back = Layer::create();
    auto front = Layer::create();
    auto raised = Layer::create();
    scene->addChild(back);
    scene->addChild(front); // later in tree order: in front of `back`
    // The local order of -5 alone would put this node behind the other two, so its being called
    // first can come only from the global order set below.
    scene->addChild(raised, -5);
    raised->setGlobalZOrder(10); // global order beats tree order
    events().addEventListenerWithSceneGraphPriority(recorder("back"), back.get());
    events().addEventListenerWithSceneGraphPriority(recorder("front"), front.get());
    events().addEventListenerWithSceneGraphPriority(recorder("raised"), raised.get());
    events().addEventListenerWithFixedPriority(recorder("fixed+1"), 1);
    events().addEventListenerWithFixedPriority(recorder("fixed-1"), -1);
    events().addEventListenerWithFixedPriority(recorder("fixed-2"), -2);
    events().dispatchTouches(TouchPhase::Began, {{0, 10, 10}});
    EXPECT_EQ(log, (std::vector<std::string>{"fixed-2:began:1", "fixed-1:began:1", "raised:began:1", "front:began:1",
                                             "back:began:1", "fixed+1:began:1"}));
}

TEST_F(TouchDispatch, StopPropagationEndsTheDispatchAndOffStageNodesHearNothing) {
    auto a = Layer::create();
    auto b = Layer::create();
    auto offStage = Layer::create();
    scene->addChild(a);
    scene->addChild(b);
    events().addEventListenerWithSceneGraphPriority(recorder("a"), a.get());
    events().addEventListenerWithSceneGraphPriority(recorder("b", true), b.get());
    events().addEventListenerWithSceneGraphPriority(recorder("off"), offStage.get());
    events().dispatchTouches(TouchPhase::Began, {{0, 1, 1}});
    // The layer b was added last, so it lies in front and hears the touch first; its stop keeps
    // the event from a.
    EXPECT_EQ(log, std::vector<std::string>{"b:began:1"});
    log.clear();
    b->removeFromParent();
    events().dispatchTouches(TouchPhase::Ended, {{0, 1, 1}});
    EXPECT_EQ(log, std::vector<std::string>{"a:ended:1"});
    offStage.reset(); // a destroyed node takes its listener with it
    // The two left belong to a and to b, which is off the stage but kept alive by the local
    // pointer.
    EXPECT_EQ(events().getListenerCount(), 2u);
}

TEST_F(TouchDispatch, TouchesKeepIdsAndStartPreviousCurrentInViewAndWorld) {
    std::vector<std::shared_ptr<Touch>> seen;
    auto l = EventListenerTouchAllAtOnce::create();
    // Each move replaces the list, so the checks below see only the last one.
    l->onTouchesMoved = [&](const TouchList& touches, Event*) { seen = touches; };
    events().addEventListenerWithFixedPriority(l, 1);
    events().dispatchTouches(TouchPhase::Began, {{7, 10, 20}, {9, 100, 100}});
    events().dispatchTouches(TouchPhase::Moved, {{7, 15, 25}});
    events().dispatchTouches(TouchPhase::Moved, {{7, 30, 40}, {42, 1, 1}}); // 42 is not down
    // Only id 7 is reported: 9 is down but was not part of this move, and 42 never began.
    ASSERT_EQ(seen.size(), 1u);
    const Touch& t = *seen[0];
    EXPECT_EQ(t.getId(), 7);
    EXPECT_EQ(t.getStartLocationInView(), Vec2(10, 20));
    EXPECT_EQ(t.getPreviousLocationInView(), Vec2(15, 25));
    EXPECT_EQ(t.getLocationInView(), Vec2(30, 40));
    // The window is 120 points high: world y = 120 - view y.
    EXPECT_EQ(t.getLocation(), Vec2(30, 80));
    EXPECT_EQ(t.getStartLocation(), Vec2(10, 100));
    // The move from view (15, 25) to (30, 40) is world (15, 95) to (30, 80), so y falls by 15.
    EXPECT_EQ(t.getDelta(), Vec2(15, -15));
    EXPECT_EQ(events().getActiveTouches().size(), 2u);
    events().dispatchTouches(TouchPhase::Cancelled, {{7, 30, 40}, {9, 100, 100}});
    EXPECT_TRUE(events().getActiveTouches().empty());
}

TEST_F(TouchDispatch, AccelerationReachesListenersAndAListenerMayRemoveItselfMidDispatch) {
    std::vector<double> xs;
    std::shared_ptr<EventListenerAcceleration> first;
    // Captured by reference because `first` is still empty while create runs; the callback reads
    // it at dispatch time, when it is set.
    first = EventListenerAcceleration::create([&](const Acceleration& a, Event*) {
        xs.push_back(a.x);
        events().removeEventListener(first);
    });
    auto second = EventListenerAcceleration::create([&](const Acceleration& a, Event*) { xs.push_back(a.x * 10); });
    events().addEventListenerWithFixedPriority(first, -1);
    events().addEventListenerWithFixedPriority(second, 1);
    events().dispatchAcceleration({0.5, 0, -1, 0});
    events().dispatchAcceleration({0.25, 0, -1, 0});
    // The first sample gives 0.5, then 0.5 * 10 from the second listener, which still runs after
    // the removal. The second sample reaches only that listener and gives 0.25 * 10.
    EXPECT_EQ(xs, (std::vector<double>{0.5, 5.0, 2.5}));
}

} // namespace
