/*
 * Exercises venue checking both as a function over JSON text and as the venue check and venue info
 * commands, run through runVelm with captured output streams. For single faults, a small clean
 * venue gets one section swapped, and the reported issues are searched for the expected severity
 * and wording. Malformed and very deeply nested input is built by hand, as it cannot come from
 * that fixture. The command tests read the sample venue on disk and look at exit codes as well as
 * text. The tests pass nothing to one another, so their order does not matter.
 */
#include "Command.h"
#include "VenueChecker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include <stdlib.h>

using Velm::Tools::checkVenueText;
using Velm::Tools::VenueCheckResult;
using Velm::Tools::VenueIssue;

namespace {

// A three-node floor: an entrance, a corridor, and a shop reached by stairs or a lift.
std::string venue(const std::map<std::string, std::string>& overrides = {}) {
    // Each value is raw JSON text pasted in unquoted, so "2" becomes the number 2. The sections
    // depend on each other: POI 1 stands on node 1 and has category 10, the start point, while POI
    // 2 stands on node 3. Paths 1 and 2 join nodes 1 and 2 both ways. From node 2, path 3 is of
    // type 4, marked not_for_disability, and path 4 of type 6 gives the step-free way. An id
    // changed in one section has to be followed up in the others.
    std::map<std::string, std::string> s = {
        {"map_scale", "2"},
        {"languages", R"([{"id":1,"code":"en"}])"},
        {"maps", R"([{"id":1,"name":"L1","tile_size":256,"default":true,
                      "map_images":[{"width":512,"height":256,"zoom_level":0,"version":"v1","threshold":0}]}])"},
        {"nodes",
         R"([{"id":1,"map_id":1,"x":0,"y":0},{"id":2,"map_id":1,"x":10,"y":0},{"id":3,"map_id":1,"x":20,"y":0}])"},
        {"paths", R"([{"id":1,"path_type_id":1,"start_node_id":1,"end_node_id":2},
                      {"id":2,"path_type_id":1,"start_node_id":2,"end_node_id":1},
                      {"id":3,"path_type_id":4,"start_node_id":2,"end_node_id":3},
                      {"id":4,"path_type_id":6,"start_node_id":2,"end_node_id":3}])"},
        {"path_types", R"([{"id":1},{"id":4,"not_for_disability":true},{"id":6}])"},
        {"poi_categories", R"([{"id":10,"is_start_point":true},{"id":20}])"},
        {"pois",
         R"([{"id":1,"map_id":1,"node_ids":[1],"poi_category_ids":[10],"name":[{"language_id":1,"content":"Entrance"}]},
                     {"id":2,"map_id":1,"node_ids":[3],"poi_category_ids":[20],"name":[{"language_id":1,"content":"Shop"}],
                      "schedules":[{"starts_at":"01:00","ends_at":"13:00","days_of_week":[1,2]}]}])"},
        {"date_groups", R"([{"id":1,"name":"holidays","dates":["2026-12-25"]}])"},
    };
    // An override replaces a whole section and is not merged into it. A key the defaults lack,
    // such as areas or uuids, is added as a new section.
    for (const auto& [k, v] : overrides) s[k] = v;
    std::string out = "{";
    for (const auto& [k, v] : s) {
        // An empty override drops its section from the document; writing the key without a value
        // would break the JSON.
        if (v.empty()) continue;
        // The text starts as a lone brace of length 1, so the first section written gets no comma,
        // even if sections ahead of it were dropped.
        out += (out.size() > 1 ? "," : "") + std::string("\"") + k + "\":" + v;
    }
    return out + "}";
}

// Puts one issue on each line, so a failed expectation shows all that was reported and not just
// that something was absent.
std::string dump(const VenueCheckResult& r) {
    std::string s;
    for (const auto& i : r.issues) s += i.line() + "\n";
    return s;
}

// The fault cases rest on this one: an issue in the base venue itself would blur what a swapped
// section causes. The list must be empty, warnings included. The shop is reached over nodes 1, 2
// and 3, and the count of 2 takes in the entrance POI.
TEST(VenueChecker, TheFixtureIsClean) {
    auto r = checkVenueText(venue());
    EXPECT_TRUE(r.issues.empty()) << dump(r);
    EXPECT_EQ(r.summary.entrancePoi, 1);
    EXPECT_EQ(r.summary.reachablePois, 2u);
}

