/*
 * Exercises how LocalizationManager picks text: venue texts come from a map keyed by language id,
 * interface texts are asked of the installed host. For a venue text the stored "LangId" becomes a
 * language code, and the venue's language table turns that code into the id looked up in the text.
 * The fixture points the process-wide key-value store at a temporary file and swaps the language
 * table of the DataManager singleton, so TearDown has to undo both, along with any installed host.
 * The plain tests use static helpers or the shared singleton and need none of that setup.
 */
#include "data/LocalizationManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "data/DataManager.h"
#include "host/HostServices.h"
#include "platform/KeyValueStore.h"

namespace Velm {
namespace {

// Builds its answer from the language code and the key and records the request, so a test can tell
// which language was asked for and that the text came from the host.
class TranslatingHost : public Host::HostServices {
public:
    std::optional<std::string> getLocalizedStringWithSpecifiedLanguage(const std::string& key,
                                                                       const std::string& code) override {
        asked.push_back(key + "/" + code);
        return "[" + code + "]" + key;
    }
    std::vector<std::string> asked;
};

class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side from opening the same file.
        storePath = std::string(::testing::TempDir()) + "velm_localisation_" + std::to_string(::getpid()) + ".sqlite";
        ASSERT_TRUE(Platform::KeyValueStore::getInstance().open(storePath));
        setVenueLanguages({{"en", 1}, {"zh-hk", 2}});
    }
    void TearDown() override {
        // Passes savedLanguages by reference. If SetUp stopped at its ASSERT, saved is still false
        // and setVenueLanguages first copies the current table in, then writes the same table
        // back.
        setVenueLanguages(savedLanguages);
        Host::setHostServices(nullptr);
        // Close before removing, so the store no longer has the file open when it is deleted.
        Platform::KeyValueStore::getInstance().close();
        std::remove(storePath.c_str());
    }
    void setVenueLanguages(const std::map<std::string, int>& languages) {
        auto* store = DataManager::getInstance();
        // Held over both the save and the replacement, so other users of the mutex cannot change
        // the table in between.
        std::lock_guard<std::recursive_mutex> lock(store->getStoreMutex());
        // Only the first swap saves. A test that swaps again would otherwise overwrite the
        // original table with its own.
        if (!saved) {
            savedLanguages = store->languages;
            saved = true;
        }
        store->languages = languages;
    }
    // The getServerLocalizedString overload without a language code takes its language from this
    // entry.
    static void setLangId(int id) {
        Platform::KeyValueStore::getInstance().setInteger("LangId", id);
        Platform::KeyValueStore::getInstance().flush();
    }

    LocalizationManager manager;
    std::string storePath;
    std::map<std::string, int> savedLanguages;
    bool saved = false;
};

TEST_F(LocalizationTest, VenueTextFallsBackToEnglishAndThenToNothing) {
    struct Case {
        const char* what;
        int langId;
        Data::LocalizedText text;
        const char* expected;
    };
    // With the fixture's table, id 2 becomes "zh-hk" and maps back to 2. Id 9 is unknown and
    // becomes "en", which is 1. Id 3 becomes "zh-cn", which the table lacks, so English is used
    // although the text has an entry 3.
    const Case cases[] = {
        {"own language present", 2, {{1, "Gate"}, {2, "Gate B"}}, "Gate B"},
        {"own language missing", 2, {{1, "Gate"}}, "Gate"},
        {"neither own nor English", 2, {{3, "x"}}, ""},
        {"unknown id reads as English", 9, {{1, "Gate"}, {2, "Gate B"}}, "Gate"},
        {"English never falls back further", 1, {{2, "Gate B"}}, ""},
        {"id known to the engine, not to the venue", 3, {{1, "Gate"}, {3, "x"}}, "Gate"},
    };
    for (const auto& c : cases) {
        setLangId(c.langId);
        EXPECT_EQ(manager.getServerLocalizedString(c.text), c.expected) << c.what;
    }
}

TEST_F(LocalizationTest, VenueLanguageTableDecidesTheIds) {
    // Ids of the document matter only through its table: here English is id 7.
    setVenueLanguages({{"en", 7}, {"ko", 5}});
    // "ko" is id 5, which the text lacks, so English is tried as id 7; entry 1 is ignored.
    EXPECT_EQ(manager.getServerLocalizedString({{1, "one"}, {7, "seven"}}, "ko"), "seven");
    EXPECT_EQ(manager.getServerLocalizedString({{5, "five"}, {7, "seven"}}, "ko"), "five");
    // "fr" is not in the table and the text has no entry 7, so nothing is left.
    EXPECT_EQ(manager.getServerLocalizedString({{5, "five"}}, "fr"), "");

    // An empty table gives no id even for English, so entry 1 cannot be found by either overload.
    setVenueLanguages({});
    EXPECT_EQ(manager.getServerLocalizedString({{1, "Gate"}}, "en"), "");
    EXPECT_EQ(manager.getServerLocalizedString({{1, "Gate"}}), "");
}

