// `velm view` as a user runs it, under the test's own X server: the sample
// airport served from the build's tiles, a trip walked at ten times speed for
// a few frames, and a screenshot of the window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "VelmProcess.h"
#include "XvfbDisplay.h"
#include "platform/Image.h"
#include "support/LoopbackHttpServer.h"
#include "support/TemporaryDirectory.h"

namespace Velm::Testing {
namespace {

class ViewCommandTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
#ifdef VELM_WINDOW_TESTS_SKIPPED
        return;
#endif
        if (!XvfbDisplay::findProgram().empty()) xvfb = new XvfbDisplay(1600, 1000);
    }
    static void TearDownTestSuite() {
        delete xvfb;
        xvfb = nullptr;
    }
    void SetUp() override {
#ifdef VELM_WINDOW_TESTS_SKIPPED
        GTEST_SKIP() << "the sanitizer build leaves the window tests out: SDL's display libraries leak at exit";
#endif
        if (!xvfb) GTEST_SKIP() << "Xvfb is not installed (the Makefile's deps install it): no window test";
        ASSERT_TRUE(xvfb->ok()) << xvfb->error();
        setenv("DISPLAY", xvfb->name().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        // A tile cache of the test's own: every run starts cold and leaves nothing behind.
        cache = std::make_unique<TemporaryDirectory>("velm-view-cache");
        ASSERT_TRUE(cache->ok());
        setenv("VELM_WRITABLE_DIR", cache->path().c_str(), 1);
    }
    void TearDown() override { unsetenv("VELM_WRITABLE_DIR"); }

    std::unique_ptr<TemporaryDirectory> cache;
    static std::string sampleTiles() { return std::string(VELM_BINARY_DIR) + "/data/sample"; }

    static inline XvfbDisplay* xvfb = nullptr;
};

TEST_F(ViewCommandTest, WalksTheTripAndShowsTheMapBesideThePanel) {
    ASSERT_TRUE(std::filesystem::is_directory(sampleTiles() + "/tiles")) << "the build draws the sample tiles";
    TemporaryDirectory dir("velm-view");
    const std::string shot = dir.file("view.png");
    const VelmRun run =
        runVelmCommand({"view", "--venue", sampleVenuePath(), "--tiles", sampleTiles(), "--from-poi", "20", "--to-poi",
                        "117", "--walk", "--fast", "--size", "480x320", "--frames", "90", "--screenshot", shot});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Check-in Row A to Gate 31: walked "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("not walked"), std::string::npos) << run.out;

    Platform::Image image;
    ASSERT_TRUE(image.initWithImageFile(shot));
    // The map's 480 points and the panel's 300 beside it.
    ASSERT_EQ(image.getWidth(), 780);
    ASSERT_EQ(image.getHeight(), 320);
    // The map shows the floor's tiles (many colours), the panel its dark ground.
    std::set<std::uint32_t> colours;
    for (int y = 0; y < 320; y += 4)
        for (int x = 0; x < 480; x += 4) {
            const auto p = image.getPixel(x, y);
            colours.insert(p.r << 16 | p.g << 8 | p.b);
        }
    EXPECT_GT(colours.size(), 8u);
    const auto panel = image.getPixel(770, 315);
    EXPECT_LT(panel.r + panel.g + panel.b, 3 * 80);
}

// The tiles from a server already running: every address of the venue's tile
// host now points at it.
TEST_F(ViewCommandTest, ATileServerGivenOnTheCommandLineServesTheFloor) {
    LoopbackHttpServer server(sampleTiles());
    ASSERT_TRUE(server.isRunning());
    TemporaryDirectory dir("velm-view");
    const VelmRun run = runVelmCommand({"view", "--venue", sampleVenuePath(), "--tile-server", server.baseURL(),
                                        "--size", "320x240", "--frames", "60", "--screenshot", dir.file("v.png")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_GT(server.requestCount(), 0);
    Platform::Image image;
    ASSERT_TRUE(image.initWithImageFile(dir.file("v.png")));
    EXPECT_EQ(image.getWidth(), 620);
}

TEST_F(ViewCommandTest, BadCommandLinesAndAMissingDisplayAreToldClearly) {
    struct Case {
        std::vector<std::string> args;
        bool withDisplay;
        int exitCode;
        const char* message;
    } cases[] = {
        {{"--tile-server", "ftp://127.0.0.1/"}, true, 2, "--tile-server expects an http:// or https:// address"},
        {{"--tiles", "x", "--tile-server", "http://127.0.0.1/"}, true, 2, "exclude each other"},
        {{"--size", "20x20"}, true, 2, "--size expects WxH"},
        {{"--to-poi", "999999"}, true, 1, "the venue has no POI with id 999999"},
        {{"--frames", "1"}, false, 1, "no display for the window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        if (c.withDisplay) {
            setenv("DISPLAY", xvfb->name().c_str(), 1);
        } else {
            setenv("DISPLAY", ":65000", 1);
        }
        std::vector<std::string> args{"view", "--venue", sampleVenuePath()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const VelmRun run = runVelmCommand(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

} // namespace
} // namespace Velm::Testing