// Some cases hang on a detail of their data. With path 3 as the only way to node 3, the shop is
// still reachable, but over type 4 alone, so a warning is due and not an error. In the last case
// paths 1 and 3 both run from node 1 to node 2, with 10 s and 30 s, while path 2 keeps the shop
// reachable.
TEST(VenueChecker, EachFaultGivesItsLine) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> change;
        VenueIssue::Severity severity;
        // A piece of the issue's line, not the whole of it, so a case may leave out the severity
        // or the location.
        const char* expected;
    } cases[] = {
        {"path to a missing node",
         {{"paths", R"([{"id":1,"path_type_id":1,"start_node_id":1,"end_node_id":9}])"}},
         VenueIssue::Severity::Error,
         "paths[0].end_node_id: path 1 ends at missing node 9"},
        {"repeated path id",
         {{"paths", R"([{"id":1,"start_node_id":1,"end_node_id":2},{"id":1,"start_node_id":2,"end_node_id":3}])"}},
         VenueIssue::Severity::Error,
         "paths[1].id: path id 1 repeats paths[0].id; only the last one is kept"},
        {"repeated path type",
         {{"path_types", R"([{"id":1},{"id":4},{"id":4},{"id":6}])"}},
         VenueIssue::Severity::Error,
         "path type id 4 repeats path_types[1].id; only the first one is kept"},
        {"repeated POI id",
         {{"pois",
           R"([{"id":1,"map_id":1,"node_ids":[1],"poi_category_ids":[10]},{"id":1,"map_id":1,"node_ids":[3]}])"}},
         VenueIssue::Severity::Error,
         "pois[1].id: POI id 1 repeats pois[0].id"},
        {"POI without nodes",
         {{"pois", R"([{"id":1,"map_id":1,"node_ids":[1],"poi_category_ids":[10]},{"id":5,"map_id":1}])"}},
         VenueIssue::Severity::Error,
         "pois[1].node_ids: POI 5 () has no nodes"},
        {"POI on an unknown floor",
         {{"pois",
           R"([{"id":1,"map_id":1,"node_ids":[1],"poi_category_ids":[10]},{"id":5,"map_id":7,"node_ids":[3]}])"}},
         VenueIssue::Severity::Error,
         "pois[1].map_id: POI 5 is on unknown floor 7"},
        {"no path type 1", {{"path_types", R"([{"id":4},{"id":6}])"}}, VenueIssue::Severity::Error, "no path type 1"},
        {"unreachable POI",
         {{"paths", R"([{"id":1,"path_type_id":1,"start_node_id":1,"end_node_id":2}])"}},
         VenueIssue::Severity::Error,
         "pois[1]: POI 2 (Shop) cannot be reached from the entrance, POI 1 (Entrance)"},
        {"reachable only by stairs",
         {{"paths", R"([{"id":1,"start_node_id":1,"end_node_id":2,"path_type_id":1},
                                                   {"id":3,"path_type_id":4,"start_node_id":2,"end_node_id":3}])"}},
         VenueIssue::Severity::Warning,
         "POI 2 (Shop) has no step-free route"},
        {"floor without tiles",
         {{"maps", R"([{"id":1,"name":"L1","default":true}])"}},
         VenueIssue::Severity::Error,
         "maps[0]: floor 1 (L1) has no tiles"},
        {"only outline levels",
         {{"maps", R"([{"id":1,"name":"L1","tile_size":256,"default":true,
                                   "map_images":[{"width":256,"height":256,"zoom_level":1,"version":"v"}]}])"}},
         VenueIssue::Severity::Error,
         "has no tiles: no map image of zoom level 0"},
        {"hour out of range",
         {{"pois", R"([{"id":1,"map_id":1,"node_ids":[1],"poi_category_ids":[10],
                                             "schedules":[{"starts_at":"24:00","ends_at":"9:30","days_of_week":[1]}]}])"}},
         VenueIssue::Severity::Error,
         "pois[0].schedules[0].starts_at: '24:00' is not a time HH:MM"},
        {"short time",
         {{"pois", R"([{"id":1,"map_id":1,"node_ids":[1],"poi_category_ids":[10],
                                      "schedules":[{"starts_at":"08:00","ends_at":"9:30","days_of_week":[1]}]}])"}},
         VenueIssue::Severity::Error,
         "ends_at: '9:30' is not a time HH:MM"},
        {"weekday out of range",
         {{"pois", R"([{"id":1,"map_id":1,"node_ids":[1],"poi_category_ids":[10],
                                                "schedules":[{"starts_at":"08:00","ends_at":"09:30","days_of_week":[8]}]}])"}},
         VenueIssue::Severity::Error,
         "days_of_week[0]: a weekday is 0 to 7"},
        {"impossible date",
         {{"date_groups", R"([{"id":1,"dates":["2026-02-29"]}])"}},
         VenueIssue::Severity::Error,
         "date_groups[0].dates[0]: '2026-02-29' is not a date YYYY-MM-DD"},
        {"coordinate as text",
         {{"nodes", R"([{"id":1,"map_id":1,"x":"0","y":0},{"id":2,"map_id":1},{"id":3,"map_id":1}])"}},
         VenueIssue::Severity::Error,
         "nodes[0].x: expected a number, found a string"},
        {"fractional id",
         {{"paths", R"([{"id":1,"start_node_id":1.5,"end_node_id":2}])"}},
         VenueIssue::Severity::Error,
         "paths[0].start_node_id: expected an integer, found a fractional number"},
        {"section not an array",
         {{"paths", R"({"id":1})"}},
         VenueIssue::Severity::Error,
         "paths: expected an array, found an object"},
        {"element not an object",
         {{"nodes", R"([1,{"id":2,"map_id":1},{"id":3,"map_id":1}])"}},
         VenueIssue::Severity::Error,
         "nodes[0]: expected an object, found an integer"},
        {"bad localised entry",
         {{"pois", R"([{"id":1,"map_id":1,"node_ids":[1],"poi_category_ids":[10],
                                               "name":[{"language_id":"en","content":"x"}]}])"}},
         VenueIssue::Severity::Error,
         "pois[0].name[0].language_id: expected an integer language id"},
        {"area point of three",
         {{"areas", R"([{"id":1,"map_id":1,"coordinates":[[0,0],[10,0,5],[10,10],[0,10]]}])"}},
         VenueIssue::Severity::Warning,
         "areas[0].coordinates[1]: a point has exactly two entries"},
        {"UUID without text",
         {{"uuids", R"([{"id":1,"content":7}])"}},
         VenueIssue::Severity::Error,
         "uuids[0].content: a UUID entry needs its content as a string"},
        {"two paths one way with different times",
         {{"paths", R"([{"id":1,"path_type_id":1,"start_node_id":1,"end_node_id":2,"computed_duration":10},
                        {"id":2,"path_type_id":1,"start_node_id":2,"end_node_id":3,"computed_duration":10},
                        {"id":3,"path_type_id":1,"start_node_id":1,"end_node_id":2,"computed_duration":30}])"}},
         VenueIssue::Severity::Warning,
         "paths[2]: path 3 runs from node 1 to node 2 like path 1 with another duration (30 s against 10 s); routing "
         "uses the one listed last"},
    };
    for (const auto& c : cases) {
        auto r = checkVenueText(venue(c.change));
        // Further issues beside the expected one are allowed, because one fault can bring on
        // others: a sole path from node 1 to the missing node 9 also leaves node 3 with no path to
        // it. Severity is compared too, so an error turned into a warning fails its case even with
        // the same wording.
        auto hit = std::find_if(r.issues.begin(), r.issues.end(), [&](const VenueIssue& i) {
            return i.severity == c.severity && i.line().find(c.expected) != std::string::npos;
        });
        EXPECT_NE(hit, r.issues.end()) << c.what << "\n" << dump(r);
    }
}

