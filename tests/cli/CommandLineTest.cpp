// Every subcommand as a user runs it: happy paths and the ways a command line or a file can be wrong.
#include <algorithm>
#include <cctype>

#include <gtest/gtest.h>

#include "VelmProcess.h"

using Velm::Testing::runVelmCommand;
using Velm::Testing::sampleVenuePath;
using Velm::Testing::writeTempFile;

namespace {

struct Case {
    const char* what;
    std::vector<std::string> args;
    int exitCode;
    const char* inOut; // fragment expected on stdout ("" for none)
    const char* inErr; // fragment expected on stderr ("" for none)
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class VelmCommandLine : public ::testing::TestWithParam<Case> {};

TEST_P(VelmCommandLine, ExitCodeAndOutput) {
    const Case& c = GetParam();
    auto run = runVelmCommand(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << "stdout:\n" << run.out << "\nstderr:\n" << run.err;
    EXPECT_NE(run.out.find(c.inOut), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(c.inErr), std::string::npos) << run.err;
}

std::string venue() { return sampleVenuePath(); }
std::string notJson() { return writeTempFile("not-json.json", "{\"maps\": [1, 2,\n  ]\n"); }
std::string arrayDoc() { return writeTempFile("array.json", "[1, 2, 3]"); }
// 10^5 levels of one shape: every reader of the text must refuse it, not recurse into it.
std::string nested(const char* name, const std::string& open, const std::string& close, const char* lead = "") {
    std::string text = std::string("{\"maps\":[],") + lead;
    for (int i = 0; i < 100000; ++i) text += open;
    for (int i = 0; i < 100000; ++i) text += close;
    return writeTempFile(name, text + "}");
}
std::string deepArrays() { return nested("arrays.json", "[", "]", "\"deep\":"); }
std::string deepAreas() { return nested("areas.json", "\"areas\":[{\"id\":1,\"sub_areas\":[{", "}]}]"); }
std::string deepCategories() {
    return nested("categories.json", "\"poi_categories\":[{\"id\":1,\"sub_categories\":[{", "}]}]");
}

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
        {"venue check passes the sample", {"venue", "check", venue()}, 0, "0 errors", ""},
        {"venue check on a file that is not JSON", {"venue", "check", notJson()}, 1, "", ""},
        {"venue info --load on deep arrays", {"venue", "info", "--load", deepArrays()}, 1, "", "nests deeper than 512 levels"},
        {"venue info --load on deep sub-areas", {"venue", "info", "--load", deepAreas()}, 1, "", "nests deeper than 512 levels"},
        {"venue info --load on deep sub-categories", {"venue", "info", "--load", deepCategories()}, 1, "", "nests deeper"},
        {"route on deep sub-areas", {"route", "--venue", deepAreas(), "--from-node", "1", "--to-node", "2"}, 1, "", "nests deeper"},
        {"route between two POIs names its checkpoints", {"route", "--venue", venue(), "--from-poi", "20", "--to-poi", "117", "--k", "2"}, 0, "people mover to L5", ""},
        {"route lists the step indicators", {"route", "--venue", venue(), "--from-poi", "20", "--to-poi", "117", "--k", "1"}, 0, "route step indicators", ""},
        {"route from a position", {"route", "--venue", venue(), "--from-xy", "610,802,28", "--to-poi", "117", "--k", "1"}, 0, "security check", ""},
        {"route step-free takes lifts", {"route", "--venue", venue(), "--from-poi", "20", "--to-poi", "117", "--k", "1", "--step-free"}, 0, "lift down to L6", ""},
        {"route from node to node", {"route", "--venue", venue(), "--from-node", "1", "--to-node", "30", "--k", "1", "--json"}, 0, "\"nodes\":[1,30]", ""},
        {"route to an unknown POI", {"route", "--venue", venue(), "--from-poi", "20", "--to-poi", "987654"}, 1, "", "no POI with id 987654"},
        {"route to an unreachable destination", {"route", "--venue", venue(), "--from-poi", "20", "--to-poi", "37"}, 1, "", "no route from Check-in Row A"},
        {"route with two starts", {"route", "--venue", venue(), "--from-poi", "20", "--from-node", "1", "--to-poi", "117"}, 2, "", "exactly one"},
        {"route with a malformed position", {"route", "--venue", venue(), "--from-xy", "610;802", "--to-poi", "117"}, 2, "", "--from-xy"},
        {"route with k of zero", {"route", "--venue", venue(), "--from-poi", "20", "--to-poi", "117", "--k", "0"}, 2, "", "--k"},
        {"reachable lists nearby places with times", {"reachable", "--venue", venue(), "--from-poi", "20", "--within", "60"}, 0, "Check-in Row B\t", "places within 1 min"},
        {"reachable from an unknown POI", {"reachable", "--venue", venue(), "--from-poi", "987654", "--within", "60"}, 1, "", "no point of interest 987654"},
        {"reachable with a negative time", {"reachable", "--venue", venue(), "--from-poi", "20", "--within", "-5"}, 2, "", "--within"},
        {"reachable without a start", {"reachable", "--venue", venue(), "--within", "60"}, 2, "", "--from-poi"},
        {"navigate walks to the gate and arrives", {"navigate", "--venue", venue(), "--from-poi", "20", "--to-poi", "117"}, 0, "arrived at the destination", ""},
        {"navigate to an unknown POI", {"navigate", "--venue", venue(), "--from-poi", "20", "--to-poi", "987654"}, 1, "", "987654"},
        {"navigate without a destination", {"navigate", "--venue", venue(), "--from-poi", "20"}, 2, "", "--to-poi"},
    };
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, VelmCommandLine, ::testing::ValuesIn(cases()), caseName);

TEST(VelmPois, OpenNowAtNightListsFewerPlacesThanAtMidday) {
    // 18:00 UTC is 02:00 in the venue; 04:00 UTC is noon.
    auto night = runVelmCommand({"pois", venue(), "--open-now", "--at", "2026-12-22T18:00"});
    auto noon = runVelmCommand({"pois", venue(), "--open-now", "--at", "2026-12-22T04:00"});
    ASSERT_EQ(night.exitCode, 0) << night.err;
    ASSERT_EQ(noon.exitCode, 0) << noon.err;
    auto lines = [](const std::string& s) { return std::count(s.begin(), s.end(), '\n'); };
    EXPECT_LT(lines(night.out), lines(noon.out));
    EXPECT_EQ(night.out.find("\tclosed\n"), std::string::npos) << "--open-now must drop closed places";
}

TEST(VelmPois, CategoryFilterTakesTheWholeBranch) {
    // Category 3 (shopping) has only sub-categories: its POIs are filed under those.
    auto shopping = runVelmCommand({"pois", venue(), "--category", "3"});
    ASSERT_EQ(shopping.exitCode, 0) << shopping.err;
    EXPECT_NE(shopping.out.find("\tDuty free\t"), std::string::npos) << shopping.out;
    EXPECT_NE(shopping.out.find("\tFashion\t"), std::string::npos);
    EXPECT_EQ(shopping.out.find("\tGates\t"), std::string::npos);
    EXPECT_EQ(shopping.out.find("\tToilets\t"), std::string::npos);
    auto nothing = runVelmCommand({"pois", venue(), "--category", "424242"});
    ASSERT_EQ(nothing.exitCode, 0);
    EXPECT_EQ(nothing.out, "");
}

TEST(VelmReachable, ALongerTimeReachesEverythingAShorterOneDid) {
    auto near = runVelmCommand({"reachable", "--venue", venue(), "--from-poi", "20", "--within", "90", "--json"});
    auto far = runVelmCommand({"reachable", "--venue", venue(), "--from-poi", "20", "--within", "600", "--json"});
    ASSERT_EQ(near.exitCode, 0) << near.err;
    ASSERT_EQ(far.exitCode, 0) << far.err;
    EXPECT_GT(far.out.size(), near.out.size());
    for (const char* id : {"\"id\":21,", "\"id\":22,"}) {
        EXPECT_NE(near.out.find(id), std::string::npos) << id;
        EXPECT_NE(far.out.find(id), std::string::npos) << id;
    }
    EXPECT_EQ(near.out.find("\"id\":20,"), std::string::npos) << "the start is not listed";
}

} // namespace
