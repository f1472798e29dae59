#pragma once
// A clean stage for each test: fixed window, manual clock, nothing running.
#include <gtest/gtest.h>

#include "platform/Node.h"
#include "platform/Scene.h"
#include "platform/Stage.h"
#include "platform/TaskQueue.h"

namespace Velm::Testing {

class StageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        auto& stage = Platform::Stage::getInstance();
        stage.end();
        stage.setWindowSize(Platform::Size(160, 120));
        stage.setContentScaleFactor(2.0f);
        stage.setClearColor(Platform::Color4F(0, 0, 0, 0));
        stage.setManualClock(true);
        Platform::TaskQueue::engine().setEngineThread(std::this_thread::get_id());
    }
    void TearDown() override { Platform::Stage::getInstance().end(); }

    // Makes a scene, runs it, and returns it.
    std::shared_ptr<Platform::Scene> runScene() {
        auto scene = Platform::Scene::create();
        Platform::Stage::getInstance().runWithScene(scene);
        return scene;
    }
    static void step(float dt) { Platform::Stage::getInstance().step(dt); }
};

// A running scene with one node on it, for tests of what runs on a node.
class SceneWithNodeFixture : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        scene = runScene();
        node = Platform::Node::create();
        scene->addChild(node);
    }
    std::shared_ptr<Platform::Scene> scene;
    std::shared_ptr<Platform::Node> node;
};

} // namespace Velm::Testing
