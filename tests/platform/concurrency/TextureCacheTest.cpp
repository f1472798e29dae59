/*
 * Exercises a texture cache that loads PNG files either at once or in the background. A background
 * load returns a ticket, and its callback is delivered through the task queue, so nothing arrives
 * until the test drains. The fixture writes small images to a scratch directory and collects the
 * deliveries in a list. They come in the order of the requests, failed loads included, while
 * cancelled requests leave no entry.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "platform/TaskQueue.h"
#include "platform/TextureCache.h"
#include "support/LogCapture.h"
#include "support/TemporaryDirectory.h"

using namespace std::chrono_literals;
using Velm::Platform::FileUtils;
using Velm::Platform::Image;
using Velm::Platform::TaskQueue;
using Velm::Platform::Texture;
using Velm::Platform::TextureCache;
using Velm::Testing::LogCapture;

namespace {

struct Loaded {
    std::string name;
    std::shared_ptr<Texture> texture;
    bool onEngineThread;
};

class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.ok());
        dir = scratch.path() + "/";
        // Widths tell the files apart.
        for (int w = 1; w <= 6; ++w) {
            Image img(w, 2);
            img.setPixel(0, 0, {200, 100, 50, 255});
            ASSERT_TRUE(img.saveToFile(path("w" + std::to_string(w))));
        }
        // The text begins with the PNG signature, so looking at the first bytes is not enough to
        // reject the file; it has to fail in decoding.
        ASSERT_TRUE(FileUtils::getInstance().writeStringToFile("\x89PNG\r\n\x1a\nnot really", path("corrupt")));
    }
    std::string path(const std::string& name) const { return dir + name + ".png"; }

    TextureCache::Ticket load(const std::string& name) {
        // The name is captured by value because the callback runs later, in a drain, when the
        // caller's string may be gone.
        return cache.addImageAsync(path(name), [this, name](std::shared_ptr<Texture> t) {
            loaded.push_back({name, std::move(t), queue.isEngineThread()});
        });
    }
    bool drainUntilCount(size_t n) {
        // Gives up after five seconds and returns false. More than n deliveries also end the wait,
        // so tests compare names() to find any that should not be there.
        return queue.drainUntil([&] { return loaded.size() >= n; }, 5s);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& l : loaded) out.push_back(l.name);
        return out;
    }

    Velm::Testing::TemporaryDirectory scratch{"velm-tex"};
    std::string dir;
    // The cache below refers to this queue, so the queue is declared first and thereby destroyed
    // after it.
    TaskQueue queue;
    TextureCache cache{queue};
    std::vector<Loaded> loaded;
};

TEST_F(TextureCacheTest, AsyncLoadsCompleteOnTheEngineThreadInRequestOrder) {
    LogCapture log;
    const std::vector<std::string> order = {"w3", "w1", "corrupt", "w6", "absent", "w2", "w5", "w4"};
    // Even a missing or damaged file gets a ticket other than 0; its failure comes later, as a
    // null texture.
    for (const auto& n : order) EXPECT_NE(load(n), 0u);
    // A request counts as pending until it is delivered, and nothing has been drained yet, so all
    // eight are still counted however far their loading has got.
    EXPECT_EQ(cache.pendingAsyncCount(), order.size());
    ASSERT_TRUE(drainUntilCount(order.size()));
    EXPECT_EQ(names(), order);
    for (const auto& l : loaded) {
        SCOPED_TRACE(l.name);
        EXPECT_TRUE(l.onEngineThread);
        if (l.name == "corrupt" || l.name == "absent") {
            EXPECT_EQ(l.texture, nullptr);
            EXPECT_TRUE(log.contains("cannot load texture " + path(l.name)));
        } else {
            ASSERT_NE(l.texture, nullptr);
            // A texture 3 pixels wide must be the one asked for as w3, so results handed to the
            // wrong request would show here.
            EXPECT_EQ("w" + std::to_string(l.texture->getPixelsWide()), l.name);
            EXPECT_EQ(l.texture->getKey(), path(l.name));
            EXPECT_EQ(cache.getTextureForKey(path(l.name)), l.texture);
        }
    }
    // Of the eight requests two failed, and a failed load leaves no entry in the cache.
    EXPECT_EQ(cache.getTextureCount(), 6u);
    EXPECT_EQ(cache.pendingAsyncCount(), 0u);
}

TEST_F(TextureCacheTest, CancelledRequestsNeverCallBack) {
    load("w1");
    const auto second = load("w2");
    load("w3");
    load("w4");
    load("w4");
    cache.cancelAsync(second);
    cache.unbindImageAsync(path("w4"));
    // Of five requests, the ticket drops w2 and the path drops both loads of w4, which leaves w1
    // and w3.
    EXPECT_EQ(cache.pendingAsyncCount(), 2u);
    ASSERT_TRUE(drainUntilCount(2));
    // Never true, so the queue keeps running for 30 ms and a late callback would be added to the
    // list.
    queue.drainUntil([] { return false; }, 30ms);
    EXPECT_EQ(names(), (std::vector<std::string>{"w1", "w3"}));

    loaded.clear();
    load("w5");
    load("w6");
    cache.unbindAllImageAsync();
    EXPECT_EQ(cache.pendingAsyncCount(), 0u);
    load("w2"); // a request after the cancel still runs
    ASSERT_TRUE(drainUntilCount(1));
    queue.drainUntil([] { return false; }, 30ms);
    EXPECT_EQ(names(), std::vector<std::string>{"w2"});
}

TEST_F(TextureCacheTest, ACachedTextureIsSharedUntilRemoved) {
    auto sync = cache.addImage(path("w2"));
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(cache.addImage(path("w2")), sync);
    load("w1");
    load("w2"); // already cached, but still delivered after w1
    ASSERT_TRUE(drainUntilCount(2));
    EXPECT_EQ(names(), (std::vector<std::string>{"w1", "w2"}));
    // The same object, not a second texture read from the same file.
    EXPECT_EQ(loaded[1].texture, sync);

    cache.removeTexture(sync);
    EXPECT_EQ(cache.getTextureForKey(path("w2")), nullptr);
    cache.removeTextureForKey(path("w1"));
    EXPECT_EQ(cache.getTextureCount(), 0u);
    // Removed from the cache, a texture still held by a sprite stays valid.
    EXPECT_EQ(sync->getPixelsWide(), 2);

    LogCapture log;
    EXPECT_EQ(cache.addImage(path("corrupt")), nullptr);
    EXPECT_TRUE(log.contains("cannot load texture " + path("corrupt")));
    EXPECT_EQ(cache.getTextureCount(), 0u);
}

TEST_F(TextureCacheTest, RelativeNamesUseTheSearchPaths) {
    const auto saved = FileUtils::getInstance().getSearchPaths();
    FileUtils::getInstance().setSearchPaths({dir});
    auto t = cache.addImage("w4.png");
    // The search paths belong to a shared instance, so they are put back before the ASSERT, which
    // could leave the test early.
    FileUtils::getInstance().setSearchPaths(saved);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getKey(), path("w4"));
}

TEST(TextureCacheLifetimeTest, DestroyingTheCacheWithLoadsPendingIsSafe) {
    Velm::Testing::TemporaryDirectory scratch("velm-tex");
    ASSERT_TRUE(scratch.ok());
    const std::string file = scratch.file("a.png");
    ASSERT_TRUE(Image(64, 64).saveToFile(file));
    TaskQueue queue;
    int called = 0;
    {
        TextureCache cache(queue);
        for (int i = 0; i < 20; ++i) cache.addImageAsync(file, [&](std::shared_ptr<Texture>) { ++called; });
        // The pause gives loading a chance to begin, so that the destructor can meet requests at
        // different stages.
        std::this_thread::sleep_for(2ms);
    }
    // Results that were finished before the cache went away may still be waiting here, and running
    // them must not call back.
    queue.drain();
    EXPECT_EQ(called, 0);
}

} // namespace
