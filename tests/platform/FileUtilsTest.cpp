#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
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
    void SetUp() override {
        ASSERT_TRUE(scratch.ok());
        dir = scratch.path() + "/";
        savedWritable = files().getWritablePath();
        savedSearch = files().getSearchPaths();
    }
    void TearDown() override {
        files().setSearchPaths(savedSearch);
        files().setWritablePath(savedWritable);
    }
    static FileUtils& files() { return FileUtils::getInstance(); }
    std::vector<std::string> entries(const std::string& d) const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(d)) names.push_back(e.path().filename().string());
        return names;
    }

    Velm::Testing::TemporaryDirectory scratch{"velm-files"};
    std::string dir;
    std::string savedWritable;
    std::vector<std::string> savedSearch;
};

TEST_F(FileUtilsTest, WritablePathIsCreatedAndEndsWithASlash) {
    files().setWritablePath(dir + "store/nested");
    EXPECT_EQ(files().getWritablePath(), dir + "store/nested/");
    EXPECT_TRUE(files().isDirectoryExist(dir + "store/nested"));
}

TEST_F(FileUtilsTest, CreateDirectoryMakesEveryMissingParent) {
    const std::string deep = dir + "maps/12/3";
    EXPECT_FALSE(files().isDirectoryExist(deep));
    EXPECT_TRUE(files().createDirectory(deep));
    EXPECT_TRUE(files().isDirectoryExist(deep));
    EXPECT_TRUE(files().createDirectory(deep));  // already there is fine

    ASSERT_TRUE(files().writeStringToFile("x", dir + "plain"));
    LogCapture log;
    EXPECT_FALSE(files().createDirectory(dir + "plain/sub"));  // a file stands in the way
    EXPECT_TRUE(log.containsFragment("cannot create directory " + dir + "plain/sub"));
}

TEST_F(FileUtilsTest, AtomicWriteReplacesContentAndLeavesNoTemporaryFile) {
    const std::string path = dir + "0_1.png";
    ASSERT_TRUE(files().writeStringToFile("first version", path));
    ASSERT_TRUE(files().writeStringToFile("second", path));
    EXPECT_EQ(files().getStringFromFile(path).value_or("<none>"), "second");
    EXPECT_EQ(entries(dir), std::vector<std::string>{"0_1.png"});

    std::vector<std::uint8_t> binary = {0, 1, 2, 0, 255};
    ASSERT_TRUE(files().writeDataToFile(binary, path));
    EXPECT_EQ(files().getDataFromFile(path).value_or(std::vector<std::uint8_t>{}), binary);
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
    EXPECT_EQ(entries(dir), std::vector<std::string>{"tile"});

    LogCapture log;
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

    files().setSearchPaths({dir + "assets", dir + "downloads/"});
    EXPECT_EQ(files().getSearchPaths(), (std::vector<std::string>{dir + "assets/", dir + "downloads/"}));
    EXPECT_EQ(files().fullPathForFilename("icon.png"), dir + "assets/icon.png");
    EXPECT_EQ(files().fullPathForFilename("tile.png"), dir + "downloads/tile.png");
    EXPECT_EQ(files().getStringFromFile("icon.png").value_or(""), "bundled");
    EXPECT_TRUE(files().isFileExist("tile.png"));
    EXPECT_FALSE(files().isFileExist("absent.png"));
    EXPECT_EQ(files().fullPathForFilename("absent.png"), "");
    EXPECT_FALSE(files().getDataFromFile("absent.png").has_value());

    files().addSearchPath(dir + "downloads", /*front=*/true);
    EXPECT_EQ(files().fullPathForFilename("icon.png"), dir + "downloads/icon.png");
    EXPECT_EQ(files().getSearchPaths().size(), 2u);  // no duplicate entry

    // Directories are not files, and absolute paths bypass the search.
    EXPECT_FALSE(files().isFileExist(dir + "assets"));
    EXPECT_TRUE(files().isFileExist(dir + "assets/icon.png"));
}

TEST(FileUtilsPathPart, OnlyPlainPartsAreSafe) {
    struct Case {
        std::string part;
        bool safe;
    };
    const std::vector<Case> cases = {
        {"12", true},
        {"v1.2.3", true},
        {"map_image-7", true},
        {"...", true},  // not a parent reference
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
    ASSERT_TRUE(files().writeStringToFile("secret", dir + "secret.txt"));
    ASSERT_TRUE(files().writeStringToFile("icon", dir + "assets/img/icon.png"));
    files().setSearchPaths({dir + "assets"});

    EXPECT_EQ(files().fullPathForFilename("img/icon.png"), dir + "assets/img/icon.png");
    EXPECT_EQ(files().fullPathForFilename("img/..x.png"), "");  // absent, but not refused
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
    EXPECT_FALSE(files().removeDirectory(dir + "maps"));
    ASSERT_TRUE(files().writeStringToFile("t", dir + "f"));
    EXPECT_TRUE(files().removeFile(dir + "f"));
    EXPECT_FALSE(files().isFileExist(dir + "f"));
}

} // namespace
