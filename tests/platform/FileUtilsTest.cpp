/*
 * Exercises FileUtils against real files: the writable directory, atomic writes, lookup through
 * search paths, and the refusal of names or directories that could lead elsewhere. FileUtils is
 * one shared instance, so the fixture saves its paths before a test and puts them back afterwards,
 * while the files themselves live in a temporary directory made for that test. Failures are
 * checked twice where it matters, by the returned value and by the logged message.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileUtils.h"
#include "support/LogCapture.h"
#include "support/TemporaryDirectory.h"

using Velm::Platform::FileUtils;
using Velm::Testing::LogCapture;

namespace {

class FileUtilsTest : public ::testing::Test {
protected:
    // The paths must be saved before the test body changes them. If the scratch directory could
    // not be made, the failed assertion keeps the body from running.
    void SetUp() override {
        ASSERT_TRUE(scratch.ok());
        dir = scratch.path() + "/";
        savedWritable = files().getWritablePath();
        savedSearch = files().getSearchPaths();
    }
    // Runs before the members are destroyed, so the shared instance no longer points into the
    // scratch directory when that goes away.
    void TearDown() override {
        files().setSearchPaths(savedSearch);
        files().setWritablePath(savedWritable);
    }
    static FileUtils& files() { return FileUtils::getInstance(); }
    // Lists bare names of one level, in no particular order, hidden and temporary files included.
    // The tests therefore compare only lists of one name or none.
    std::vector<std::string> entries(const std::string& d) const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(d)) names.push_back(e.path().filename().string());
        return names;
    }

    Velm::Testing::TemporaryDirectory scratch{"velm-files"};
    // Ends with a slash, so tests can append names directly.
    std::string dir;
    std::string savedWritable;
    std::vector<std::string> savedSearch;
};

TEST_F(FileUtilsTest, WritablePathIsCreatedAndEndsWithASlash) {
    // Given without a closing slash and with two missing levels; the setter has to supply both.
    files().setWritablePath(dir + "store/nested");
    EXPECT_EQ(files().getWritablePath(), dir + "store/nested/");
    EXPECT_TRUE(files().isDirectoryExist(dir + "store/nested"));
}

TEST_F(FileUtilsTest, CreateDirectoryMakesEveryMissingParent) {
    const std::string deep = dir + "maps/12/3";
    EXPECT_FALSE(files().isDirectoryExist(deep));
    EXPECT_TRUE(files().createDirectory(deep));
    EXPECT_TRUE(files().isDirectoryExist(deep));
    EXPECT_TRUE(files().createDirectory(deep)); // already there is fine

    // A regular file now holds the name "plain", so no directory can be made beneath it.
    ASSERT_TRUE(files().writeStringToFile("x", dir + "plain"));
    LogCapture log;
    EXPECT_FALSE(files().createDirectory(dir + "plain/sub")); // a file stands in the way
    EXPECT_TRUE(log.containsFragment("cannot create directory " + dir + "plain/sub"));
}

TEST_F(FileUtilsTest, AtomicWriteReplacesContentAndLeavesNoTemporaryFile) {
    const std::string path = dir + "0_1.png";
    ASSERT_TRUE(files().writeStringToFile("first version", path));
    ASSERT_TRUE(files().writeStringToFile("second", path));
    EXPECT_EQ(files().getStringFromFile(path).value_or("<none>"), "second");
    // The whole listing is compared, so a temporary file left beside the target would fail the
    // test.
    EXPECT_EQ(entries(dir), std::vector<std::string>{"0_1.png"});

    // Zero bytes in the middle show that the length, not a terminator, decides how much is written
    // and read.
    std::vector<std::uint8_t> binary = {0, 1, 2, 0, 255};
    ASSERT_TRUE(files().writeDataToFile(binary, path));
    EXPECT_EQ(files().getDataFromFile(path).value_or(std::vector<std::uint8_t>{}), binary);
    // No data is a valid content: the file ends up empty, and reading it gives an empty vector
    // rather than no value.
    ASSERT_TRUE(files().writeDataToFile(nullptr, 0, path));
    EXPECT_EQ(files().getDataFromFile(path)->size(), 0u);
}

TEST_F(FileUtilsTest, FailedWriteKeepsTheOldFileAndSaysWhy) {
    // The target is a non-empty directory: the rename must fail after the data was written.
    const std::string target = dir + "tile";
    ASSERT_TRUE(files().createDirectory(target));
    ASSERT_TRUE(files().writeStringToFile("kept", target + "/inside"));
    {
        LogCapture log;
        EXPECT_FALSE(files().writeStringToFile("new", target));
        EXPECT_TRUE(log.containsFragment("cannot write file " + target));
    }
    EXPECT_TRUE(files().isDirectoryExist(target));
    EXPECT_EQ(files().getStringFromFile(target + "/inside").value_or(""), "kept");
    // After the failed rename the temporary file must be gone too, leaving just the directory.
    EXPECT_EQ(entries(dir), std::vector<std::string>{"tile"});

    LogCapture log;
    // Writing does not create missing parent directories; the caller has to do that first.
    EXPECT_FALSE(files().writeStringToFile("x", dir + "missing-dir/file"));
    EXPECT_TRUE(log.containsFragment("cannot write file " + dir + "missing-dir/file"));
    EXPECT_FALSE(files().writeStringToFile("x", ""));
}

TEST_F(FileUtilsTest, RelativeNamesResolveThroughSearchPathsInOrder) {
    ASSERT_TRUE(files().createDirectory(dir + "assets"));
    ASSERT_TRUE(files().createDirectory(dir + "downloads"));
    ASSERT_TRUE(files().writeStringToFile("bundled", dir + "assets/icon.png"));
    ASSERT_TRUE(files().writeStringToFile("downloaded", dir + "downloads/icon.png"));
    ASSERT_TRUE(files().writeStringToFile("only here", dir + "downloads/tile.png"));

    // One path is given with a slash and one without; both are stored with it, so a name can
    // simply be appended.
    files().setSearchPaths({dir + "assets", dir + "downloads/"});
    EXPECT_EQ(files().getSearchPaths(), (std::vector<std::string>{dir + "assets/", dir + "downloads/"}));
    // icon.png exists in both directories and the first path wins; tile.png is found only by going
    // on to the second.
    EXPECT_EQ(files().fullPathForFilename("icon.png"), dir + "assets/icon.png");
    EXPECT_EQ(files().fullPathForFilename("tile.png"), dir + "downloads/tile.png");
    EXPECT_EQ(files().getStringFromFile("icon.png").value_or(""), "bundled");
    EXPECT_TRUE(files().isFileExist("tile.png"));
    EXPECT_FALSE(files().isFileExist("absent.png"));
    EXPECT_EQ(files().fullPathForFilename("absent.png"), "");
    EXPECT_FALSE(files().getDataFromFile("absent.png").has_value());

    // The path is already listed as "downloads/", so it must be recognised without its slash and
    // moved to the front, not added again. The order becomes downloads, assets, and icon.png now
    // resolves to the other copy.
    files().addSearchPath(dir + "downloads", /*front=*/true);
    EXPECT_EQ(files().fullPathForFilename("icon.png"), dir + "downloads/icon.png");
    EXPECT_EQ(files().getSearchPaths().size(), 2u); // no duplicate entry

    // Directories are not files, and absolute paths bypass the search.
    EXPECT_FALSE(files().isFileExist(dir + "assets"));
    EXPECT_TRUE(files().isFileExist(dir + "assets/icon.png"));
}

