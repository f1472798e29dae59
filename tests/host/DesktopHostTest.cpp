/*
 * Exercises DesktopHost, the stand-alone implementation of the host services: a key/value store in
 * memory or in SQLite, translations by language, a simulated motion sensor and an analytics
 * recorder. Each test builds its own host, feeds it through setters or files and reads the result
 * back through the same calls the engine side would use. Files live in a directory private to the
 * test, which the fixture creates and removes. Several tests check that a failed load or open
 * leaves the earlier state in place.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <array>
#include <fstream>
#include <limits>
#include <string>

#include <rapidjson/document.h>

#include "host/desktop/DesktopHost.h"
#include "support/LogCapture.h"

using Velm::Host::DesktopHost;
using Velm::Host::HostParameters;
namespace fs = std::filesystem;

namespace {

class DesktopHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id plus test name keeps test processes running side by side out of each other's
        // files.
        dir = fs::temp_directory_path() / ("velm_host_test_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that died before TearDown may have left a directory under the same name, and an
        // old store would spoil the results.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string file(const char* name) const { return (dir / name).string(); }
    fs::path dir;
};

} // namespace

TEST_F(DesktopHostTest, InMemoryStoreAnswersDefaultsUntilSet) {
    DesktopHost host;
    EXPECT_EQ(host.getUserDefaultString("k", "no key"), "no key");
    // The setter answers with the stored value. The separators ; and , inside it must come back
    // unchanged.
    EXPECT_EQ(host.setUserDefaultString("k", "v;1,"), "v;1,");
    EXPECT_EQ(host.getUserDefaultString("k", "no key"), "v;1,");
}

// The inner scope destroys the first host before the second opens the file, so the values can come
// only from disk.
TEST_F(DesktopHostTest, SqliteStoreSurvivesReopening) {
    {
        DesktopHost host;
        ASSERT_TRUE(host.openKeyValueStore(file("store.sqlite")));
        host.setUserDefaultString("POI_MARKER_KEY", "a;1,");
        // Quotes in both key and value must be handled as data; spliced into a statement as they
        // are, they would end the SQL literal early.
        host.setUserDefaultString("quote'); DROP TABLE x; --", "it's fine");
    }
    DesktopHost again;
    ASSERT_TRUE(again.openKeyValueStore(file("store.sqlite")));
    EXPECT_EQ(again.getUserDefaultString("POI_MARKER_KEY", "NO KEY"), "a;1,");
    EXPECT_EQ(again.getUserDefaultString("quote'); DROP TABLE x; --", ""), "it's fine");
}

TEST_F(DesktopHostTest, AValueStoredBeforeACrashIsKept) {
    const std::string path = file("crash.sqlite");
    // The child process stands for the run that dies. It shares the path but not its memory, so
    // the parent can see the value only through the file.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DesktopHost host;
        bool ok = host.openKeyValueStore(path) && host.setUserDefaultString("kept", "yes") == std::string("yes");
        // The exit code is the child's way to report, since assertion failures recorded there
        // would not reach the parent's test result.
        std::_Exit(ok ? 0 : 1); // no destructors, no close: as if the process died
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so normal termination is checked before the
    // code is read.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    DesktopHost host;
    ASSERT_TRUE(host.openKeyValueStore(path));
    EXPECT_EQ(host.getUserDefaultString("kept", "lost"), "yes");
}

TEST_F(DesktopHostTest, AFileThatIsNotAStoreIsLeftAloneAndMemoryKept) {
    const std::string path = file("not_a_store.sqlite");
    { std::ofstream(path) << "plain text, not a database"; }
    DesktopHost host;
    // Stored in memory before the failed open, to show that the failure does not discard earlier
    // values.
    host.setUserDefaultString("k", "v");
    Velm::Testing::LogCapture log;
    EXPECT_FALSE(host.openKeyValueStore(path));
    EXPECT_EQ(host.getUserDefaultString("k", ""), "v");
    // Reading the file back proves that the failed open neither truncated it nor wrote a new
    // database over it.
    std::ifstream in(path);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "plain text, not a database");
    EXPECT_TRUE(log.containsFragment("cannot open the key/value store"));
}

TEST_F(DesktopHostTest, TranslationsByLanguageWithEnglishFallback) {
    DesktopHost host;
    // Before translations are loaded the answer is an empty optional, unlike the empty string a
    // missing key gives afterwards.
    EXPECT_FALSE(host.getLocalizedStringWithSpecifiedLanguage("KESTRAMAP_LOADING", "en").has_value());
    ASSERT_TRUE(host.loadTranslationsText(R"({"en": {"KESTRAMAP_LOADING": "Loading", "ONLY_EN": "English"},
                                             "zh-hk": {"KESTRAMAP_LOADING": "載入中", "BAD": 5}})"));
    struct Case {
        const char* key;
        const char* code;
        const char* expected;
    };
    // The lookup tries the asked language, then English, then gives "". ONLY_EN in zh-hk becomes
    // "English", and ko, which has no table, becomes "Loading". BAD holds the number 5 instead of
    // text and has no English entry, so it ends as "".
    const Case cases[] = {
        {"KESTRAMAP_LOADING", "zh-hk", "載入中"},
        {"KESTRAMAP_LOADING", "en", "Loading"},
        {"ONLY_EN", "zh-hk", "English"},
        {"KESTRAMAP_LOADING", "ko", "Loading"},
        {"MISSING", "en", ""},
        {"BAD", "zh-hk", ""},
    };
    for (const Case& c : cases) {
        // An empty optional never equals a string, so the rows expecting "" also require that a
        // value is present.
        EXPECT_EQ(host.getLocalizedStringWithSpecifiedLanguage(c.key, c.code), std::string(c.expected))
            << c.key << " " << c.code;
    }
}

TEST_F(DesktopHostTest, UnreadableTranslationsKeepTheCurrentOnes) {
    DesktopHost host;
    ASSERT_TRUE(host.loadTranslationsText(R"({"en": {"K": "v"}})"));
    Velm::Testing::LogCapture log;
    // Three ways to fail: text that does not parse, valid JSON whose root is not an object, and a
    // file that does not exist. The table loaded first must survive them all.
    EXPECT_FALSE(host.loadTranslationsText("{broken"));
    EXPECT_FALSE(host.loadTranslationsText("[1]"));
    EXPECT_FALSE(host.loadTranslationsFile(file("missing.json")));
    EXPECT_EQ(host.getLocalizedStringWithSpecifiedLanguage("K", "en"), std::string("v"));
    EXPECT_TRUE(log.containsFragment("cannot read the translations file"));

    { std::ofstream(file("t.json")) << R"({"jp": {"K": "ja"}})"; }
    ASSERT_TRUE(host.loadTranslationsFile(file("t.json")));
    EXPECT_EQ(host.getLocalizedStringWithSpecifiedLanguage("K", "jp"), std::string("ja"));
}

TEST_F(DesktopHostTest, SimulatedMotionSensor) {
    DesktopHost host;
    // A new host reports the identity rotation, with the 1 in the first place, and zero angles.
    EXPECT_EQ(host.getQuaternion(), (std::array<float, 4>{1, 0, 0, 0}));
    EXPECT_EQ(host.getOrientation(), (std::array<float, 3>{0, 0, 0}));
    host.setOrientation({1.5f, -0.25f, 0.125f});
    host.setQuaternion({0.5f, 0.5f, 0.5f, 0.5f});
    // The values are exact binary fractions, so comparing floats with == holds here.
    EXPECT_EQ(host.getOrientation(), (std::array<float, 3>{1.5f, -0.25f, 0.125f}));
    EXPECT_EQ(host.getQuaternion(), (std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f}));
    // Switching the sensor off hides the readings set above: both getters answer an empty
    // optional, not the last or a zero value.
    host.setMotionSensorAvailable(false);
    EXPECT_FALSE(host.getOrientation().has_value());
    EXPECT_FALSE(host.getQuaternion().has_value());
}

TEST_F(DesktopHostTest, AnalyticsKeepTypedValuesInMemoryAndAsJsonLines) {
    DesktopHost host;
    host.setAnalyticsFile(file("events.jsonl"));
    // Awkward values for JSON: a quote and a line break that need escaping, 2 to the power 40,
    // which does not fit in 32 bits, and a NaN, which JSON cannot write as a number.
    HostParameters first{{"count", int32_t(3)},     {"ratio", 0.5f}, {"name", std::string("a\"b\n")},
                         {"big", int64_t(1) << 40}, {"flag", true},  {"odd", std::numeric_limits<double>::quiet_NaN()}};
    EXPECT_TRUE(host.logEvent("Main_Gesture", first));
    EXPECT_TRUE(host.logEvent("Ar_Calibrate_Start", {}));

    auto events = host.recordedEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "Main_Gesture");
    EXPECT_EQ(std::get<int32_t>(events[0].parameters.at("count")), 3);
    EXPECT_EQ(std::get<float>(events[0].parameters.at("ratio")), 0.5f);

    // The host is still alive here, so each event must have reached the file by the time logEvent
    // returned.
    std::ifstream in(file("events.jsonl"));
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    // One line per event. An unescaped line break in "name" would split the first event and raise
    // this count.
    ASSERT_EQ(lines.size(), 2u);
    rapidjson::Document doc;
    doc.Parse(lines[0].c_str());
    ASSERT_FALSE(doc.HasParseError()) << lines[0];
    EXPECT_STREQ(doc["event"].GetString(), "Main_Gesture");
    const auto& params = doc["parameters"];
    // The type is written beside the value, because a JSON number alone would not tell an int from
    // a float.
    EXPECT_STREQ(params["count"]["type"].GetString(), "int");
    EXPECT_EQ(params["count"]["value"].GetInt(), 3);
    EXPECT_STREQ(params["ratio"]["type"].GetString(), "float");
    EXPECT_STREQ(params["name"]["value"].GetString(), "a\"b\n");
    EXPECT_EQ(params["big"]["value"].GetInt64(), int64_t(1) << 40);
    EXPECT_TRUE(params["flag"]["value"].GetBool());
    // NaN is stored as the text "nan", which keeps the line parseable.
    EXPECT_STREQ(params["odd"]["value"].GetString(), "nan");

    host.clearRecordedEvents();
    EXPECT_TRUE(host.recordedEvents().empty());
}