TEST(VenueChecker, ParseErrorsGiveLineAndColumn) {
    auto r = checkVenueText("{\n  \"maps\": [1,]\n}");
    ASSERT_EQ(r.issues.size(), 1u);
    EXPECT_EQ(r.issues[0].line(), "error: not valid JSON at line 2, column 14 (offset 15): Invalid value.");
    EXPECT_FALSE(r.summary.parsed);
    // This text is valid JSON, so it gets past the parser and is turned down for having an array
    // at its root.
    auto notObject = checkVenueText("[1, 2]");
    ASSERT_EQ(notObject.errors(), 1u);
    EXPECT_NE(notObject.issues[0].message.find("must be an object"), std::string::npos);
}

TEST(VenueChecker, DeepNestingIsReportedNotRecursedInto) {
    // 200000 open brackets, each with its partner, so the depth is the only thing wrong. Code that
    // called itself once for each level could run out of stack here.
    std::string deep(200000, '[');
    deep += std::string(200000, ']');
    auto r = checkVenueText(deep);
    ASSERT_EQ(r.errors(), 1u);
    // Refused by the reader, as the loader refuses it.
    EXPECT_NE(r.issues[0].message.find("nests deeper than 512 levels"), std::string::npos) << r.issues[0].message;
    EXPECT_FALSE(r.summary.parsed);

    // The second limit needs a document that the reader still accepts. Each of the 100 categories
    // adds an array and an object, so with the root object and the innermost empty array the text
    // nests 202 levels: below 512 for the reader, but well above 32 for categories.
    std::string cats = "{\"poi_categories\":";
    for (int i = 0; i < 100; ++i) cats += "[{\"id\":" + std::to_string(i) + ",\"sub_categories\":";
    cats += "[]";
    for (int i = 0; i < 100; ++i) cats += "}]";
    cats += "}";
    auto c = checkVenueText(cats);
    // Searches all issues instead of expecting exactly one, since this document holds nothing but
    // categories and other messages may stand beside this one.
    EXPECT_TRUE(std::any_of(c.issues.begin(), c.issues.end(), [](const VenueIssue& i) {
        return i.message.find("nest deeper than 32 levels") != std::string::npos;
    })) << dump(c);
}

