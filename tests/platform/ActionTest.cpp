/*
 * Timed actions are run on a node and checked against values worked out by hand. A test attaches
 * an action, moves the clock with step() and reads the node's position, scale, opacity or number
 * of running actions; attaching alone changes nothing, the steps do the work. Besides the
 * arithmetic of single and combined actions, the tests cover lifetime: actions belong to their
 * node, pause while it is off stage and end with it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "StageFixture.h"
#include "platform/Actions.h"
#include "platform/Node.h"

using namespace Velm::Platform;

namespace {

class Actions : public Velm::Testing::SceneWithNodeFixture {};

// Records every progress value it receives.
class ProgressProbe : public ActionInterval {
public:
    ProgressProbe(float d, std::vector<float>* out) : ActionInterval(d), out_(out) {}
    void update(float t) override { out_->push_back(t); }

private:
    // Borrowed, not owned: the vector has to exist for as long as the action is stepped.
    std::vector<float>* out_;
};

TEST_F(Actions, SequenceCarriesLeftoverTimeIntoTheNextAction) {
    node->setPosition(0, 0);
    std::vector<std::string> events;
    node->runAction(
        Sequence::create({MoveTo::create(1.0f, Vec2(100, 0)), CallFunc::create([&] { events.push_back("moved"); }),
                          MoveTo::create(1.0f, Vec2(100, 50)), CallFunc::create([&] { events.push_back("done"); })}));
    // Half of the first one-second move: 0.5 x 100 = 50.
    step(0.5f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 50.0f);
    EXPECT_TRUE(events.empty());
    // 0.75 s more: first move finishes at 1.0, the call runs, 0.25 s of the second move.
    step(0.75f);
    EXPECT_EQ(events, std::vector<std::string>{"moved"});
    EXPECT_FLOAT_EQ(node->getPositionX(), 100.0f);
    EXPECT_NEAR(node->getPositionY(), 12.5f, 1e-4);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    // 0.5 + 0.75 + 0.75 is exactly the 2 s of both moves, so the final call runs and the sequence
    // is removed in this same step.
    step(0.75f);
    EXPECT_EQ(events, (std::vector<std::string>{"moved", "done"}));
    EXPECT_FLOAT_EQ(node->getPositionY(), 50.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(Actions, SineEaseOutFollowsTheCurveAndEndsExactly) {
    node->setScale(3.0f);
    node->runAction(EaseSineOut::create(ScaleTo::create(0.5f, 1.0f)));
    // dt is the time added by a row, not the time since the start. The rows reach 25, 50 and 100
    // percent of the 0.5 s; at half time the scale is 3 - 2 x 0.7071 = 1.586, already past the
    // linear 2.0.
    const struct {
        float dt;
        float expected;
    } table[] = {
        {0.125f, 3.0f - 2.0f * std::sin(0.25f * 1.5707963f)},
        {0.125f, 3.0f - 2.0f * std::sin(0.5f * 1.5707963f)},
        {0.25f, 1.0f},
    };
    for (const auto& row : table) {
        step(row.dt);
        EXPECT_NEAR(node->getScale(), row.expected, 1e-4);
    }
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(Actions, SpawnRunsSideBySideAndLastsAsLongAsTheLongest) {
    node->setOpacity(255);
    node->runAction(Spawn::create({FadeOut::create(0.5f), ScaleTo::create(1.0f, 2.0f)}));
    step(0.25f);
    // Half of the fade gives 127.5, so the tolerance of 1 allows rounding either way.
    EXPECT_NEAR(node->getOpacity(), 128, 1);
    EXPECT_NEAR(node->getScale(), 1.25f, 1e-4);
    // At 0.75 s the fade is over but the scaling is not, so the spawn still counts as running.
    step(0.5f);
    EXPECT_EQ(node->getOpacity(), 0);
    EXPECT_NEAR(node->getScale(), 1.75f, 1e-4);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    // This step overshoots to 1.25 s; the scale must stop at its target of 2.0 instead of going on
    // to 2.25.
    step(0.5f);
    EXPECT_FLOAT_EQ(node->getScale(), 2.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(Actions, ShowThenFadeInMakesAHiddenNodeAppear) {
    node->setVisible(false);
    node->setOpacity(0);
    node->runAction(Sequence::create({Show::create(), FadeIn::create(0.25f)}));
    // Show takes no time, so a step of zero length is enough to run it.
    step(0.0f);
    EXPECT_TRUE(node->isVisible());
    step(0.25f);
    EXPECT_EQ(node->getOpacity(), 255);
}

TEST_F(Actions, RepeatForeverRestartsWithTheCarryAndNeverFinishes) {
    std::vector<float> seen;
    // A lap of one second makes elapsed seconds and progress the same number.
    node->runAction(RepeatForever::create(std::make_shared<ProgressProbe>(1.0f, &seen)));
    step(0.25f);
    step(1.0f); // crosses the end of the first lap: 1.0, then 0.25 into the second
    step(0.5f);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_FLOAT_EQ(seen[0], 0.25f);
    // 1.75 s in total is one full lap and 0.75 of the next. The end of the first lap must also
    // have been reported as 1.0, or an action could miss its final state.
    EXPECT_NEAR(seen.back(), 0.75f, 1e-5);
    EXPECT_NE(std::find(seen.begin(), seen.end(), 1.0f), seen.end());
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

TEST_F(Actions, StopByTagStopsOnlyThatActionAndFreezesItsProgress) {
    auto move = MoveTo::create(1.0f, Vec2(100, 0));
    move->setTag(1);
    auto fade = FadeTo::create(1.0f, 0);
    fade->setTag(2);
    node->runAction(move);
    node->runAction(fade);
    EXPECT_EQ(node->getActionByTag(1), move);
    step(0.5f);
    node->stopActionByTag(1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(node->getActionByTag(1), nullptr);
    step(0.5f);
    // The move stays where it was stopped, at half of 100, while the fade runs to its end.
    EXPECT_FLOAT_EQ(node->getPositionX(), 50.0f);
    EXPECT_EQ(node->getOpacity(), 0);
    // These two carry no tag, so stopAllActions has to find them without one.
    node->runAction(MoveTo::create(1.0f, Vec2(0, 0)));
    node->runAction(MoveTo::create(1.0f, Vec2(0, 0)));
    node->stopAllActions();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(Actions, CompletionThatRemovesItsOwnNodeIsSafe) {
    std::weak_ptr<Node> weak = node;
    bool after = false;
    node->runAction(Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] {
                                          node->removeFromParent();
                                          // The fixture's reference goes too, so nothing in the
                                          // test keeps the node alive while its own sequence is
                                          // still being stepped.
                                          node.reset();
                                      }),
                                      CallFunc::create([&] { after = true; })}));
    step(0.2f);
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(after); // the node's actions went with it
    // The manager is asked because the node is no longer there to be asked.
    EXPECT_EQ(Stage::getInstance().getActionManager().getNumberOfRunningActions(), 0u);
}

TEST_F(Actions, ActionsOfANodeOffStageWaitUntilItEnters) {
    auto loose = Node::create();
    loose->runAction(MoveTo::create(1.0f, Vec2(10, 0)));
    step(0.5f);
    EXPECT_FLOAT_EQ(loose->getPositionX(), 0.0f);
    scene->addChild(loose);
    step(0.5f);
    // The half second before entering does not count: 0.5 s on stage gives 5 of 10, whereas
    // counting both would give 10.
    EXPECT_FLOAT_EQ(loose->getPositionX(), 5.0f);
    loose->removeFromParentAndCleanup(false); // paused, not dropped
    step(0.5f);
    EXPECT_FLOAT_EQ(loose->getPositionX(), 5.0f);
    EXPECT_EQ(loose->getNumberOfRunningActions(), 1u);
}

} // namespace
