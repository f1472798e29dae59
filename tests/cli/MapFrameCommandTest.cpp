// velm render (the map) and velm navigate --frames as a user runs them: frames
// drawn by the real map scene from the build's own tiles, and the command lines
// they refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "VelmProcess.h"
#include "platform/Image.h"

using Velm::Testing::runVelmCommand;
using Velm::Testing::sampleVenuePath;
using Velm::Testing::writeTempFile;

namespace {

std::string scratchDir() {
    const std::string probe = writeTempFile("map-frame-probe.txt", "");
    return probe.substr(0, probe.find_last_of('/') + 1);
}

// Distinct colours in a sample of the frame's pixels: a blank or one-colour frame has very few.
std::size_t coloursIn(const Velm::Platform::Image& image) {
    std::set<std::uint32_t> seen;
    for (int y = 0; y < image.getHeight(); y += 7)
        for (int x = 0; x < image.getWidth(); x += 7) {
            const auto p = image.getPixel(x, y);
            seen.insert((std::uint32_t(p.r) << 24) | (std::uint32_t(p.g) << 16) | (std::uint32_t(p.b) << 8) | p.a);
        }
    return seen.size();
}

TEST(VelmRenderMap, DrawsTheGateWithTheRouteFromTheBuildsTiles) {
    const std::string out = scratchDir() + "gate.png";
    auto run =
        runVelmCommand({"render", "--venue", sampleVenuePath(), "--poi", "117", "--route", "20:117", "--out", out});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, out + "\n");
    EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
    Velm::Platform::Image image;
    ASSERT_TRUE(image.initWithImageFile(out));
    EXPECT_EQ(image.getWidth(), 720);
    EXPECT_EQ(image.getHeight(), 1280);
    EXPECT_GT(coloursIn(image), 20u) << "tiles, labels and the route, not a blank frame";
}

// How much bluer than red a frame is on a ring sector around (cx, cy): the
// heading cone is the only wide translucent blue there. Angles clockwise from up;
// the sector leaves out a band along its axis, where the route line may run.
double blueIn(const Velm::Platform::Image& image, int cx, int cy, double towardsDegrees) {
    double sum = 0.0;
    int n = 0;
    for (double off : {-24.0, -18.0, -12.0, 12.0, 18.0, 24.0}) {
        const double a = (towardsDegrees + off) * 3.14159265358979 / 180.0;
        for (int r = 40; r <= 70; r += 3) {
            const auto p = image.getPixel(cx + static_cast<int>(std::lround(r * std::sin(a))),
                                          cy - static_cast<int>(std::lround(r * std::cos(a))));
            sum += static_cast<double>(p.b) - static_cast<double>(p.r);
            ++n;
        }
    }
    return sum / n;
}

TEST(VelmRenderMap, FollowModeConeFacesAlongTheRouteWithoutACompass) {
    // The frames of make demo: at the start the route leads up from the dot; at
    // the gate the user has come down the last corridor.
    const std::string venue = sampleVenuePath();
    struct Case {
        const char* name;
        std::vector<std::string> where;
        double facing;
    } cases[] = {
        {"start", {"--poi", "20", "--position", "610.7,802,28"}, 0.0},
        {"arrival", {"--poi", "117", "--position", "1652,320,40"}, 180.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = scratchDir() + "cone-" + c.name + ".png";
        std::vector<std::string> args = {"render", "--venue", venue, "--route", "20:117", "--mode",
                                         "follow", "--scale", "1.5", "--out",   out};
        args.insert(args.end(), c.where.begin(), c.where.end());
        auto run = runVelmCommand(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        Velm::Platform::Image image;
        ASSERT_TRUE(image.initWithImageFile(out));
        // Following keeps the dot at the window's centre.
        const int cx = image.getWidth() / 2, cy = image.getHeight() / 2;
        const double ahead = blueIn(image, cx, cy, c.facing);
        for (double other : {90.0, 180.0, 270.0}) {
            EXPECT_GT(ahead, blueIn(image, cx, cy, c.facing + other) + 20.0) << "turned by " << other;
        }
    }
}

TEST(VelmRenderMap, RefusesCommandLinesItCannotDraw) {
    const std::string out = scratchDir() + "never.png";
    const std::string venue = sampleVenuePath();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* inErr;
    } cases[] = {
        {{"render", "--venue", venue, "--floor", "28", "--poi", "20", "--out", out}, 2, "one of --floor and --poi"},
        {{"render", "--venue", venue, "--floor", "28"}, 2, "--out is required"},
        {{"render", "--venue", venue, "--floor", "28", "--mode", "fly", "--out", out}, 2, "free, follow or locate"},
        {{"render", "--venue", venue, "--floor", "28", "--size", "10x10", "--out", out}, 2, "WxH"},
        {{"render", "--venue", venue, "--floor", "28", "--position", "1,2", "--out", out}, 2, "X,Y,FLOOR"},
        {{"render", "--venue", venue, "--floor", "28", "--route", "20-117", "--out", out}, 2, "FROM_POI:TO_POI"},
        {{"render", "--venue", venue, "--floor", "28", "--tiles", "a", "--tile-server", "http://x/", "--out", out},
         2,
         "not both"},
        {{"render", "--venue", venue, "--floor", "99999", "--out", out}, 1, "no floor with id 99999"},
        {{"render", "--venue", venue, "--poi", "99999", "--out", out}, 1, "no POI with id 99999"},
        {{"render", "--venue", venue, "--floor", "28", "--tiles", "/nonexistent-tiles", "--out", out},
         1,
         "no tiles under /nonexistent-tiles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inErr);
        auto run = runVelmCommand(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.find(c.inErr), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(VelmNavigateFrames, OneFramePerFixAndTheDotMoves) {
    const std::string dir = scratchDir() + "walk";
    auto run = runVelmCommand({"navigate", "--venue", sampleVenuePath(), "--from-poi", "20", "--to-poi", "21", "--size",
                               "360x640", "--frames", dir});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::size_t frames = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) frames += entry.path().extension() == ".png";
    // The fix at the start, then one per fix of the walk.
    const auto walked = run.out.find("walked ");
    ASSERT_NE(walked, std::string::npos) << run.out;
    const std::size_t fixes = std::stoul(run.out.substr(walked + 7));
    EXPECT_EQ(frames, fixes + 1);
    EXPECT_NE(run.err.find("wrote " + std::to_string(frames) + " frames"), std::string::npos) << run.err;
    Velm::Platform::Image first, last;
    ASSERT_TRUE(first.initWithImageFile(dir + "/frame_0000.png"));
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%04zu.png", frames - 1);
    ASSERT_TRUE(last.initWithImageFile(dir + name));
    EXPECT_EQ(first.getWidth(), 360);
    EXPECT_NE(first.encodePng(), last.encodePng()) << "the map follows the walker";
}

} // namespace