TEST(VenueChecker, TimeAndDateForms) {
    // Both ends of the day are valid, and hours below 10 need their leading zero.
    for (const char* ok : {"00:00", "23:59", "08:05"}) EXPECT_TRUE(Velm::Tools::isClockTime(ok)) << ok;
    // Hour 24 and minute 60 are one past the range; the others have the right sort of content but
    // the wrong length, characters or separator.
    for (const char* bad : {"24:00", "12:60", "8:00", "08:00:00", "ab:cd", "", "08-00"})
        EXPECT_FALSE(Velm::Tools::isClockTime(bad)) << bad;
    // Two leap days are among these: 2024 divides by 4, and 2000 divides by 400.
    for (const char* ok : {"2026-01-31", "2024-02-29", "2000-02-29"})
        EXPECT_TRUE(Velm::Tools::isCalendarDate(ok)) << ok;
    // 2026 is no leap year, and neither is 1900, which divides by 100 but not by 400. The rest
    // have a month outside 1 to 12, a missing digit or the wrong separator.
    for (const char* bad :
         {"2026-02-29", "1900-02-29", "2026-13-01", "2026-00-10", "2026-1-01", "26-01-01", "2026/01/01"})
        EXPECT_FALSE(Velm::Tools::isCalendarDate(bad)) << bad;
}

std::string samplePath() { return std::string(VELM_SOURCE_DIR) + "/data/sample/venue.json"; }

TEST(VenueCheckCommand, SampleVenuePassesCleanWithItsTiles) {
    std::ostringstream out, err;
    int rc =
        Velm::Tools::runVelm({"venue", "check", "--strict", "--tiles", VELM_SAMPLE_TILES_DIR, samplePath()}, out, err);
    EXPECT_EQ(rc, 0) << out.str() << err.str();
    // The summary text is checked beside the exit code, which pins the warnings at zero whatever
    // the code alone would say.
    EXPECT_NE(out.str().find(": 0 errors, 0 warnings"), std::string::npos) << out.str();
}

