#pragma once
// A stage with a running scene, a writable directory and key/value store of
// its own, and a loopback image server, for tests of the tile sprites. Frames
// are stepped by hand; waiting for the server and the decode worker pumps
// frames until a condition holds.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mapview/tiles/TileLoader.h"
#include "platform/FileUtils.h"
#include "platform/HttpClient.h"
#include "platform/Image.h"
#include "platform/KeyValueStore.h"
#include "platform/Scene.h"
#include "platform/Stage.h"
#include "platform/TaskQueue.h"
#include "platform/TextureCache.h"
#include "support/LoopbackHttpServer.h"
#include "support/TemporaryDirectory.h"

namespace Velm::Testing {

class TileLoadingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        auto& stage = Platform::Stage::getInstance();
        stage.end();
        // Before the scene: its camera looks at the window's centre.
        stage.setWindowSize(windowSize);
        stage.setContentScaleFactor(contentScale);
        stage.setClearColor(Platform::Color4F(0, 0, 0, 1));
        stage.setManualClock(true);
        Platform::TaskQueue::engine().setEngineThread(std::this_thread::get_id());
        temporary = std::make_unique<TemporaryDirectory>("velm-tiles");
        ASSERT_TRUE(temporary->ok());
        dir = temporary->path() + "/";
        Platform::FileUtils::getInstance().setWritablePath(dir);
        ASSERT_TRUE(Platform::KeyValueStore::getInstance().open(dir + "velm_store.sqlite"));
        MapView::TileLoader::getInstance().clear();
        scene = Platform::Scene::create();
        stage.runWithScene(scene);
        ASSERT_TRUE(server.isRunning());
    }

    void TearDown() override {
        auto& stage = Platform::Stage::getInstance();
        scene.reset();
        stage.end();
        stage.getTextureCache().unbindAllImageAsync();
        stage.getTextureCache().removeAllTextures();
        Platform::HttpClient::getInstance().cancelAll();
        Platform::TaskQueue::engine().clear();
        MapView::TileLoader::getInstance().clear();
        Platform::KeyValueStore::getInstance().close();
        Platform::FileUtils::getInstance().setWritablePath("");
        temporary.reset();
    }

    static void step(float dt = 1.0f / 60.0f) { Platform::Stage::getInstance().step(dt); }

    // Steps frames (letting the workers run between them) until done() or the time is up.
    static bool pumpUntil(const std::function<bool()>& done, double seconds = 20.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            step();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    static void pumpFrames(int frames) {
        for (int i = 0; i < frames; ++i) {
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    static std::vector<std::uint8_t> solidPng(int width, int height, Platform::Image::Pixel colour) {
        Platform::Image image(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) image.setPixel(x, y, colour);
        return image.encodePng();
    }

    bool cachedFileExists(const std::string& key) const { return std::filesystem::exists(dir + key); }
    static std::string storedVersion(const std::string& key) {
        return Platform::KeyValueStore::getInstance().getString(key);
    }

    Platform::Size windowSize{512, 512};
    float contentScale = 1.0f;
    LoopbackHttpServer server;
    std::unique_ptr<TemporaryDirectory> temporary;
    std::string dir; // the writable directory, with a trailing '/'

    std::shared_ptr<Platform::Scene> scene;
};

} // namespace Velm::Testing
