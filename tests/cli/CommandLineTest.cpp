// Every subcommand as a user runs it: happy paths and the ways a command line or a file can be wrong.
#include <algorithm>
#include <cctype>
#include <sstream>
#include <fstream>

#include <gtest/gtest.h>

#include "VelmProcess.h"

using Velm::Testing::runVelmCommand;
using Velm::Testing::sampleVenuePath;
using Velm::Testing::writeTempFile;

namespace {

// One row of the table that drives ExitCodeAndOutput. The rows in cases() are brace-initialised in
// member order, so moving or inserting a field means editing them all. The two fragments are plain
// pointers, which is fine for string literals but not for text built at run time.
struct Case {
    // Both the failure message and, through caseName, the source of the test's name, so it has to
    // stay distinct from the other rows.
    const char* what;
    std::vector<std::string> args;
    // In this table 0 is success, 2 is a command line that cannot be accepted (a bad option value,
    // two starts, no destination), and 1 is an acceptable command line whose request fails: an
    // unreadable venue, an unknown id, no route.
    int exitCode;
    const char* inOut; // fragment expected on stdout ("" for none)
    const char* inErr; // fragment expected on stderr ("" for none)
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Case. Without it a failing row would be printed as raw bytes instead of its description.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// Carries no state of its own; TEST_P needs a class derived from TestWithParam to hang the rows
// on.
class VelmCommandLine : public ::testing::TestWithParam<Case> {};

// Runs once per row. The checks are EXPECTs, so a wrong exit code does not hide what was wrong
// with the output.
TEST_P(VelmCommandLine, ExitCodeAndOutput) {
    const Case& c = GetParam();
    auto run = runVelmCommand(c.args);
    // Both streams go into the message, since an unexpected code is usually explained by the
    // stream the row does not look at.
    EXPECT_EQ(run.exitCode, c.exitCode) << "stdout:\n" << run.out << "\nstderr:\n" << run.err;
    // find("") returns 0, so an empty fragment passes whatever the stream holds: "" means "not
    // checked", not "must be silent". The row for venue check on a non-JSON file has both empty
    // and so tests the exit code alone.
    EXPECT_NE(run.out.find(c.inOut), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(c.inErr), std::string::npos) << run.err;
}

std::string venue() { return sampleVenuePath(); }
std::string notJson() { return writeTempFile("not-json.json", "{\"maps\": [1, 2,\n  ]\n"); }
// Two walkways that never meet: no route joins their POIs.
std::string islands() {
    // Nodes 1 and 2 are joined in both directions, and so are 3 and 4, but no path links the
    // pairs. Both POIs exist and share a map, so the search itself must come up empty, not the
    // lookup of an id. The names matter too: a row expects "no route from North Kiosk to South
    // Kiosk".
    return writeTempFile(
        "islands.json",
        R"JSON({"map_scale": 2.0, "languages": [{"id": 1, "code": "en"}], "maps": [{"id": 1, "name": "G"}],
 "nodes": [{"id": 1, "map_id": 1, "x": 0, "y": 0}, {"id": 2, "map_id": 1, "x": 100, "y": 0},
           {"id": 3, "map_id": 1, "x": 0, "y": 300}, {"id": 4, "map_id": 1, "x": 100, "y": 300}],
 "paths": [{"id": 1, "path_type_id": 1, "start_node_id": 1, "end_node_id": 2, "computed_distance": 50, "computed_duration": 40},
           {"id": 2, "path_type_id": 1, "start_node_id": 2, "end_node_id": 1, "computed_distance": 50, "computed_duration": 40},
           {"id": 3, "path_type_id": 1, "start_node_id": 3, "end_node_id": 4, "computed_distance": 50, "computed_duration": 40},
           {"id": 4, "path_type_id": 1, "start_node_id": 4, "end_node_id": 3, "computed_distance": 50, "computed_duration": 40}],
 "pois": [{"id": 10, "map_id": 1, "x": 0, "y": 0, "node_ids": [1], "name": [{"language_id": 1, "content": "North Kiosk"}]},
          {"id": 20, "map_id": 1, "x": 0, "y": 300, "node_ids": [3], "name": [{"language_id": 1, "content": "South Kiosk"}]}]})JSON");
}
// Well-formed JSON with the wrong root, so it gets past the parser and reaches the check on the
// document's shape. pois and venue info word that refusal differently, hence a row for each.
std::string arrayDoc() { return writeTempFile("array.json", "[1, 2, 3]"); }
// 10^5 levels of one shape: every reader of the text must refuse it, not recurse into it.
std::string nested(const char* name, const std::string& open, const std::string& close, const char* lead = "") {
    // The text starts as an object with an empty maps list. What follows must be a member of that
    // object, so a shape whose opening piece has no key of its own passes one in lead.
    std::string text = std::string("{\"maps\":[],") + lead;
    for (int i = 0; i < 100000; ++i) text += open;
    // Closes in equal number, so the brackets balance; with the final brace the whole text is
    // valid JSON and depth is the only ground left for refusing it.
    for (int i = 0; i < 100000; ++i) text += close;
    return writeTempFile(name, text + "}");
}
// The plainest shape, one level per repeat. A bare [ cannot follow the comma after maps, so lead
// supplies the key "deep" once.
std::string deepArrays() { return nested("arrays.json", "[", "]", "\"deep\":"); }
// Each repeat opens four brackets, [ { [ {, and the closing piece undoes them in reverse. The next
// repeat's "areas" key lands inside the innermost object, so areas and sub_areas alternate all the
// way down and the limit of 512 is passed after fewer than 130 repeats.
std::string deepAreas() { return nested("areas.json", "\"areas\":[{\"id\":1,\"sub_areas\":[{", "}]}]"); }
// Same construction as deepAreas, but through the category keys, so that a reader which walks
// categories meets the depth as well.
std::string deepCategories() {
    return nested("categories.json", "\"poi_categories\":[{\"id\":1,\"sub_categories\":[{", "}]}]");
}

// Calling this runs the file builders too, even when a filter selects a single test. Builders used
// by several rows, such as notJson(), give the same name and text each time, so the order of rows
// does not matter. A row holds one fragment per stream; to check two things about one command,
// repeat it under another description, as the zh-hk route from 100 to 60 does.
std::vector<Case> cases() {
    return {
        {"top-level help lists the commands", {"--help"}, 0, "venue check", ""},
        {"an unknown command is a usage error", {"teleport"}, 2, "", "teleport"},
        {"pois lists English names", {"pois", venue()}, 0, "Check-in Row A\tL7", ""},
        {"pois speaks Traditional Chinese", {"pois", venue(), "--lang", "zh-hk"}, 0, "詢問處", ""},
        {"pois as JSON", {"pois", "--venue", venue(), "--json"}, 0, "\"name\":\"Check-in Row A\"", ""},
        {"pois with a non-numeric category", {"pois", venue(), "--category", "gates"}, 2, "", "--category"},
        {"pois with an unknown language", {"pois", venue(), "--lang", "tlh"}, 2, "", "unknown language"},
        {"pois with an unknown option", {"pois", venue(), "--colour"}, 2, "", "--colour"},
        {"pois with a malformed time", {"pois", venue(), "--at", "tomorrow"}, 2, "", "--at"},
        {"a missing venue file", {"pois", "/nonexistent/venue.json"}, 1, "", "no such file"},
        {"a venue file that is not JSON", {"pois", notJson()}, 1, "", "is not valid JSON"},
        {"the position of the JSON fault is given", {"pois", notJson()}, 1, "", "line 2"},
        {"a JSON document that is not an object", {"pois", arrayDoc()}, 1, "", "not a venue document"},
        {"no venue file at all", {"pois"}, 2, "", "venue"},
        {"venue info on the sample", {"venue", "info", venue()}, 0, "L7", ""},
        {"venue info --load still describes the venue", {"venue", "info", "--load", venue()}, 0, "(default)", ""},
        {"venue check passes the sample", {"venue", "check", venue()}, 0, "0 errors", ""},
        {"venue check on a file that is not JSON", {"venue", "check", notJson()}, 1, "", ""},
        {"venue info --load on deep arrays",
         {"venue", "info", "--load", deepArrays()},
         1,
         "",
         "nests deeper than 512 levels"},
        {"venue info --load on deep sub-areas",
         {"venue", "info", "--load", deepAreas()},
         1,
         "",
         "nests deeper than 512 levels"},
        {"venue info --load on deep sub-categories",
         {"venue", "info", "--load", deepCategories()},
         1,
         "",
         "nests deeper"},
        {"route on deep sub-areas",
         {"route", "--venue", deepAreas(), "--from-node", "1", "--to-node", "2"},
         1,
         "",
         "nests deeper"},
        {"route between two POIs names its checkpoints",
         {"route", "--venue", venue(), "--from-poi", "20", "--to-poi", "117", "--k", "2"},
         0,
         "people mover to L5",
         ""},
        {"route lists the step indicators",
         {"route", "--venue", venue(), "--from-poi", "20", "--to-poi", "117", "--k", "1"},
         0,
         "route step indicators",
         ""},
        {"route from a position",
         {"route", "--venue", venue(), "--from-xy", "610,802,28", "--to-poi", "117", "--k", "1"},
         0,
         "security check",
         ""},
        {"route step-free takes lifts",
         {"route", "--venue", venue(), "--from-poi", "20", "--to-poi", "117", "--k", "1", "--step-free"},
         0,
         "lift down to L6",
         ""},
        {"route from node to node",
         {"route", "--venue", venue(), "--from-node", "1", "--to-node", "30", "--k", "1", "--json"},
         0,
         "\"nodes\":[1,30]",
         ""},
        {"route lines in Traditional Chinese",
         {"route", "--venue", venue(), "--from-poi", "100", "--to-poi", "60", "--k", "1", "--lang", "zh-hk"},
         0,
         "：1 條路線\n\n路線 1: 19 min 11 s",
         ""},
        {"route step kinds and floors in Traditional Chinese",
         {"route", "--venue", venue(), "--from-poi", "100", "--to-poi", "60", "--k", "1", "--lang", "zh-hk"},
         0,
         "  - 扶手電梯落往L5 (一號客運大樓)",
         ""},
        {"route step indicators in Korean",
         {"route", "--venue", venue(), "--from-poi", "100", "--to-poi", "60", "--k", "1", "--lang", "ko"},
         0,
         "경로 단계 표시 (경로 1):\n",
         ""},
        {"navigate names the transits in Japanese",
         {"navigate", "--venue", venue(), "--from-poi", "23", "--to-poi", "27", "--lang", "jp"},
         0,
         "次の乗り物：保安検査、その後出国審査",
         ""},
        {"pois counts in Korean", {"pois", venue(), "--lang", "ko"}, 0, "\t영업 중\n", "장소 225곳"},
        {"simulate table in Simplified Chinese",
         {"simulate", "--venue", venue(), "--pairs", "2", "--noise", "0", "--lang", "zh-cn"},
         0,
         "每个噪声水平 2 对地点，种子 1",
         ""},
        {"route to an unknown POI",
         {"route", "--venue", venue(), "--from-poi", "20", "--to-poi", "987654"},
         1,
         "",
         "no POI with id 987654"},
        {"route to an unreachable destination",
         {"route", "--venue", islands(), "--from-poi", "10", "--to-poi", "20"},
         1,
         "",
         "no route from North Kiosk to South Kiosk"},
        {"route with two starts",
         {"route", "--venue", venue(), "--from-poi", "20", "--from-node", "1", "--to-poi", "117"},
         2,
         "",
         "exactly one"},
        {"route with a malformed position",
         {"route", "--venue", venue(), "--from-xy", "610;802", "--to-poi", "117"},
         2,
         "",
         "--from-xy"},
        {"route with k of zero",
         {"route", "--venue", venue(), "--from-poi", "20", "--to-poi", "117", "--k", "0"},
         2,
         "",
         "--k"},
        {"reachable lists nearby places with times",
         {"reachable", "--venue", venue(), "--from-poi", "20", "--within", "60"},
         0,
         "Check-in Row B\t",
         "places within 1 min"},
        {"reachable from an unknown POI",
         {"reachable", "--venue", venue(), "--from-poi", "987654", "--within", "60"},
         1,
         "",
         "no point of interest 987654"},
        {"reachable with a negative time",
         {"reachable", "--venue", venue(), "--from-poi", "20", "--within", "-5"},
         2,
         "",
         "--within"},
        {"reachable without a start", {"reachable", "--venue", venue(), "--within", "60"}, 2, "", "--from-poi"},
        {"navigate walks to the gate and arrives",
         {"navigate", "--venue", venue(), "--from-poi", "20", "--to-poi", "117"},
         0,
         "arrived at the destination",
         ""},
        {"navigate to an unknown POI",
         {"navigate", "--venue", venue(), "--from-poi", "20", "--to-poi", "987654"},
         1,
         "",
         "987654"},
        {"navigate without a destination", {"navigate", "--venue", venue(), "--from-poi", "20"}, 2, "", "--to-poi"},
        {"route from a node to itself",
         {"route", "--venue", venue(), "--from-node", "5", "--to-node", "5"},
         1,
         "",
         "the same node"},
        {"route from a POI to itself",
         {"route", "--venue", venue(), "--from-poi", "20", "--to-poi", "20"},
         1,
         "",
         "the same POI"},
        {"route alternatives say what differs",
         {"route", "--venue", venue(), "--from-poi", "20", "--to-poi", "117", "--alternatives", "3"},
         0,
         "differs: stairs instead of escalator",
         ""},
        {"route alternatives as JSON",
         {"route", "--venue", venue(), "--from-poi", "20", "--to-poi", "117", "--alternatives", "2", "--json"},
         0,
         "\"differs\":[\"stairs instead of escalator\"]",
         ""},
        {"route alternatives with k",
         {"route", "--venue", venue(), "--from-poi", "20", "--to-poi", "117", "--alternatives", "2", "--k", "2"},
         2,
         "",
         "not both"},
        {"route steps name the building",
         {"route", "--venue", venue(), "--from-poi", "20", "--to-poi", "117", "--k", "1"},
         0,
         "L6 (Terminal 1): people mover to L5 (Midfield Concourse)",
         ""},
        {"a start far from every walkway is a warning",
         {"route", "--venue", venue(), "--from-xy", "99999,99999,28", "--to-poi", "117", "--k", "1"},
         0,
         "",
         "from the nearest walkway"},
        {"a re-route names its cause",
         {"navigate", "--venue", venue(), "--from-poi", "99", "--to-poi", "201"},
         0,
         "re-routed (changed floor)",
         ""},
        {"re-routes in JSON name their cause",
         {"navigate", "--venue", venue(), "--from-poi", "99", "--to-poi", "201", "--json"},
         0,
         "\"cause\":\"floor_change\"",
         ""},
        {"a promotion shows its text and place",
         {"navigate", "--venue", venue(), "--from-poi", "20", "--to-poi", "117"},
         0,
         "promotion at Jade Tea House: ",
         ""},
        {"a checkpoint on the same floor names no floor",
         {"navigate", "--venue", venue(), "--from-poi", "20", "--to-poi", "117"},
         0,
         "next transit: security check, then departure immigration",
         ""},
        {"the tool's own lines follow --lang",
         {"navigate", "--venue", venue(), "--from-poi", "20", "--to-poi", "117", "--lang", "zh-hk"},
         0,
         "開始導航",
         ""},
        {"simulate prints its table",
         {"simulate", "--venue", venue(), "--pairs", "2", "--noise", "0"},
         0,
         "off-route",
         ""},
        {"simulate with a bad noise list", {"simulate", "--venue", venue(), "--noise", "0,x"}, 2, "", "--noise"},
        {"venue info as JSON", {"venue", "info", "--json", venue()}, 0, "\"name\":\"L7\"", ""},
        {"venue check as JSON", {"venue", "check", "--json", venue()}, 0, "\"errors\":0", ""},
        {"venue info on a document that is not an object", {"venue", "info", arrayDoc()}, 1, "", "must be an object"},
        {"venue info on a directory", {"venue", "info", "/tmp"}, 1, "", "is a directory"},
        {"version as JSON", {"version", "--json"}, 0, "{\"version\":", ""},
        {"--version", {"--version"}, 0, "velm ", ""},
    };
}

// GoogleTest accepts only letters, digits and underscores in these names and requires them to be
// unique. "the tool's own lines follow --lang" becomes the_tool_s_own_lines_follow___lang. Two
// descriptions that differ only in punctuation would therefore clash.
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // hold for non-ASCII text.
    for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

// The tests appear as Cases/VelmCommandLine.ExitCodeAndOutput/ followed by the row's name, which
// is the form to use in a filter. ValuesIn copies the rows, so the temporary vector may go.
INSTANTIATE_TEST_SUITE_P(Cases, VelmCommandLine, ::testing::ValuesIn(cases()), caseName);

// Compares two runs instead of fixed counts, so places can be added to the sample without touching
// the test, as long as some of them close at night.
TEST(VelmPois, OpenNowAtNightListsFewerPlacesThanAtMidday) {
    // 18:00 UTC is 02:00 in the venue; 04:00 UTC is noon.
    auto night = runVelmCommand({"pois", venue(), "--open-now", "--at", "2026-12-22T18:00"});
    // The venue is eight hours ahead of UTC: 4 + 8 is 12:00 the same day, while the night run's 18
    // + 8 passes midnight and falls on the next local day.
    auto noon = runVelmCommand({"pois", venue(), "--open-now", "--at", "2026-12-22T04:00"});
    // Has to stop the test: a failed run that printed nothing would have fewer lines than noon and
    // satisfy the comparison below.
    ASSERT_EQ(night.exitCode, 0) << night.err;
    ASSERT_EQ(noon.exitCode, 0) << noon.err;
    // Any fixed heading would be counted in both runs and cancel out.
    auto lines = [](const std::string& s) { return std::count(s.begin(), s.end(), '\n'); };
    EXPECT_LT(lines(night.out), lines(noon.out));
    // The tab and line break pin the match to the last column, so a place with "closed" in its
    // name does not trip it.
    EXPECT_EQ(night.out.find("\tclosed\n"), std::string::npos) << "--open-now must drop closed places";
}

// Checks both sides of the filter: sub-categories of the branch are present, other branches are
// absent. Presence alone would also pass if the option were ignored.
TEST(VelmPois, CategoryFilterTakesTheWholeBranch) {
    // Category 3 (shopping) has only sub-categories: its POIs are filed under those.
    auto shopping = runVelmCommand({"pois", venue(), "--category", "3"});
    ASSERT_EQ(shopping.exitCode, 0) << shopping.err;
    // Tabs on both sides match a whole column, not part of a place's name.
    EXPECT_NE(shopping.out.find("\tDuty free\t"), std::string::npos) << shopping.out;
    EXPECT_NE(shopping.out.find("\tFashion\t"), std::string::npos);
    EXPECT_EQ(shopping.out.find("\tGates\t"), std::string::npos);
    EXPECT_EQ(shopping.out.find("\tToilets\t"), std::string::npos);
    // A category the venue does not have is an error, not an empty list.
    auto unknown = runVelmCommand({"pois", venue(), "--category", "424242"});
    // 424242 is a proper number the venue lacks, hence 1; the table's "gates" is not a number at
    // all and gives 2.
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_EQ(unknown.out, "");
    EXPECT_NE(unknown.err.find("no category 424242"), std::string::npos) << unknown.err;
}

// Covers two ways to be without translations: a venue copied away from its usual place, and an
// explicit --translations path that does not exist. Both only warn, unlike an absent venue file,
// which ends with 1.
TEST(VelmNavigate, AVenueWithoutTranslationsWarnsAndSpeaksTheBuiltInTexts) {
    std::ifstream in(sampleVenuePath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Only the venue's own text is copied, under a new name, so nothing that accompanies the
    // sample comes with it.
    const std::string lonely = writeTempFile("venue-without-translations.json", text.str());
    auto run = runVelmCommand({"navigate", "--venue", lonely, "--from-poi", "20", "--to-poi", "117"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("no translations file"), std::string::npos) << run.err;
    // With no translations loaded the instruction must still be spoken, so this proves a fallback
    // text and not just a quiet success.
    EXPECT_NE(run.out.find("Proceed to the security check"), std::string::npos) << run.out;
    auto missing = runVelmCommand({"pois", sampleVenuePath(), "--translations", "/nonexistent/t.json"});
    EXPECT_EQ(missing.exitCode, 0);
    EXPECT_NE(missing.err.find("no translations file /nonexistent/t.json"), std::string::npos) << missing.err;
}

// Walks the same noisy route twice, as text and as JSON, and uses the JSON events as the reference
// count for the text lines.
TEST(VelmNavigate, TextModeKeepsEveryRerouteAndSpokenTextOnOneLine) {
    auto text = runVelmCommand({"navigate", "--venue", sampleVenuePath(), "--from-poi", "20", "--to-poi", "117",
                                "--noise", "50", "--seed", "3"});
    // Noise and seed must match the text run; otherwise the walks could differ and the two counts
    // would not be comparable.
    auto json = runVelmCommand({"navigate", "--venue", sampleVenuePath(), "--from-poi", "20", "--to-poi", "117",
                                "--noise", "50", "--seed", "3", "--json"});
    const auto count = [](const std::string& s, const std::string& what) {
        size_t n = 0;
        for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
        return n;
    };
    // Guards the equality below, which would hold trivially at zero re-routes. If the noise or
    // seed is changed, pick values that still give at least two.
    EXPECT_GT(count(json.out, "\"event\":\"reroute\""), 1u);
    // Relies on the text output saying "re-routed" once per event; a summary line using the word
    // would upset the count.
    EXPECT_EQ(count(text.out, "re-routed"), count(json.out, "\"event\":\"reroute\""));
    // Together with the next check: the instruction's second sentence, "Please...", must follow
    // the first on the same line and not start a line of its own.
    EXPECT_EQ(text.out.find("\n Please"), std::string::npos) << "a spoken line break splits the columns";
    EXPECT_NE(text.out.find("(spoken) \"Proceed to the security check, Please"), std::string::npos);
}

// The limits are in seconds: the table's --within 60 is reported as "places within 1 min", so
// these are a minute and a half and ten minutes from the same start.
TEST(VelmReachable, ALongerTimeReachesEverythingAShorterOneDid) {
    auto near = runVelmCommand({"reachable", "--venue", venue(), "--from-poi", "20", "--within", "90", "--json"});
    auto far = runVelmCommand({"reachable", "--venue", venue(), "--from-poi", "20", "--within", "600", "--json"});
    ASSERT_EQ(near.exitCode, 0) << near.err;
    ASSERT_EQ(far.exitCode, 0) << far.err;
    // Output length serves as a cheap measure of how many places were listed.
    EXPECT_GT(far.out.size(), near.out.size());
    // Two places near the start are looked for in both lists. The comma after the number keeps 21
    // from matching 210 or 211.
    for (const char* id : {"\"id\":21,", "\"id\":22,"}) {
        EXPECT_NE(near.out.find(id), std::string::npos) << id;
        EXPECT_NE(far.out.find(id), std::string::npos) << id;
    }
    // Here too the comma matters: without it an id such as 201 would look like the start.
    EXPECT_EQ(near.out.find("\"id\":20,"), std::string::npos) << "the start is not listed";
}

} // namespace
