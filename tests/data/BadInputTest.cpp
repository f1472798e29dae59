/*
 * Loads venue texts that are malformed, wrongly typed, too deep or out of range, and checks what
 * the store holds afterwards. Two outcomes are kept apart: a text that is refused as a whole
 * leaves the earlier venue in place, while a readable object with bad members is loaded with
 * defaults, skipped elements or clamped figures. The tests load through the fixture, then read the
 * store's public collections and the captured log. Where a refusal is tested, a good venue has to
 * be loaded first, since otherwise there would be nothing to keep.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/LogCapture.h"
#include "StoreFixture.h"

using Velm::Testing::LogCapture;
using Velm::Testing::StoreFixture;

namespace {

class BadInputTest : public StoreFixture {
protected:
    // Counts the notifications, so that a refused load can be shown to send none.
    struct Listener : Velm::DataRefreshListener {
        int calls = 0;
        void onDataUpdated() override { ++calls; }
    };
};

// Two nodes, one POI and a scale of 4 are the figures by which the tests recognise that this venue
// is still loaded.
const char* kGoodVenue = R"({"map_scale": 4, "nodes": [{"id": 1}, {"id": 2}], "pois": [{"id": 7}],
                             "paths": [{"id": 1, "start_node_id": 1, "end_node_id": 2}]})";

} // namespace

TEST_F(BadInputTest, TextThatIsNotAJsonObjectKeepsTheLoadedVenue) {
    // The list mixes texts that do not parse, among them a complete object with something after
    // it, and valid JSON whose root is an array, a number, null or a string. The store must treat
    // both groups alike.
    const char* refused[] = {"", "{", "not json", "{\"maps\": [}", "{} trailing", "[1, 2]", "42", "null", "\"x\""};
    Listener listener;
    store->addRefreshListener(&listener, 1);
    load(kGoodVenue, true); // quiet: dataReady still false
    for (const char* text : refused) {
        // A new capture for each text keeps the message of one refusal from satisfying the check
        // for the next.
        LogCapture log;
        // This load is not quiet, so a successful one would set dataReady and call the listener.
        // That is what gives the two checks on them below their meaning.
        load(text);
        EXPECT_EQ(store->nodes.size(), 2u) << text;
        EXPECT_EQ(store->pois.size(), 1u) << text;
        EXPECT_EQ(store->mapScale, 4.0) << text;
        EXPECT_TRUE(store->document.IsObject()) << text;
        EXPECT_FALSE(store->dataReady) << text;
        EXPECT_EQ(listener.calls, 0) << text;
        EXPECT_TRUE(log.containsFragment("the loaded venue is kept")) << text;
        // The end line belongs to a load that went through; a refused text must not produce it.
        EXPECT_FALSE(log.contains("testLog: parseJson end")) << text;
    }
}

TEST_F(BadInputTest, MembersOfTheWrongKindTakeTheirDefaults) {
    LogCapture log;
    // Each value is of a kind its member does not take, or a number that needs converting. None of
    // them makes the load fail, and a bad member does not take its record with it: the path with
    // the unusable id is still stored.
    load(R"({"map_scale": "big", "map_num_search_paths": "five", "tile_url_prefix": 7, "map_default_zoom": null,
             "paths": [{"id": "1", "computed_distance": "far", "bluedot_timeout": true, "out_door": 1,
                        "queue_key": ["q"], "start_node_id": 2.9, "end_node_id": 1e12}],
             "markers": [{"id": 1, "status": "yes"}]})");
    EXPECT_EQ(store->mapScale, 0.0);
    EXPECT_EQ(store->numSearchPaths, 3);
    EXPECT_EQ(store->tileUrlPrefix, "");
    ASSERT_EQ(store->paths.size(), 1u);
    const auto& p = store->paths[0];
    // The id is the string "1", and digits inside a string are not converted, so the default 0
    // stands.
    EXPECT_EQ(p.getId(), 0);
    EXPECT_EQ(p.getDistance(), 1.0);
    EXPECT_EQ(p.getBlueDotStayTime(), 30);
    // The number 1 does not count as true; a boolean member takes only true or false.
    EXPECT_FALSE(p.isOutDoor());
    EXPECT_EQ(p.getQueueTimeKey(), "");
    EXPECT_EQ(p.getStartNodeId(), 2); // a fraction is truncated
    EXPECT_EQ(p.getEndNodeId(), 0); // out of int range: the default
    // The default differs by member: a marker's status falls back to true, whereas out_door falls
    // back to false.
    EXPECT_TRUE(store->markers[0].getStatus());
    EXPECT_TRUE(log.contains("JSON member \"map_scale\" is not a number; using the default"));
    EXPECT_TRUE(log.contains("JSON member \"queue_key\" is not a string; using the default"));
}

TEST_F(BadInputTest, NonArraysWhereArraysAreReadCountAsEmpty) {
    LogCapture log;
    // Objects, numbers, strings and booleans stand where lists are expected, both at the top level
    // and inside records. The records around them survive, as the POI and the promotion show.
    load(R"({"maps": {"id": 1}, "nodes": 3, "pois": [{"id": 1, "node_ids": "x", "poi_category_ids": {},
             "name": "Gate", "schedules": 4}], "areas": "a", "poi_categories": 1, "brands": true,
             "languages": "en", "date_groups": {}, "promotions": [{"reference_ids": 5, "message": {}}],
             "custom_step_messages": [{"paths": "p"}]})");
    EXPECT_TRUE(store->maps.empty());
    EXPECT_TRUE(store->nodes.empty());
    ASSERT_EQ(store->pois.size(), 1u);
    EXPECT_TRUE(store->pois[0].getNodeIds().empty());
    EXPECT_TRUE(store->pois[0].getPoiCategoryIds().empty());
    EXPECT_TRUE(store->pois[0].getName().empty());
    EXPECT_TRUE(store->pois[0].getSchedules().empty());
    EXPECT_TRUE(store->areas.empty());
    EXPECT_TRUE(store->poiCategories.empty());
    EXPECT_TRUE(store->promotions.at(0).getReferenceIds().empty());
    EXPECT_TRUE(store->customStepMessages.at(0).getPaths().empty());
    EXPECT_TRUE(log.contains("JSON member \"nodes\" is not an array; read as empty"));

    // A second capture and a second load are needed because "areas" was itself not an array above,
    // so its nested list could not be reached.
    LogCapture nested;
    load(R"({"areas": [{"id": 1, "sub_areas": 2}]})");
    ASSERT_EQ(store->areas.size(), 1u);
    EXPECT_TRUE(store->areas[0].getSubAreas().empty());
    EXPECT_TRUE(nested.contains("JSON member \"sub_areas\" is not an array; read as empty"));
}

TEST_F(BadInputTest, IntegerListsByKind) {
    LogCapture log;
    // The same kinds of bad element go to lists read in two ways. The typed lists keep the
    // positions, turning [4, "y", 5] into 4, 0, 5. The category lists drop what is not an integer,
    // so [6, "z", 7.5, 8] becomes 6, 8 and the later elements move up.
    load(R"({"nodes": [{"id": 1, "poi_ids": [1, "x", 2.5, null, 3]}],
             "pois": [{"id": 1, "node_ids": [4, "y", 5], "poi_category_ids": [6, "z", 7.5, 8]}],
             "brands": [{"id": 1, "poi_category_ids": [true, 9]}]})");
    EXPECT_EQ(store->nodes[0].getPoiIDs(), (std::vector<int>{1, 0, 2, 0, 3})); // typed: 0 for non-numbers
    EXPECT_EQ(store->pois[0].getNodeIds(), (std::vector<int>{4, 0, 5}));
    EXPECT_EQ(store->pois[0].getPoiCategoryIds(), (std::vector<int>{6, 8})); // untyped: non-integers skipped
    EXPECT_EQ(store->brands.at(1).getPoiCategoryIds(), (std::vector<int>{9}));
    EXPECT_TRUE(log.contains("JSON list \"poi_category_ids\" holds non-integer elements; skipped"));
}

TEST_F(BadInputTest, UuidAndLocalisedElementsOfTheWrongKind) {
    LogCapture log;
    // Only the two entries for language 4 have both an integer language id and a string content.
    // The others lack one of these or, like 17, are no object at all.
    load(R"({"uuids": [{"id": 1, "content": 5}, {"id": 2}, {"id": 3, "content": "ok"}],
             "pois": [{"id": 1, "name": [{"language_id": "en", "content": "a"}, {"language_id": 2, "content": 7},
                                         {"language_id": 3, "content": null}, {"language_id": 1}, 17,
                                         {"language_id": 4, "content": "b"}, {"language_id": 4, "content": "c"}]}]})");
    ASSERT_EQ(store->uuids.size(), 3u);
    EXPECT_EQ(store->uuids[0].getUUIDString(), "");
    EXPECT_EQ(store->uuids[1].getUUIDString(), "");
    EXPECT_EQ(store->uuids[2].getUUIDString(), "ok");
    // Of two entries for one language the later one stands, so "c" replaces "b".
    EXPECT_EQ(store->pois[0].getName(), (Velm::Data::LocalizedText{{4, "c"}}));
    EXPECT_TRUE(log.contains("JSON uuid 1 has no string \"content\"; its UUID is empty"));
}

TEST_F(BadInputTest, ElementsThatAreNotObjectsTakeAllDefaults) {
    // An element that is no object still takes its place in the list as a record of defaults, so
    // four elements give four nodes. Coordinates are stricter: a bare number, a single-element
    // point and a point with a string in it are all left out.
    load(R"({"nodes": [1, "x", null, [2]], "pois": [true], "areas": [5, {"coordinates": [3, [1], [1, "a"]]}]})");
    ASSERT_EQ(store->nodes.size(), 4u);
    EXPECT_EQ(store->nodes[3].getId(), 0);
    EXPECT_EQ(store->pois.at(0).getId(), 0);
    ASSERT_EQ(store->areas.size(), 2u);
    EXPECT_TRUE(store->areas[1].getCoordinates().empty());
}

TEST_F(BadInputTest, DeepNestingNeitherOverflowsTheStackNorLosesTheVenue) {
    load(kGoodVenue);
    // Builds an object whose member x holds the given number of arrays, one inside the other. The
    // node with id 9 shows whether this text replaced the good venue.
    auto nested = [](int depth) {
        return R"({"nodes": [{"id": 9}], "x": )" + std::string(depth, '[') + std::string(depth, ']') + "}";
    };
    {
        LogCapture log;
        // A parser that recursed once per bracket would need 200000 stack frames here. The text
        // has to be refused before that, with the two nodes of the good venue kept.
        load(nested(200000));
        EXPECT_EQ(store->nodes.size(), 2u);
        EXPECT_TRUE(log.containsFragment("nests deeper than"));
    }
    load(nested(400)); // deep, but within what a document may nest
    ASSERT_EQ(store->nodes.size(), 1u);
    EXPECT_EQ(store->nodes[0].getId(), 9);
}

// The document nests about 200 levels, one object and one array for each of the 100 records. That
// is less than the 400 arrays accepted above, so the text parses and the cut has to come from the
// code that reads the two trees.
TEST_F(BadInputTest, CategoryAndAreaTreesAreCutAtAFixedDepth) {
    std::string categories = R"({"poi_categories": [)";
    std::string areas = R"(, "areas": [)";
    const int levels = 100;
    for (int i = 0; i < levels; ++i) {
        categories += R"({"id": )" + std::to_string(i + 1) + R"(, "sub_categories": [)";
        areas += R"({"id": )" + std::to_string(i + 1) + R"(, "sub_areas": [)";
    }
    // Closes the innermost list first. Each round ends one child list and the record that holds
    // it.
    for (int i = 0; i < levels; ++i) {
        categories += "]}";
        areas += "]}";
    }
    categories += "]";
    // Ends the list of areas and then the root object, which was opened in the categories text.
    areas += "]}";
    LogCapture log;
    load(categories + areas);
    // The checks leave the exact limit open: it must let through more than ten levels and stop
    // before a hundred.
    EXPECT_GT(store->poiCategoryIndex.size(), 10u);
    EXPECT_LT(store->poiCategoryIndex.size(), static_cast<size_t>(levels));
    const Velm::Data::Area* area = &store->areas.at(0);
    int areaDepth = 1;
    // Follows the first child down. There is one child per level, so the count is the depth that
    // was kept.
    while (!area->getSubAreas().empty()) {
        area = &area->getSubAreas()[0];
        ++areaDepth;
    }
    EXPECT_GT(areaDepth, 10);
    EXPECT_LT(areaDepth, levels);
    EXPECT_TRUE(log.containsFragment("POI categories nested deeper than"));
    EXPECT_TRUE(log.containsFragment("areas nested deeper than"));
}

// Figures no venue has: what the search, the walk and the views get instead.
TEST_F(BadInputTest, AbsurdFiguresAreRefusedOrClampedWithALogLine) {
    LogCapture log;
    // The figures lie on both sides of the limits. 1e39 does not even fit in a float, while 3e38
    // does and is still far too large for a coordinate. Path 4 sits exactly on the limits, with
    // 86400 and 0, and must pass unchanged.
    load(R"({"nodes": [{"id": 1, "x": 1e39, "y": -1e300, "z": 12.5}, {"id": 2, "x": 10, "y": 20}],
             "paths": [{"id": 3, "start_node_id": 1, "end_node_id": 2, "computed_duration": 1e38,
                        "computed_distance": -5, "duration_reverse": 1e39,
                        "computed_disability_duration": -1, "computed_disability_distance": 1e20},
                       {"id": 4, "start_node_id": 2, "end_node_id": 1, "computed_duration": 86400,
                        "computed_distance": 0}],
             "pois": [{"id": 7, "x": 3e38, "y": -2e7, "map_zoom_max": 1e40}],
             "markers": [{"id": 8, "x": 1e10}],
             "devices": [{"id": 9, "z": -1e9}]})");
    ASSERT_EQ(store->nodes.size(), 2u);
    // Coordinates are held between -1e7 and 1e7 and keep their sign, so -1e300 becomes -1e7.
    EXPECT_EQ(store->nodes[0].getX(), 1e7f);
    EXPECT_EQ(store->nodes[0].getY(), -1e7f);
    EXPECT_EQ(store->nodes[0].getZ(), 12.5f);
    ASSERT_EQ(store->paths.size(), 2u);
    const auto& p = store->paths[0];
    EXPECT_EQ(p.getDuration(), 86400.0); // a day at most
    EXPECT_EQ(p.getDistance(), 1.0); // negative: the default
    EXPECT_EQ(p.getDurationReverse(), 86400.0f);
    // Too large and negative are handled differently. A figure above the limit is cut to it, but a
    // negative duration or distance gives the default 1 and not 0.
    EXPECT_EQ(p.getDisabilityDuration(), 1.0);
    EXPECT_EQ(p.getDisabilityDistance(), 1e7);
    EXPECT_EQ(store->paths[1].getDuration(), 86400.0); // within bounds: kept
    EXPECT_EQ(store->paths[1].getDistance(), 0.0);
    EXPECT_EQ(store->pois[0].getX(), 1e7f);
    EXPECT_EQ(store->pois[0].getY(), -1e7f);
    EXPECT_EQ(store->markers[0].getX(), 1e7f);
    EXPECT_EQ(store->devices[0].getZ(), -1e7f);
    EXPECT_TRUE(log.contains("parseJson: node 1 has x 1e+39; using 1e+07"));
    EXPECT_TRUE(log.contains("parseJson: path 3 has computed_duration 1e+38; using 86400"));
    EXPECT_TRUE(log.contains("parseJson: path 3 has computed_distance -5; using 1"));
    // Node 1 has two such figures, path 3 has five, and the POI, the marker and the device add at
    // least four. That is more than the ten reported singly, so a closing line gives the total.
    EXPECT_TRUE(log.containsFragment("figures out of bounds in all (10 shown)"));
}

TEST_F(BadInputTest, LoadingAFileSaysWhatHappened) {
    using Status = Velm::Data::VenueLoadResult::Status;
    const std::string dir = ::testing::TempDir();
    const auto write = [&dir](const std::string& name, const std::string& text) {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    };
    // The result repeats the counts of the loaded venue, and its message is empty on success.
    const auto good = store->loadVenueFile(write("good-venue.json", kGoodVenue), true);
    EXPECT_TRUE(good.loaded());
    EXPECT_EQ(good.nodes, 2u);
    EXPECT_EQ(good.pois, 1u);
    EXPECT_TRUE(good.message.empty());
    // The status tells three stages apart: the file could not be read, its text is no JSON, or it
    // is JSON with a root that is not an object.
    struct Case {
        const char* what;
        std::string path;
        Status status;
    } cases[] = {
        {"missing file", dir + "/no-such-venue.json", Status::Unreadable},
        {"a directory", dir, Status::Unreadable},
        {"syntax error", write("broken-venue.json", "{\"maps\": [}"), Status::NotJson},
        {"an array", write("array-venue.json", "[1, 2]"), Status::NotAnObject},
    };
    for (const Case& c : cases) {
        LogCapture log;
        const auto r = store->loadVenueFile(c.path, true);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_FALSE(r.loaded()) << c.what;
        EXPECT_NE(r.message.find("the loaded venue is kept"), std::string::npos) << c.what << ": " << r.message;
        // The caller's message and the log carry the same wording, so one can be found from the
        // other.
        EXPECT_TRUE(log.containsFragment(r.message)) << c.what;
        EXPECT_EQ(store->nodes.size(), 2u) << c.what;
    }
}