// With no home or data directory set, the fallback under the temporary directory
// must be this user's alone.
TEST_F(FileUtilsTest, TheTemporaryFallbackIsPrivateAndFollowsNoLink) {
    // An optional keeps a variable that was unset apart from one set to an empty string, so each
    // can be restored as it was.
    std::map<std::string, std::optional<std::string>> saved;
    for (const char* name : {"VELM_WRITABLE_DIR", "XDG_DATA_HOME", "HOME", "TMPDIR"}) {
        const char* v = std::getenv(name);
        saved[name] = v ? std::optional<std::string>(v) : std::nullopt;
        unsetenv(name);
    }
    const std::string tmp = dir + "tmp";
    ASSERT_TRUE(files().createDirectory(tmp));
    // Points the fallback into the scratch directory, so the machine's real temporary directory is
    // not touched.
    setenv("TMPDIR", tmp.c_str(), 1);
    const std::string fallback = tmp + "/velm";
    // Uses lstat so that a link is reported as itself and not as its target. A missing path gives
    // 0, which no check here expects.
    auto mode = [](const std::string& p) {
        struct stat st;
        return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0u;
    };

    // An empty path asks FileUtils to choose the directory itself.
    files().setWritablePath("");
    EXPECT_EQ(files().getWritablePath(), fallback + "/");
    EXPECT_EQ(mode(fallback), 0700u);
    files().setWritablePath(""); // already there and private: used again
    EXPECT_EQ(files().getWritablePath(), fallback + "/");
    ::chmod(fallback.c_str(), 0755); // ours, only readable by others: closed and used
    files().setWritablePath("");
    EXPECT_EQ(files().getWritablePath(), fallback + "/");
    EXPECT_EQ(mode(fallback), 0700u);

    // Planted by someone else: a link to their directory, a shared directory, another user's.
    const std::string elsewhere = dir + "elsewhere";
    ASSERT_TRUE(files().createDirectory(elsewhere));
    // One thing found at the fallback's place: how to set it up and the reason expected in the
    // log. An empty reason means that no refusal is checked.
    struct Plant {
        const char* what;
        std::function<void()> make;
        const char* why;
    };
    const std::vector<Plant> plants = {
        {"symbolic link", [&] { ASSERT_EQ(::symlink(elsewhere.c_str(), fallback.c_str()), 0); },
         "it is a symbolic link"},
        {"open to all",
         [&] {
             // The umask can take bits away from the mode given to mkdir, so chmod sets 0777
             // afterwards.
             ASSERT_EQ(::mkdir(fallback.c_str(), 0777), 0);
             ::chmod(fallback.c_str(), 0777);
         },
         "others may write to it"},
        {"another owner",
         [&] {
             // Only root may give a directory away. For other users lchown changes nothing and the
             // directory stays their own, which is why the expected reason is then empty.
             ASSERT_EQ(::mkdir(fallback.c_str(), 0700), 0);
             ::lchown(fallback.c_str(), 4242, 4242);
         },
         ::geteuid() == 0 ? "it belongs to another user" : ""},
    };
    for (const auto& plant : plants) {
        SCOPED_TRACE(plant.what);
        // Clears the previous plant, since symlink and mkdir fail on an existing name. A link is
        // removed itself; its target stays.
        std::filesystem::remove_all(fallback);
        plant.make();
        LogCapture log;
        files().setWritablePath("");
        const std::string chosen = files().getWritablePath();
        if (*plant.why) {
            EXPECT_TRUE(
                log.containsFragment(std::string("refusing writable directory ") + fallback + "/: " + plant.why));
            EXPECT_NE(chosen, fallback + "/");
            // rfind with position 0 tests for a prefix: the replacement is a differently named
            // directory beside the refused one.
            ASSERT_EQ(chosen.rfind(tmp + "/velm-", 0), 0u) << chosen;
            // The closing slash is cut off because lstat would follow a link in a path that ends
            // with one.
            EXPECT_EQ(mode(chosen.substr(0, chosen.size() - 1)), 0700u);
        }
        // Nothing may have been written through the planted link.
        EXPECT_TRUE(entries(elsewhere).empty());
    }

    // The environment belongs to the whole process, so it is put back for the tests that follow.
    for (const auto& [name, value] : saved)
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
}

