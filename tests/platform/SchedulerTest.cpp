/*
 * Drives the stage by hand, one frame at a time, and checks what runs in each frame: timers,
 * per-frame updates, posted tasks and scene changes. Time moves by the amount given to each step,
 * so the expected counts can be worked out exactly. Work requested between frames, or from inside
 * a callback, takes effect in a later frame. The stage is a single shared object, so the setup
 * tests put back what they change.
 */
#include <gtest/gtest.h>

#include <vector>

#include "StageFixture.h"
#include "platform/Node.h"
#include "platform/Scheduler.h"
#include "support/LogCapture.h"

using namespace Velm::Platform;

namespace {

class Timers : public Velm::Testing::SceneWithNodeFixture {};

// Adds up frames and time separately, so both a missed call and a wrong time step would show.
class CountingNode : public Node {
public:
    void update(float dt) override {
        ++frames;
        total += dt;
    }
    int frames = 0;
    float total = 0.0f;
};

TEST_F(Timers, IntervalTimerFiresOncePerIntervalWithTheTimePassed) {
    std::vector<float> fired;
    node->schedule([&](float dt) { fired.push_back(dt); }, 0.5f, "tick");
    for (int i = 0; i < 6; ++i) {
        step(0.2f); // 0.2 0.4 0.6 0.8 1.0 1.2
    }
    // Fires at 0.6 (0.6 passed) and at 1.0: the 0.1 beyond the first interval counts
    // towards the second, and the callback is told the 0.4 that really passed.
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_NEAR(fired[0], 0.6f, 1e-5);
    EXPECT_NEAR(fired[1], 0.4f, 1e-5);
    EXPECT_TRUE(node->isScheduled("tick"));
    node->unschedule("tick");
    // A full second is two intervals long, so a timer that was still alive would fire here.
    step(1.0f);
    EXPECT_EQ(fired.size(), 2u);
}

TEST_F(Timers, OnceAfterDelayThenGoneAndRepeatCountsAreHonoured) {
    int once = 0, thrice = 0;
    node->scheduleOnce([&](float) { ++once; }, 0.3f, "once");
    // An interval of zero fires every frame, so the three calls fall in the first three steps and
    // the rest must add none. The one-shot is due at 0.3 and runs in the second step, when 0.4 has
    // passed.
    node->schedule([&](float) { ++thrice; }, 0.0f, 2, 0.0f, "thrice"); // repeat 2 = three calls
    step(0.2f);
    EXPECT_EQ(once, 0);
    step(0.2f);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(node->isScheduled("once"));
    for (int i = 0; i < 5; ++i) {
        step(0.1f);
    }
    EXPECT_EQ(once, 1);
    EXPECT_EQ(thrice, 3);
}

TEST_F(Timers, UpdateRunsEveryFrameWhileOnStageAndStopsWithTheNode) {
    auto counter = std::make_shared<CountingNode>();
    // The request is made before the node is on stage. It must be remembered and take effect when
    // the node enters.
    counter->scheduleUpdate();
    step(0.1f); // not on stage yet
    EXPECT_EQ(counter->frames, 0);
    scene->addChild(counter);
    step(0.1f);
    step(0.2f);
    EXPECT_EQ(counter->frames, 2);
    EXPECT_NEAR(counter->total, 0.3f, 1e-6);
    counter->removeFromParent();
    step(0.1f);
    EXPECT_EQ(counter->frames, 2);
    // The scheduler must drop its entry for the node, not merely skip it.
    EXPECT_FALSE(Stage::getInstance().getScheduler().isUpdateScheduled(counter.get()));
}

TEST_F(Timers, ACallbackMayUnscheduleItselfAndScheduleOthers) {
    int a = 0, b = 0;
    node->schedule(
        [&](float) {
            ++a;
            // The timer removes itself while its own callback is running, and the list of timers
            // grows in the same call. The scheduler has to survive both.
            node->unschedule("a");
            node->schedule([&](float) { ++b; }, 0.0f, "b");
        },
        0.0f, "a");
    step(0.1f);
    step(0.1f);
    step(0.1f);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2); // new timers start on the next frame
}

