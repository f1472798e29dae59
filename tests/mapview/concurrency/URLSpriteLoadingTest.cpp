// URLSprite and TileLoader against a real server on loopback: when a sprite
// downloads, when it trusts its cache, what it writes, and the limits on
// downloads, retries and pending decodes.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "mapview/TileLoadingFixture.h"
#include "mapview/tiles/TileLoader.h"
#include "mapview/tiles/URLSprite.h"
#include "platform/FileUtils.h"
#include "support/LogCapture.h"

using Velm::MapView::TileLoader;
using Velm::MapView::URLSprite;
using Velm::Platform::Image;
using Velm::Platform::Stage;
using Velm::Testing::LogCapture;
using Velm::Testing::LoopbackHttpServer;
using Fault = LoopbackHttpServer::Fault;

namespace {

// Two colours tell where a shown picture came from: serveTile paints green unless told otherwise,
// and the cache tests store red files, so one pixel separates a download from a cache read.
const Image::Pixel kGreen{30, 160, 60, 255};
const Image::Pixel kRed{200, 30, 30, 255};

// The helpers cover the three places a picture can be: serveTile puts it on the server, preCache
// in the writable directory, and shownColour reads it back from the texture on display. Sprites
// are built by onScreen, which joins them to the running scene so that the fixture's frames drive
// them.
class URLSpriteLoadingTest : public Velm::Testing::TileLoadingFixture {
protected:
    // A sprite on screen, 64 x 64 points at (x, y).
    std::shared_ptr<URLSprite> onScreen(const std::string& path, const std::string& key, const std::string& version,
                                        const std::string& cacheVersion = {}, float x = 10, float y = 10,
                                        URLSprite::LoadedCallback loaded = {}) {
        // The path becomes a full address here, so tests that ask TileLoader about a download must
        // pass server.url(path), not the bare path.
        auto sprite = URLSprite::createWithURL(server.url(path), key, version, cacheVersion, std::move(loaded));
        sprite->setContentSize(Velm::Platform::Size(64, 64));
        sprite->setPosition(x, y);
        scene->addChild(sprite);
        return sprite;
    }
    void serveTile(const std::string& path, Image::Pixel colour = kGreen) {
        server.addFile(path, solidPng(32, 32, colour));
    }
    // A file already in the cache, as an earlier run left it.
    void preCache(const std::string& key, Image::Pixel colour) {
        // dir ends with '/', so rfind finds a separator even for a key without directories. No
        // version is recorded here; a test that needs one sets it in the key/value store itself.
        const std::string full = dir + key;
        Velm::Platform::FileUtils::getInstance().createDirectory(full.substr(0, full.rfind('/')));
        // A failed ASSERT in a helper returns from the helper alone, and the calling test goes on.
        ASSERT_TRUE(Velm::Platform::FileUtils::getInstance().writeDataToFile(solidPng(32, 32, colour), full));
    }
    static Image::Pixel shownColour(const URLSprite& sprite) {
        const auto& node = sprite.getImageNode();
        // Without a picture the result is fully transparent black, which equals neither kGreen nor
        // kRed, so wait conditions can compare colours without checking the node first.
        if (!node || !node->getTexture()) return {0, 0, 0, 0};
        return node->getTexture()->toImage().getPixel(1, 1);
    }
};

TEST_F(URLSpriteLoadingTest, FirstFetchWritesTheFileRecordsTheVersionAndShowsIt) {
    serveTile("tiles/1/0/v1/0/0/0.png");
    LogCapture log;
    int loaded = 0;
    auto sprite =
        onScreen("tiles/1/0/v1/0/0/0.png", "maps/1/0/0_0.png", "v1", "", 10, 10, [&](URLSprite*) { ++loaded; });
    // One wait covers the whole path: download, file write, version record, decode and the
    // creation of the image node.
    ASSERT_TRUE(pumpUntil([&] { return sprite->getImageNode() != nullptr; }));
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_TRUE(cachedFileExists("maps/1/0/0_0.png"));
    EXPECT_EQ(storedVersion("maps/1/0/0_0.png"), "v1");
    EXPECT_TRUE(log.contains("save maps/1/0/0_0.png , v1"));
    EXPECT_EQ(shownColour(*sprite), kGreen);
    // The sprite takes the image's size and fades it in.
    EXPECT_EQ(sprite->getContentSize(), Velm::Platform::Size(32, 32));
    // pumpUntil returns straight after the frame in which the node appeared, so the fade has not
    // ended yet. The 0.3 s step below is enough to finish it.
    EXPECT_LT(sprite->getImageNode()->getOpacity(), 255);
    step(0.3f);
    EXPECT_EQ(sprite->getImageNode()->getOpacity(), 255);
    // Extra frames give a second callback or a second request the chance to show up before the
    // counts are checked.
    pumpFrames(10);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(TileLoader::getInstance().size(), 0u);
}

TEST_F(URLSpriteLoadingTest, LeavingTheScreenDropsTheTextureAndComingBackReadsTheFile) {
    serveTile("a.png");
    auto sprite = onScreen("a.png", "maps/1/0/0_0.png", "v1");
    ASSERT_TRUE(pumpUntil([&] { return sprite->getImageNode() != nullptr; }));
    auto& cache = Stage::getInstance().getTextureCache();
    // The texture cache knows the picture by its full path, while the version store uses the
    // relative key.
    const std::string path = dir + "maps/1/0/0_0.png";
    ASSERT_NE(cache.getTextureForKey(path), nullptr);

    // Far outside the 512 x 512 window, so the sprite has to let go of its node, its load request
    // and the cached texture, though it stays in the scene.
    sprite->setPosition(5000, 5000);
    pumpFrames(3);
    EXPECT_EQ(sprite->getImageNode(), nullptr);
    EXPECT_FALSE(sprite->isLoadRequested());
    EXPECT_EQ(cache.getTextureForKey(path), nullptr);

    sprite->setPosition(10, 10);
    ASSERT_TRUE(pumpUntil([&] { return sprite->getImageNode() != nullptr; }));
    // Still the one request from the start: the picture came back from the file, since its texture
    // had been dropped.
    EXPECT_EQ(server.requestCount(), 1);

    // A new sprite for the same file (the next start of the app) needs no download either.
    auto again = onScreen("a.png", "maps/1/0/0_0.png", "v1", "", 100, 10);
    ASSERT_TRUE(pumpUntil([&] { return again->getImageNode() != nullptr; }));
    EXPECT_EQ(server.requestCount(), 1);
}

// Whether a sprite with a file in the cache downloads, from the recorded version.
TEST_F(URLSpriteLoadingTest, TheRecordedVersionDecidesBetweenCacheAndDownload) {
    // stored is the version in the key/value store, and cacheVersion the version the caller
    // vouches for when nothing is stored. In the third row nothing is stored but cacheVersion
    // equals version, so the red file is shown and v1 gets recorded; in the fourth v0 differs from
    // v1 and the file is downloaded anew.
    struct Case {
        const char* name;
        const char* stored;
        const char* version;
        const char* cacheVersion;
        bool fileCached;
        bool downloads;
        const char* storedAfter;
    } cases[] = {
        {"same version", "v1", "v1", "", true, false, "v1"},
        {"version changed", "v1", "v2", "", true, true, "v2"},
        {"unrecorded, trusted", "", "v1", "v1", true, false, "v1"},
        {"unrecorded, not trusted", "", "v1", "v0", true, true, "v1"},
        {"unrecorded, no cache version", "", "v1", "", true, true, "v1"},
        {"trusted but no file", "", "v1", "v1", false, true, "v1"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "case" + std::to_string(n) + ".png";
        const std::string key = "cases/" + std::to_string(n++) + ".png";
        serveTile(path, kGreen);
        if (c.fileCached) preCache(key, kRed);
        // An empty stored value stands for no record, so the store is left untouched in those
        // rows.
        if (*c.stored) Velm::Platform::KeyValueStore::getInstance().setString(key, c.stored);
        // The server outlives the cases, so its count has to start from zero for each.
        server.resetCounts();
        auto sprite = onScreen(path, key, c.version, c.cacheVersion);
        // Where a download is expected, a node alone does not end the wait: the old red file may
        // be on show before the green one replaces it.
        ASSERT_TRUE(pumpUntil(
            [&] { return sprite->getImageNode() != nullptr && (!c.downloads || shownColour(*sprite) == kGreen); }));
        EXPECT_EQ(server.requestCount(), c.downloads ? 1 : 0);
        EXPECT_EQ(shownColour(*sprite), c.downloads ? kGreen : kRed);
        EXPECT_EQ(storedVersion(key), c.storedAfter);
        sprite->removeFromParent();
    }
}

TEST_F(URLSpriteLoadingTest, ADamagedCachedFileIsFetchedAgainInsteadOfFailingEveryFrame) {
    serveTile("d.png", kGreen);
    const std::string key = "damaged/d.png";
    preCache(key, kRed);
    const std::string full = dir + key;
    // The file keeps the PNG signature but nothing decodable after it. With v1 recorded as well,
    // the version check passes and the damage comes out only when the file is decoded.
    ASSERT_TRUE(Velm::Platform::FileUtils::getInstance().writeStringToFile("\x89PNG\r\n\x1a\nbroken", full));
    Velm::Platform::KeyValueStore::getInstance().setString(key, "v1");
    LogCapture log;
    auto sprite = onScreen("d.png", key, "v1");
    ASSERT_TRUE(pumpUntil([&] { return sprite->getImageNode() != nullptr; }));
    EXPECT_TRUE(log.contains("cannot load damaged/d.png, fetching it again"));
    // Exactly one request: the fresh file replaces the damaged one, and the sprite does not keep
    // asking.
    EXPECT_EQ(server.requestCount("d.png"), 1);
    EXPECT_EQ(shownColour(*sprite), kGreen);
    EXPECT_EQ(storedVersion(key), "v1");
}

TEST_F(URLSpriteLoadingTest, AtMostFiveDownloadsAndEachAddressOnce) {
    for (int i = 0; i < 7; ++i) serveTile("t" + std::to_string(i) + ".png");
    // Held requests stay in flight, which lets the test look at the full queue for as long as it
    // needs.
    server.hold();
    std::vector<std::shared_ptr<URLSprite>> sprites;
    // Seventy points apart, the seven sprites run from x = 10 to x = 430 and all lie in the
    // 512-point window, so the download limit is what keeps two of them waiting.
    for (int i = 0; i < 7; ++i) {
        sprites.push_back(onScreen("t" + std::to_string(i) + ".png", "held/" + std::to_string(i) + ".png", "v1", "",
                                   10.0f + 70.0f * (i % 7), 10));
    }
    // Two more sprites wanting the first address: it is not asked for twice.
    sprites.push_back(onScreen("t0.png", "held/0.png", "v1", "", 10, 200));
    sprites.push_back(onScreen("t0.png", "held/0.png", "v1", "", 80, 200));
    ASSERT_TRUE(pumpUntil([&] { return server.heldCount() == 5; }));
    // Reaching five does not prove a limit; twenty more frames give a sixth request time to
    // appear.
    pumpFrames(20);
    EXPECT_EQ(server.heldCount(), 5);
    EXPECT_EQ(TileLoader::getInstance().size(), 5u);
    // With all five places taken, even an address not seen before is refused.
    EXPECT_FALSE(TileLoader::getInstance().addToQueue("http://elsewhere/x.png"));
    server.release();
    ASSERT_TRUE(pumpUntil([&] {
        for (const auto& s : sprites)
            if (!s->getImageNode()) return false;
        return true;
    }));
    // Nine sprites are served by seven requests, because the three that want t0.png share one
    // download and one cache key.
    EXPECT_EQ(server.requestCount(), 7);
    EXPECT_EQ(server.requestCount("t0.png"), 1);
    EXPECT_EQ(TileLoader::getInstance().size(), 0u);
}

TEST_F(URLSpriteLoadingTest, TheFirstRequestGoesOutAtOnceAndAFailedOneIsRetriedAfterThirtySeconds) {
    // The clock reads less than the retry interval, as in the first seconds of the app.
    Stage::getInstance().setManualTime(1.0);
    serveTile("r.png");
    server.setFault("r.png", Fault::ServerError);
    auto sprite = onScreen("r.png", "retry/r.png", "v1");
    step();
    // Both conditions are needed, as a sprite that has not asked yet is not downloading either.
    // Were an untried sprite treated as last tried at time 0, the clock at 1 s would hold this
    // first request back.
    ASSERT_TRUE(pumpUntil([&] { return server.requestCount() == 1 && !sprite->isDownloading(); }));
    // 29 s and five frames of 1/60 s make about 29.1 s, still short of the interval. The later
    // step of 1.5 s brings it to about 30.6 s and lets the retry out.
    for (int i = 0; i < 29; ++i) step(1.0f);
    pumpFrames(5);
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_FALSE(cachedFileExists("retry/r.png"));
    EXPECT_EQ(storedVersion("retry/r.png"), "");
    EXPECT_EQ(TileLoader::getInstance().size(), 0u);

    server.setFault("r.png", Fault::None);
    step(1.5f);
    ASSERT_TRUE(pumpUntil([&] { return sprite->getImageNode() != nullptr; }));
    EXPECT_EQ(server.requestCount(), 2);
}

TEST_F(URLSpriteLoadingTest, ABrokenResponseIsNeverCachedNorShown) {
    // The last two faults get as far as the file write and are refused there for their format,
    // which the log shows. For the first two no message is checked, just that nothing was stored
    // or shown.
    struct Case {
        Fault fault;
        const char* log;
    } cases[] = {
        {Fault::ServerError, nullptr},
        {Fault::CutOff, nullptr},
        {Fault::HalfImage, "fail to write file : invalid image format"},
        {Fault::NotAnImage, "fail to write file : invalid image format"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        const std::string path = "bad" + std::to_string(n) + ".png";
        const std::string key = "bad/" + std::to_string(n++) + ".png";
        server.addFile(path, solidPng(64, 64, kGreen));
        server.setFault(path, c.fault);
        // A new capture per case keeps a message from an earlier case from satisfying this one.
        LogCapture log;
        server.resetCounts();
        auto sprite = onScreen(path, key, "v1");
        ASSERT_TRUE(pumpUntil([&] { return server.requestCount() == 1 && !sprite->isDownloading(); }));
        pumpFrames(10);
        EXPECT_FALSE(cachedFileExists(key));
        EXPECT_EQ(storedVersion(key), "");
        EXPECT_EQ(sprite->getImageNode(), nullptr);
        if (c.log) {
            EXPECT_TRUE(log.contains(c.log));
        }
        EXPECT_EQ(TileLoader::getInstance().size(), 0u);
        sprite->removeFromParent();
    }
}

TEST_F(URLSpriteLoadingTest, AResponseArrivingAfterTheSpriteIsGoneIsIgnored) {
    serveTile("late.png");
    server.hold();
    auto sprite = onScreen("late.png", "late/late.png", "v1");
    ASSERT_TRUE(pumpUntil([&] { return server.heldCount() == 1; }));
    ASSERT_TRUE(TileLoader::getInstance().contains(server.url("late.png")));
    sprite->removeFromParent();
    // The scene's reference went in the line above and this drops the test's own, so the sprite is
    // destroyed while the server still holds its request.
    sprite.reset();
    // Its download place is given back at once.
    EXPECT_FALSE(TileLoader::getInstance().contains(server.url("late.png")));
    server.release();
    // Time for the released response to arrive and, if it were wrongly handled, to leave a file or
    // a version behind.
    pumpFrames(30);
    EXPECT_FALSE(cachedFileExists("late/late.png"));
    EXPECT_EQ(storedVersion("late/late.png"), "");
}

TEST_F(URLSpriteLoadingTest, ANewAddressDropsTheDownloadOfTheOldOne) {
    serveTile("old.png", kRed);
    serveTile("new.png", kGreen);
    server.hold();
    // With an empty key the cache name comes from the address, so the old and the new address have
    // different names.
    auto sprite = onScreen("old.png", "", "v1");
    ASSERT_TRUE(pumpUntil([&] { return server.heldCount() == 1; }));
    // The change happens while the first request is held, so the red response can still arrive
    // afterwards and must not end up as the new picture.
    sprite->setURL(server.url("new.png"));
    EXPECT_FALSE(TileLoader::getInstance().contains(server.url("old.png")));
    server.release();
    ASSERT_TRUE(pumpUntil([&] { return sprite->getImageNode() != nullptr; }));
    // The picture under the new address's name is the new one.
    EXPECT_EQ(shownColour(*sprite), kGreen);
    EXPECT_EQ(server.requestCount("new.png"), 1);
}

// Sprites come and go while their downloads and decodes are under way (a map
// being panned and zoomed): no place is ever lost and the survivors all load.
TEST_F(URLSpriteLoadingTest, SpritesDestroyedMidFlightLoseNoPlaces) {
    for (int i = 0; i < 24; ++i) serveTile("churn" + std::to_string(i) + ".png");
    // A few milliseconds per response spread the downloads over several frames, so sprites are
    // dropped in different stages of loading.
    server.setDelay(std::chrono::milliseconds(3));
    std::vector<std::shared_ptr<URLSprite>> kept;
    for (int round = 0; round < 6; ++round) {
        std::vector<std::shared_ptr<URLSprite>> batch;
        for (int i = 0; i < 24; ++i) {
            const std::string path = "churn" + std::to_string(i) + ".png";
            batch.push_back(onScreen(path, "churn/" + std::to_string(i) + ".png", "v1", "", 10.0f + 20.0f * (i % 20),
                                     10.0f + 20.0f * (i / 20)));
        }
        // Between two and seven frames pass, so each round interrupts the work at another point.
        pumpFrames(2 + round);
        // Drop every other sprite of the batch, whatever it is doing.
        for (std::size_t i = 0; i < batch.size(); ++i) {
            // Even rounds drop the even indices and odd rounds the odd ones. Twelve sprites
            // survive each round, 72 in all, and each file has both dropped and surviving sprites
            // over the six rounds. The dropped ones are destroyed when batch goes out of scope.
            if ((i + round) % 2 == 0) {
                batch[i]->removeFromParent();
            } else {
                kept.push_back(batch[i]);
            }
        }
    }
    ASSERT_TRUE(pumpUntil(
        [&] {
            for (const auto& s : kept)
                if (!s->getImageNode()) return false;
            return true;
        },
        20.0));
    // A place not given back by a destroyed sprite would still be counted here, after all
    // survivors have loaded.
    EXPECT_EQ(TileLoader::getInstance().size(), 0u);
    EXPECT_EQ(URLSprite::getPendingLoadCount(), 0);
}

// Three decodes may wait at once; each way a sprite stops waiting gives its place back.
TEST_F(URLSpriteLoadingTest, APendingDecodeGivesItsPlaceBackWhenItWillNeverComplete) {
    const char* const ways[] = {"unload", "exit", "cancel"};
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        std::vector<std::shared_ptr<URLSprite>> sprites;
        for (int i = 0; i < 4; ++i) {
            const std::string key = std::string("pending/") + way + std::to_string(i) + ".png";
            preCache(key, kRed);
            // Version and cacheVersion agree, so the cached file is used although no version is
            // recorded. The address is not served at all, and the request count below stays at
            // zero.
            sprites.push_back(onScreen("unused.png", key, "v1", "v1", 10.0f + 70.0f * i, 10));
        }
        // Updates without a frame, so no decode completes in between.
        for (auto& s : sprites) s->update(0);
        // Four sprites asked and three got a place; the fourth has to try again in a later update.
        ASSERT_EQ(URLSprite::getPendingLoadCount(), 3);
        EXPECT_FALSE(sprites[3]->isLoadRequested());
        for (int i = 0; i < 3; ++i) {
            if (std::string(way) == "unload") {
                // Leaving the bounds takes effect in the next update, hence the call after it.
                // Later frames find the sprite on screen again, so it can reload.
                sprites[i]->setInsideBounds(false);
                sprites[i]->update(0);
            } else if (std::string(way) == "exit") {
                sprites[i]->removeFromParent();
            }
        }
        // This cancels all waiting decodes in one call, so it stands outside the loop over the
        // sprites.
        if (std::string(way) == "cancel") Stage::getInstance().getTextureCache().unbindAllImageAsync();
        sprites[3]->update(0);
        EXPECT_TRUE(sprites[3]->isLoadRequested());
        ASSERT_TRUE(pumpUntil([&] { return sprites[3]->getImageNode() != nullptr; }));
        // Sprites that left the scene get no more updates, so waiting for them would run into the
        // time limit.
        if (std::string(way) != "exit") {
            // The others load again too.
            ASSERT_TRUE(pumpUntil([&] {
                for (auto& s : sprites)
                    if (!s->getImageNode()) return false;
                return true;
            }));
        }
        EXPECT_EQ(URLSprite::getPendingLoadCount(), 0);
        EXPECT_EQ(server.requestCount(), 0);
        for (auto& s : sprites) s->removeFromParent();
    }
}

TEST_F(URLSpriteLoadingTest, TextureKeysAreTheLocalPathOrTheAddressDigest) {
    auto named = URLSprite::createWithURL("http://h/x.png", "poi_cat/3.png", "v", "");
    EXPECT_EQ(named->getTextureKey(), "poi_cat/3.png");
    // RFC 1321's test suite: MD5("abc").
    auto digest = URLSprite::createWithURL("abc", "", "v", "");
    EXPECT_EQ(digest->getTextureKey(), "900150983CD24FB0D6963F7D28E17F72.png");
    EXPECT_EQ(URLSprite::create()->getTextureKey(), "D41D8CD98F00B204E9800998ECF8427E.png");
    // Cache names from venue data never leave the cache directory.
    LogCapture log;
    // Parent steps, an absolute path, an empty path part and a space are each refused. The name is
    // not repaired: the key falls back to the digest of the address, as if no name had been given.
    for (const char* unsafe : {"../../etc/passwd", "/etc/passwd", "markers/../../x.png", "markers//x.png", "a b.png"}) {
        auto sprite = URLSprite::createWithURL("abc", unsafe, "v", "");
        EXPECT_EQ(sprite->getTextureKey(), "900150983CD24FB0D6963F7D28E17F72.png") << unsafe;
    }
    EXPECT_TRUE(log.containsFragment("unsafe cache name"));
    // The cache path creates the key's directories.
    auto nested = URLSprite::createWithURL("http://h/x.png", "markers/en/7.png", "v", "");
    // Asking for the path is enough to create markers/en; nothing has been downloaded or written
    // yet.
    EXPECT_EQ(nested->getCachePath(), dir + "markers/en/7.png");
    EXPECT_TRUE(std::filesystem::is_directory(dir + "markers/en"));
}

} // namespace
