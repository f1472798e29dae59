// velm render --ar as a user runs it: one frame to PNG, and the command lines it refuses.
#include <gtest/gtest.h>

#include "VelmProcess.h"
#include "platform/Image.h"

using Velm::Testing::runVelmCommand;
using Velm::Testing::sampleVenuePath;
using Velm::Testing::writeTempFile;

namespace {

// The probe file is written only to learn the directory that writeTempFile uses. Its path is cut
// after the last slash, so /tmp/d/render-probe.txt and never.png give /tmp/d/never.png. The named
// file itself is not created here, which leaves that to the command under test.
std::string outputPath(const std::string& name) {
    const std::string probe = writeTempFile("render-probe.txt", "");
    return probe.substr(0, probe.find_last_of('/') + 1) + name;
}

// The extra arguments go behind the base ones. A case that passes --route or --position a second
// time therefore depends on the later value being the one the command judges.
std::vector<std::string> arFrame(std::vector<std::string> extra) {
    std::vector<std::string> args = {"render", "--ar",       "--venue",    sampleVenuePath(), "--route",
                                     "1:7",    "--position", "620,930,27", "--yaw",           "90"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

TEST(VelmRenderAr, DrawsOneCalibratedFrameWithTheFlightCard) {
    const std::string out = outputPath("ar-frame.png");
    auto run = runVelmCommand(arFrame({"--calibrated", "0", "--flight", "QV418,62,FC,20:44", "--out", out}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("(1080x1920): calibrated, checkpoint sign, clue none, camera heading 90"), std::string::npos)
        << run.out;
    Velm::Platform::Image image;
    ASSERT_TRUE(image.initWithImageFile(out));
    // No --size is given, so these are the command's default dimensions, and they match the size
    // in the printed line.
    EXPECT_EQ(image.getWidth(), 1080);
    EXPECT_EQ(image.getHeight(), 1920);
}

TEST(VelmRenderAr, BeforeCalibrationTheMapDirectionTurnsTheCamera) {
    // The sample venue's map is turned 23.5 degrees.
    auto run = runVelmCommand(arFrame({"--size", "360x640", "--out", outputPath("ar-uncalibrated.png")}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The yaw of 90 plus the map's 23.5 is 113.5, which the message shows as 114. The calibrated
    // run above has the same yaw and a calibration of 0, and stays at 90.
    EXPECT_NE(run.out.find("(360x640): not calibrated, no sign, clue none, camera heading 114"), std::string::npos)
        << run.out;
}

TEST(VelmRenderAr, RefusesCommandLinesItCannotDraw) {
    const std::string out = outputPath("never.png");
    // Exit code 2 stands for a command line that is malformed or incomplete. Exit code 1 stands
    // for one that reads well but fails when carried out, such as an unknown POI or an output path
    // that cannot be written.
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* inErr;
    } cases[] = {
        // Without --ar it is the map, which needs a floor or a POI.
        {{"render", "--venue", sampleVenuePath(), "--out", out}, 2, "give one of --floor and --poi"},
        {arFrame({"--out", out, "--route", "1-7"}), 2, "FROM_POI:TO_POI"},
        {arFrame({"--out", out, "--route", "1:x"}), 2, "two POI ids"},
        {arFrame({"--out", out, "--position", "620,930"}), 2, "X,Y,FLOOR"},
        {arFrame({"--out", out, "--flight", "QV418,62"}), 2, "NUMBER,GATE,STATUS,TIME"},
        {arFrame({"--out", out, "--size", "10x10"}), 2, "WxH"},
        {arFrame({}), 2, "--out FILE.png is required"},
        {arFrame({"--out", out, "--route", "1:99999"}), 1, "no POI with id 99999"},
        {arFrame({"--out", "/nonexistent-dir/frame.png"}), 1, "cannot write /nonexistent-dir/frame.png"},
    };
    for (const Case& c : cases) {
        // The expected text labels a failure, since the cases share the same two assertions.
        SCOPED_TRACE(c.inErr);
        auto run = runVelmCommand(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.find(c.inErr), std::string::npos) << run.err;
    }
}

} // namespace