TEST_F(LocalizationTest, MissingLanguageIdDefaultsToEnglish) {
    Platform::KeyValueStore::getInstance().remove("LangId");
    EXPECT_EQ(manager.getServerLocalizedString({{1, "Gate"}, {2, "Gate B"}}), "Gate");
}

TEST(LocalizationCodes, EngineLanguageIdsMapToCodes) {
    // Ids outside 1 to 5, including zero and negatives, give "en".
    const std::pair<int, const char*> cases[] = {{1, "en"}, {2, "zh-hk"}, {3, "zh-cn"}, {4, "jp"},
                                                 {5, "ko"}, {0, "en"},    {9, "en"},    {-1, "en"}};
    for (const auto& [id, code] : cases) {
        EXPECT_EQ(LocalizationManager::languageCodeForId(id), code) << id;
    }
}

TEST(LocalizationReplace, ReplacesOnlyTheFirstOccurrence) {
    std::string text = "A-A";
    EXPECT_TRUE(LocalizationManager::replaceString(text, "A", "B"));
    EXPECT_EQ(text, "B-A");

    std::string floor = "Go to %s";
    EXPECT_TRUE(LocalizationManager::replaceString(floor, "%s", "L2"));
    EXPECT_EQ(floor, "Go to L2");

    std::string untouched = "Gate";
    EXPECT_FALSE(LocalizationManager::replaceString(untouched, "x", "y"));
    // An empty pattern counts as not found, although std::string::find would report a match at
    // position 0.
    EXPECT_FALSE(LocalizationManager::replaceString(untouched, "", "y"));
    EXPECT_EQ(untouched, "Gate");
}

TEST_F(LocalizationTest, LanguageChangesRegisterTablesAndAlwaysNotify) {
    EXPECT_EQ(manager.getLanguage(), "en");
    EXPECT_EQ(manager.getDefaultLanguage(), "en");
    int notified = 0;
    // The new language is already in place when the callback runs, and setting the same language a
    // second time notifies again, hence the count of 2.
    manager.setLanguageChangedCallback([&] {
        ++notified;
        // The callback may read the language back without deadlocking.
        EXPECT_EQ(manager.getLanguage(), "zh-hk");
    });
    manager.setLanguage("zh-hk");
    manager.setLanguage("zh-hk");
    EXPECT_EQ(notified, 2);

    // An empty function removes the callback, so the count stays at 2.
    manager.setLanguageChangedCallback({});
    manager.setLanguage("ko");
    EXPECT_EQ(notified, 2);

    manager.setDefaultLanguage("jp");
    // An empty name registers no table; otherwise it would show up in the list of names below.
    manager.loadTableNamedIfNeeded("");
    const auto tables = manager.getTables();
    std::vector<std::string> names;
    for (const auto& [name, table] : tables) {
        names.push_back(name);
        EXPECT_TRUE(table.empty());
    }
    // The names come out sorted, not in the order zh-hk, ko, jp in which they were set.
    EXPECT_EQ(names, (std::vector<std::string>{"en", "jp", "ko", "zh-hk"}));
    EXPECT_EQ(manager.getDefaultLanguage(), "jp");
}

TEST_F(LocalizationTest, InterfaceTextsComeFromTheHostInTheAskedLanguage) {
    auto host = std::make_shared<TranslatingHost>();
    Host::setHostServices(host);
    manager.setLanguage("zh-hk");
    EXPECT_EQ(manager.getLocalizedString("KESTRAMAP_LOADING"), "[zh-hk]KESTRAMAP_LOADING");
    EXPECT_EQ(manager.getLocalizedString("KESTRAMAP_LOADING", "ko"), "[ko]KESTRAMAP_LOADING");
    EXPECT_EQ(host->asked, (std::vector<std::string>{"KESTRAMAP_LOADING/zh-hk", "KESTRAMAP_LOADING/ko"}));
    // Asking in a language registers it.
    EXPECT_EQ(manager.getTables().count("ko"), 1u);

    // Without a host the result is empty, not the key itself.
    Host::setHostServices(nullptr);
    EXPECT_EQ(manager.getLocalizedString("KESTRAMAP_LOADING"), "");
}

TEST(LocalizationSingleton, ExistsFromLoadWithEnglishRegistered) {
    auto* instance = LocalizationManager::getInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance, LocalizationManager::getInstance());
    EXPECT_EQ(instance->getTables().count("en"), 1u);
}

} // namespace
} // namespace Velm