TEST(VenueCheckCommand, MissingTilesAndFilesFail) {
    // This directory is not created here. The test counts on no tiles being found under it.
    std::string empty = std::string(VELM_BINARY_DIR) + "/venue-check-empty-tiles";
    std::ostringstream out, err;
    // Missing tiles count as errors, hence exit code 1. The limit of 3 is kept low so that the
    // sample has messages left over, which the last text expectation relies on.
    EXPECT_EQ(Velm::Tools::runVelm({"venue", "check", "--tiles", empty, "--max-messages", "3", samplePath()}, out, err),
              1);
    // Both streams gather the output of all the runs in this test, so the text of the first run is
    // examined before the later ones add to it.
    EXPECT_NE(out.str().find("tiles missing, first " + empty + "/27/0/"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("more messages not shown"), std::string::npos);

    // A venue file that cannot be read gives 1, like a venue with errors. Code 2 is for a wrong
    // command line: no file named, or a negative message limit.
    EXPECT_EQ(Velm::Tools::runVelm({"venue", "check", "/no/such/venue.json"}, out, err), 1);
    EXPECT_EQ(Velm::Tools::runVelm({"venue", "check"}, out, err), 2);
    EXPECT_EQ(Velm::Tools::runVelm({"venue", "check", "--max-messages", "-1", samplePath()}, out, err), 2);
}

// Tile levels whose figures come from a hostile document: each is refused at once, and
// no file outside the tiles directory is ever looked at.
TEST(VenueCheckCommand, TileLevelsFromTheDocumentStayBoundedAndInsideTheDirectory) {
    // mkdtemp writes the generated name over the X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char tmpl[] = "/tmp/velm-check-tiles-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    // Copied only after mkdtemp has filled in the name. The tiles directory lies one step below
    // root, so that root can hold something outside it and be removed as a whole.
    const std::string root = tmpl, tiles = root + "/tiles";
    std::filesystem::create_directories(tiles);
    // What "../../../outside" would find from DIR/1/0/: a complete level, planted beside DIR.
    std::filesystem::create_directories(root + "/outside/0/0");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before any check runs.
    std::ofstream(root + "/outside/0/0/0.png") << "png";

    struct Case {
        const char* what;
        int tileSize;
        std::string image;
        const char* expected;
    };
    // The first three try version names and the last two tile counts. With a tile size of 1 each
    // pixel needs its own tile, so 1000000 by 1000000 pixels make 10^12 tiles, and 2147483647
    // squared is far beyond 32 bits. Walking through such a level would not end in reasonable
    // time, so a lost limit shows up as a hanging test.
    const std::vector<Case> cases = {
        {"a version that climbs out", 256, R"({"width":256,"height":256,"zoom_level":0,"version":"../../../outside"})",
         "cannot name a tile directory"},
        {"a version with a separator", 256, R"({"width":256,"height":256,"zoom_level":0,"version":"v1/../../.."})",
         "cannot name a tile directory"},
        {"an empty version", 256, R"({"width":256,"height":256,"zoom_level":0,"version":""})",
         "cannot name a tile directory"},
        {"sizes that overflow 32 bits", 1, R"({"width":2147483647,"height":2147483647,"zoom_level":0,"version":"v1"})",
         "tiles is more than the 262144 a level can have"},
        {"10^12 tiles", 1, R"({"width":1000000,"height":1000000,"zoom_level":0,"version":"v1"})",
         "1000000 x 1000000 tiles is more than"},
    };
    for (const auto& c : cases) {
        // Only the maps section changes. The floor keeps id 1, because the nodes and POIs of the
        // fixture refer to it.
        const std::string text =
            venue({{"maps", R"([{"id":1,"name":"L1","default":true,"tile_size":)" + std::to_string(c.tileSize) +
                                R"(,"map_images":[)" + c.image + "]}]"}});
        // The second argument names the tiles directory. The fixture tests leave it out and get no
        // messages about tile files, though none exist for their floor.
        const auto r = checkVenueText(text, {tiles});
        const auto hit = std::find_if(r.issues.begin(), r.issues.end(), [&](const VenueIssue& i) {
            return i.severity == VenueIssue::Severity::Error && i.message.find(c.expected) != std::string::npos;
        });
        EXPECT_NE(hit, r.issues.end()) << c.what << "\n" << dump(r);
    }
    // Reached even when a case fails, since the expectation in the loop does not return from the
    // test.
    std::filesystem::remove_all(root);
}

TEST(VenueInfoCommand, DescribesTheSample) {
    std::ostringstream out, err;
    ASSERT_EQ(Velm::Tools::runVelm({"venue", "info", samplePath()}, out, err), 0) << err.str();
    const std::string s = out.str();
    // A closing newline in an expected piece pins the end of the value: "floors: 24" followed by a
    // newline does not match 240 floors. The pieces without one leave the rest of their line open.
    for (const char* line :
         {"floors: 24\n", "  28 L7 (default): ", "languages: en=1 zh-hk=2 zh-cn=3 jp=4 ko=5\n",
          "  10 Automated people mover: 2 paths\n", "  11 Shuttle bus: 2 paths\n", "problems: 0 errors"})
        EXPECT_NE(s.find(line), std::string::npos) << line << "\n" << s;
}

} // namespace
