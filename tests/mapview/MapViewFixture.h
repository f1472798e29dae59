#pragma once
// A clean stage for map view tests: a phone-sized window at content scale 2,
// the hand clock, the host application's images on the search path, and a map
// controller back at its defaults.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "mapview/MapController.h"
#include "platform/EventDispatcher.h"
#include "platform/FileUtils.h"
#include "platform/Scene.h"
#include "platform/Stage.h"
#include "platform/TaskQueue.h"

namespace Velm::Testing {

class MapViewFixture : public ::testing::Test {
protected:
    static constexpr float kWinWidth = 400.0f;
    static constexpr float kWinHeight = 800.0f;

    void SetUp() override {
        auto& stage = Platform::Stage::getInstance();
        stage.end();
        stage.setWindowSize(Platform::Size(kWinWidth, kWinHeight));
        stage.setContentScaleFactor(2.0f);
        stage.setClearColor(Platform::Color4F(0, 0, 0, 0));
        stage.setManualClock(true);
        Platform::TaskQueue::engine().setEngineThread(std::this_thread::get_id());
        Platform::FileUtils::getInstance().addSearchPath(std::string(VELM_SOURCE_DIR) + "/assets");
        MapView::MapController::getInstance()->reset();
    }
    void TearDown() override {
        MapView::MapController::getInstance()->reset();
        Platform::Stage::getInstance().end();
    }

    std::shared_ptr<Platform::Scene> runScene() {
        auto scene = Platform::Scene::create();
        Platform::Stage::getInstance().runWithScene(scene);
        return scene;
    }
    static void step(float dt) { Platform::Stage::getInstance().step(dt); }
    static void steps(int frames, float dt) {
        for (int i = 0; i < frames; ++i) step(dt);
    }

    // Touches in view coordinates (points, origin top-left).
    static void touch(Platform::TouchPhase phase, const std::vector<Platform::TouchPoint>& points) {
        Platform::Stage::getInstance().getEventDispatcher().dispatchTouches(phase, points);
    }
    static void down(int id, float x, float y) { touch(Platform::TouchPhase::Began, {{id, x, y}}); }
    static void move(int id, float x, float y) { touch(Platform::TouchPhase::Moved, {{id, x, y}}); }
    static void up(int id, float x, float y) { touch(Platform::TouchPhase::Ended, {{id, x, y}}); }
    static void tap(float x, float y) {
        down(9, x, y);
        up(9, x, y);
    }
    // View point to screen (world) point.
    static Platform::Vec2 world(float x, float y) { return Platform::Vec2(x, kWinHeight - y); }
};

} // namespace Velm::Testing