TEST(FileUtilsPathPart, OnlyPlainPartsAreSafe) {
    struct Case {
        std::string part;
        bool safe;
    };
    // Accepted are letters, digits, dot, underscore and hyphen, from 1 to 255 characters; 256 is
    // one too many. The names "." and ".." are refused as a whole, although dots are allowed. The
    // string with a NUL needs its explicit length of 3, or it would be just "a".
    const std::vector<Case> cases = {
        {"12", true},
        {"v1.2.3", true},
        {"map_image-7", true},
        {"...", true}, // not a parent reference
        {std::string(255, 'a'), true},
        {"", false},
        {".", false},
        {"..", false},
        {"../../../../etc", false},
        {"a/b", false},
        {"a\\b", false},
        {"/etc", false},
        {std::string("a\0b", 3), false},
        {"a b", false},
        {"caf\xc3\xa9", false},
        {"x%2e", false},
        {"~", false},
        {std::string(256, 'a'), false},
    };
    for (const auto& c : cases) EXPECT_EQ(FileUtils::isSafePathPart(c.part), c.safe) << '"' << c.part << '"';
}

TEST_F(FileUtilsTest, RelativeNamesCannotClimbOutOfTheSearchPaths) {
    ASSERT_TRUE(files().createDirectory(dir + "assets/img"));
    // The file really exists one level above the search path, so an empty result below comes from
    // the refusal and not from a missing file.
    ASSERT_TRUE(files().writeStringToFile("secret", dir + "secret.txt"));
    ASSERT_TRUE(files().writeStringToFile("icon", dir + "assets/img/icon.png"));
    files().setSearchPaths({dir + "assets"});

    EXPECT_EQ(files().fullPathForFilename("img/icon.png"), dir + "assets/img/icon.png");
    EXPECT_EQ(files().fullPathForFilename("img/..x.png"), ""); // absent, but not refused
    // The first two names both lead to secret.txt. The third would stay inside assets but is
    // refused as well: a ".." part is enough, wherever it leads.
    for (const std::string name : {"../secret.txt", "img/../../secret.txt", "img/../icon.png", ".."}) {
        LogCapture log;
        EXPECT_EQ(files().fullPathForFilename(name), "") << name;
        EXPECT_FALSE(files().getDataFromFile(name).has_value()) << name;
        EXPECT_FALSE(files().isFileExist(name)) << name;
        EXPECT_TRUE(log.containsFragment("refusing file name that leaves its directory")) << name;
    }
}

TEST_F(FileUtilsTest, RemoveDirectoryTakesEverythingUnderIt) {
    ASSERT_TRUE(files().createDirectory(dir + "maps/1/0"));
    ASSERT_TRUE(files().writeStringToFile("t", dir + "maps/1/0/0_0.png"));
    EXPECT_TRUE(files().removeDirectory(dir + "maps"));
    EXPECT_FALSE(files().isDirectoryExist(dir + "maps"));
    // Removing what is no longer there reports false, so callers can tell the two cases apart.
    EXPECT_FALSE(files().removeDirectory(dir + "maps"));
    ASSERT_TRUE(files().writeStringToFile("t", dir + "f"));
    EXPECT_TRUE(files().removeFile(dir + "f"));
    EXPECT_FALSE(files().isFileExist(dir + "f"));
}

} // namespace
