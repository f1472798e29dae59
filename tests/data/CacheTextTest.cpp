/*
 * Checks the text form in which a map of strings is kept in the cache, in both directions. An
 * entry is written as key, semicolon, value and comma, and reading splits at those same marks.
 * Text that gives no usable pair is answered with the pair fail and fail instead of an error, so
 * callers meet that key as ordinary data.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "data/DataManager.h"

using Velm::DataManager;
using Entries = std::map<std::string, std::string>;

TEST(CacheTextTest, WritesEntriesInKeyOrderEachFollowedByComma) {
    EXPECT_EQ(DataManager::convertMapIntoString({{"b", "2"}, {"a", "1"}}), "a;1,b;2,");
    EXPECT_EQ(DataManager::convertMapIntoString({}), "");
}

TEST(CacheTextTest, ReadsTextByItsRules) {
    struct Case {
        const char* text;
        Entries expected;
    };
    // The comma ends an entry rather than separating two, which is why an unfinished last entry is
    // lost. In ",,," the three empty entries all turn into the fail pair and fall together under
    // one key.
    const Case cases[] = {
        {"a;1,b;2,", {{"a", "1"}, {"b", "2"}}},
        {"x;1,y;2", {{"x", "1"}}}, // what follows the last "," is not read
        {"a;1,a;2,", {{"a", "1"}}}, // the first entry for a key stays
        {"NO KEY", {{"fail", "fail"}}}, // no "," at all
        {"", {{"fail", "fail"}}},
        {"nosemicolon,", {{"fail", "fail"}}},
        {"k;v;w,", {{"k", "v;w"}}}, // split at the first ";" only
        {",,,", {{"fail", "fail"}}},
        {";,", {{"", ""}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DataManager::convertCachedStringIntoMap(c.text), c.expected) << "text: " << c.text;
    }
}

TEST(CacheTextTest, MapPairSplitsAtFirstSemicolon) {
    EXPECT_EQ(DataManager::getMapPair("k;v;w"), std::make_pair(std::string("k"), std::string("v;w")));
    EXPECT_EQ(DataManager::getMapPair("plain"), std::make_pair(std::string("fail"), std::string("fail")));
}

TEST(CacheTextTest, ReadingBackWrittenTextGivesTheSameMap) {
    Entries written;
    for (int i = 0; i < 500; ++i)
        written["CACHE_POI_MARKER_IMAGE_" + std::to_string(i)] = "img/" + std::to_string(i * 7);
    // The fail pair is included because it must survive the trip like any other entry. The round
    // trip relies on keys without ';' or ',' and values without ','.
    written["fail"] = "fail";
    EXPECT_EQ(DataManager::convertCachedStringIntoMap(DataManager::convertMapIntoString(written)), written);
}