TEST_F(Timers, ManualClockMovesOnlyWithSteps) {
    auto& stage = Stage::getInstance();
    const double t0 = stage.getTime();
    step(0.25f);
    step(0.25f);
    EXPECT_NEAR(stage.getTime() - t0, 0.5, 1e-9);
    // Without an argument, a step advances the clock by the stage's own frame interval.
    stage.stepFrame();
    EXPECT_NEAR(stage.getTime() - t0, 0.5 + stage.getFrameInterval(), 1e-6);
}

TEST_F(Timers, TasksPostedForTheEngineThreadRunInTheNextFrame) {
    auto& stage = Stage::getInstance();
    int ran = 0;
    stage.getTaskQueue().post([&] { ++ran; });
    EXPECT_EQ(ran, 0);
    // A step of zero seconds is still a whole frame, so the queue is emptied although no time
    // passes.
    step(0.0f);
    EXPECT_EQ(ran, 1);
}

TEST_F(Timers, ReplacedSceneTakesOverAtTheNextFrame) {
    auto& stage = Stage::getInstance();
    auto next = Scene::create();
    // The weak pointer watches the old scene without keeping it alive.
    std::weak_ptr<Scene> old = scene;
    stage.replaceScene(next);
    EXPECT_EQ(stage.getRunningScene(), scene);
    // Drops the fixture's own references, so the old scene can expire only if the stage lets go of
    // it too.
    scene.reset();
    node.reset();
    step(0.0f);
    EXPECT_EQ(stage.getRunningScene(), next);
    EXPECT_TRUE(next->isRunning());
    EXPECT_TRUE(old.expired());
}

} // namespace

namespace {

class StageSetup : public Velm::Testing::StageFixture {};

TEST_F(StageSetup, DesignResolutionSetsTheWindowAndNoBorderCropsToTheFrame) {
    auto& stage = Velm::Platform::Stage::getInstance();
    Velm::Testing::LogCapture capture;
    // A zero size is refused with one log line, and the earlier 160 x 120 stays in force.
    stage.setDesignResolutionSize(0, 0, Velm::Platform::ResolutionPolicy::NO_BORDER);
    EXPECT_EQ(stage.getWinSize(), Velm::Platform::Size(160, 120));
    EXPECT_EQ(capture.records().size(), 1u);
    stage.createView("3d_map", Velm::Platform::Size(1080, 1920));
    // The larger of 1080 / 540 = 2 and 1920 / 1080 = 1.78 is used, so the frame is covered and the
    // height is cropped.
    stage.setDesignResolutionSize(540, 1080, Velm::Platform::ResolutionPolicy::NO_BORDER);
    EXPECT_EQ(stage.getWinSize(), Velm::Platform::Size(540, 1080));
    // Frame 1080 x 1920 covers 540 x 1080 at scale 2: 960 of the 1080 points show.
    EXPECT_NEAR(stage.getVisibleSize().width, 540, 1e-3);
    EXPECT_NEAR(stage.getVisibleSize().height, 960, 1e-3);
    // The 1080 - 960 = 120 hidden points are split evenly, 60 below and 60 above.
    EXPECT_NEAR(stage.getVisibleOrigin().y, 60, 1e-3);
    // Restores the window size for the tests that run after this one.
    stage.createView("3d_map", Velm::Platform::Size());
    stage.setDesignResolutionSize(160, 120, Velm::Platform::ResolutionPolicy::EXACT_FIT);
}

TEST_F(StageSetup, AStoppedStageSkipsFramesUntilStarted) {
    auto& stage = Velm::Platform::Stage::getInstance();
    const auto frames = stage.getTotalFrames();
    stage.stopAnimation();
    stage.stepFrame();
    EXPECT_EQ(stage.getTotalFrames(), frames);
    // Restarting also leaves the shared stage running for later tests.
    stage.startAnimation();
    stage.stepFrame();
    EXPECT_EQ(stage.getTotalFrames(), frames + 1);
}

} // namespace
