/*
 * Loads complete and partial venues through the fixture and checks the collections, indexes and
 * graph that the store builds from them. Much of it concerns what happens between records, such as
 * duplicate ids, paths attached to nodes and parents linked to categories. Several tests load
 * twice, because some sections are replaced by a load while others keep or merge what was there.
 * The host's key/value store also carries image references over from one load to the next. A load
 * that is not quiet ends by marking the data ready and calling the listeners.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/LogCapture.h"
#include "StoreFixture.h"
#include "routing/VertexMap.h"

using Velm::Testing::LogCapture;
using Velm::Testing::StoreFixture;

namespace {

class LoaderTest : public StoreFixture {};

// Tells a load that notifies once from one that notifies twice or not at all.
class CountingListener : public Velm::DataRefreshListener {
public:
    void onDataUpdated() override { ++calls; }
    int calls = 0;
};

// A small venue touching every section.
const char* kVenue = R"({
  "map_scale": 12.5, "map_direction": 30, "tile_url_prefix": "http://tiles/", "map_num_search_paths": 5,
  "map_default_zoom": 1.5,
  "maps": [{"id": 3, "name": "L3", "width": 999, "height": 999, "tile_size": 256, "zoom_max": 4, "zoom_min": 0.5,
            "default": true, "default_location_x": 10, "default_location_y": 20,
            "map_images": [{"width": 100, "height": 50, "zoom_level": 1, "version": "v1", "threshold": 0.5},
                           {"width": 400, "height": 200, "zoom_level": 0, "version": "v1", "threshold": 0.25}]}],
  "nodes": [{"id": 1, "map_id": 3, "x": 1, "y": 2, "poi_ids": [7]}, {"id": 2, "map_id": 3, "x": 5, "y": 2},
            {"id": 1, "map_id": 3}],
  "devices": [{"id": 9, "map_id": 3, "major_no": 100, "device_group_id": 4, "map_device_type_id": 2}],
  "uuids": [{"id": 1, "content": "FDA50693-A4E2-4FB1-AFCF-C6EB07647825"}],
  "map_device_types": [{"id": 2, "threshold": -70}],
  "markers": [{"id": 5, "map_id": 3, "images": [{"language_id": 1, "content": "m-en-1"}]}],
  "promotions": [{"id": 11, "device_group_id": 4, "reference_ids": [7], "message": [{"language_id": 1, "content": "Sale"}]}],
  "paths": [{"id": 100, "path_type_id": 1, "start_node_id": 1, "end_node_id": 2, "computed_distance": 0.1,
             "computed_disability_distance": 0.1, "queue_key": "Q1"},
            {"id": 101, "path_type_id": 1, "start_node_id": 2, "end_node_id": 1, "bluedot_timeout": 5},
            {"id": 102, "path_type_id": 1, "start_node_id": 1, "end_node_id": 2},
            {"id": 103, "path_type_id": 1, "start_node_id": 42, "end_node_id": 2}],
  "pois": [{"id": 7, "map_id": 3, "marker_image": "p7", "node_ids": [1], "poi_category_ids": [20, 21],
            "name": [{"language_id": 1, "content": "Gate 1"}]},
           {"id": 7, "map_id": 3, "marker_image": "p7b"},
           {"id": 8, "map_id": 4, "marker_image": "p8"}],
  "path_types": [{"id": 3, "color": "#ff0000"}, {"id": 3, "color": "#00ff00"}],
  "poi_categories": [{"id": 20, "image": "c20", "sub_categories": [
                        {"id": 21, "image": "c21", "sub_categories": [{"id": 22, "image": "c22"}]}]}],
  "custom_step_messages": [{"id": 1, "paths": [100], "message": [{"language_id": 1, "content": "Go"}]}],
  "step_messages": [{"id": 1, "message": [{"language_id": 1, "content": "first"}]},
                    {"id": 1, "message": [{"language_id": 1, "content": "second"}]}],
  "areas": [{"id": 1, "map_id": 3, "isRestricted": true, "coordinates": [[10, 20], [10, 20, 30], [1, 2]],
             "sub_areas": [{"id": 2, "external_id": "SEC"}]}],
  "brands": [{"id": 1, "poi_category_ids": [20]}],
  "languages": [{"id": 1, "code": "en"}, {"id": 2, "code": "zh-hk"}],
  "date_groups": [{"id": 5, "name": "Holidays", "dates": ["2026-12-25"]}]
})";

} // namespace

TEST_F(LoaderTest, EmptyObjectGivesDefaultsAndIsReady) {
    CountingListener listener;
    store->addRefreshListener(&listener, 1);
    LogCapture log;
    load("{}");
    EXPECT_TRUE(store->maps.empty());
    EXPECT_TRUE(store->nodes.empty());
    EXPECT_TRUE(store->pois.empty());
    // Three search paths is the default for a missing member, as it is for one of the wrong kind.
    EXPECT_EQ(store->numSearchPaths, 3);
    EXPECT_EQ(store->mapScale, 0.0);
    EXPECT_EQ(store->minImageThreshold, 0.0);
    EXPECT_TRUE(store->dataReady);
    EXPECT_EQ(listener.calls, 1);
    // The graph exists even when the venue has no nodes, so code that runs after a load finds one.
    ASSERT_NE(store->vertexMap, nullptr);
    EXPECT_TRUE(log.contains("testLog: parseJson start"));
    EXPECT_TRUE(log.contains("testLog: parseJson end"));
}

TEST_F(LoaderTest, ReadsEverySection) {
    load(kVenue);
    EXPECT_DOUBLE_EQ(store->mapScale, 12.5);
    EXPECT_DOUBLE_EQ(store->mapDirection, 30);
    EXPECT_EQ(store->tileUrlPrefix, "http://tiles/");
    EXPECT_EQ(store->numSearchPaths, 5);
    EXPECT_DOUBLE_EQ(store->defaultZoom, 1.5);

    ASSERT_EQ(store->maps.size(), 1u);
    const auto& map = store->maps[0];
    EXPECT_EQ(map.getName(), "L3");
    // The size comes from the second image, the one with zoom level 0, at 400 by 200. Neither the
    // 999 in the map record nor the first image in the list counts.
    EXPECT_EQ(map.getWidth(), 400); // the zoom-0 image, not the document's width
    EXPECT_EQ(map.getHeight(), 200);
    EXPECT_EQ(map.getBackgroundColor(), "#000000");
    EXPECT_DOUBLE_EQ(map.getDefautlLocationY(), 20);
    ASSERT_EQ(map.getMapImages().size(), 2u);
    EXPECT_EQ(map.getMapImages()[0].getId(), 1);
    EXPECT_EQ(map.getMapImages()[0].getCacheVersion(), "v1");
    // The smallest of the image thresholds 0.5 and 0.25, kept for the whole store and not per map.
    EXPECT_FLOAT_EQ(store->minImageThreshold, 0.25f);

    ASSERT_EQ(store->devices.size(), 1u);
    // The device record has no status, so 1 is the default. In the same way the marker below is
    // active without saying so.
    EXPECT_EQ(store->devices[0].getStatus(), 1);
    EXPECT_EQ(store->devices[0].getUUIDIdentity(), 0);
    EXPECT_EQ(store->uuids[0].getUUIDString(), "FDA50693-A4E2-4FB1-AFCF-C6EB07647825");
    EXPECT_EQ(store->mapDeviceTypes[0].getThreshold(), -70);
    EXPECT_TRUE(store->markers[0].getStatus());

    ASSERT_EQ(store->paths.size(), 4u);
    const auto& p = store->paths[0];
    EXPECT_TRUE(p.isDirected());
    // Path 100 gives no computed_duration. Its duration is therefore the default 1.0, and the flag
    // stays false.
    EXPECT_FALSE(p.apiDuration);
    // The document says 0.1 for both distances, but the two are stored with different precision.
    // The normal distance passes through a float and comes back as about 0.1000000015, while the
    // one for disability stays a double. The comparison is exact, so changing either type fails
    // here.
    EXPECT_EQ(p.getDistance(), static_cast<double>(0.1f));
    EXPECT_EQ(p.getDisabilityDistance(), 0.1);
    EXPECT_EQ(p.getDuration(), 1.0);
    EXPECT_EQ(p.getBlueDotStayTime(), 30);
    // The given 5 replaces the default of 30 that path 100 shows above.
    EXPECT_EQ(store->paths[1].getBlueDotStayTime(), 5);

    ASSERT_EQ(store->pois.size(), 3u);
    EXPECT_EQ(store->poiIndex.at(7).getMarkerImage(), "p7b"); // the later POI wins the index
    // The primary category is the first in the list: 20 out of 20 and 21.
    EXPECT_EQ(store->pois[0].getPrimaryPoiCategoryId(), 20);
    // Both records with id 3 stay in the list; only the index has to choose between them.
    EXPECT_EQ(store->pathTypes.size(), 2u);
    EXPECT_EQ(store->pathTypeIndex.at(3).getColor(), "#ff0000"); // the first path type wins
    EXPECT_EQ(store->getPathTypeById(3).getColor(), "#ff0000");
    // An unknown id yields a path type with a black default colour, so the caller needs no check
    // for a missing entry.
    EXPECT_EQ(store->getPathTypeById(99).getColor(), "#000000");
    // Step messages follow the path types and not the POIs: of two with id 1, the first is kept.
    EXPECT_EQ(store->stepMessages.at(1).getMessages().at(1), "first");
    EXPECT_EQ(store->customStepMessages[0].getMessage(1), "Go");
    EXPECT_EQ(store->brands.at(1).getPrimaryPoiCategoryId(), 20);
    // Languages are looked up by code and give the id, the reverse of the other indexes.
    EXPECT_EQ(store->languages.at("zh-hk"), 2);
    EXPECT_EQ(store->dateGroups[0].getDates().at(0), "2026-12-25");
}

TEST_F(LoaderTest, CategoryTreeIsIndexedAtEveryLevel) {
    load(kVenue);
    ASSERT_EQ(store->poiCategories.size(), 1u);
    // The top-level list holds its categories without children. Whoever needs the tree has to
    // start from the index, where 20, 21 and 22 each have an entry.
    EXPECT_TRUE(store->poiCategories[0].getSubCategories().empty());
    ASSERT_EQ(store->poiCategoryIndex.size(), 3u);
    const auto& top = store->poiCategoryIndex.at(20);
    ASSERT_EQ(top.getSubCategories().size(), 1u);
    EXPECT_TRUE(top.getSubCategories()[0].getSubCategories().empty()); // no grandchildren in a children list
    const auto& middle = store->poiCategoryIndex.at(21);
    // Parents are compared by address. The pointer must lead to the entry inside the index, not to
    // a copy, so index entries must stay where they are once children have been linked to them.
    EXPECT_EQ(middle.getParentCategory(), &store->poiCategoryIndex.at(20));
    ASSERT_EQ(middle.getSubCategories().size(), 1u);
    EXPECT_EQ(store->poiCategoryIndex.at(22).getParentCategory(), &store->poiCategoryIndex.at(21));
    EXPECT_EQ(top.getParentCategory(), nullptr);
}

TEST_F(LoaderTest, PathsGoToTheFirstNodeWithTheirStartId) {
    // Paths 100 and 102 start at node 1 and path 101 at node 2. Path 103 starts at node 42, which
    // does not exist, so it appears in the store's list of paths but on no node.
    load(kVenue);
    ASSERT_EQ(store->nodes.size(), 3u);
    const auto& first = store->nodes[0].getPaths();
    ASSERT_EQ(first.size(), 2u);
    // Paths keep the order of the document on their node.
    EXPECT_EQ(first[0].getId(), 100);
    EXPECT_EQ(first[1].getId(), 102);
    ASSERT_EQ(store->nodes[1].getPaths().size(), 1u);
    EXPECT_TRUE(store->nodes[2].getPaths().empty()); // same id, but the first node took them
    EXPECT_EQ(store->nodes[0].getPoiIDs(), std::vector<int>{7});
}

TEST_F(LoaderTest, AreasTakeOnlyTwoElementPoints) {
    load(kVenue);
    ASSERT_EQ(store->areas.size(), 1u);
    const auto& area = store->areas[0];
    EXPECT_TRUE(area.getIsRestrictedArea());
    // The point with three numbers is dropped as a whole and not shortened to its first two. The
    // points around it keep their order.
    EXPECT_EQ(area.getCoordinates(), (std::vector<std::vector<int>>{{10, 20}, {1, 2}}));
    ASSERT_EQ(area.getSubAreas().size(), 1u);
    EXPECT_EQ(area.getSubAreas()[0].getExternalId(), "SEC");
}

TEST_F(LoaderTest, ScheduleWithDaysIgnoresDateGroup) {
    // The first schedule names both weekdays and a date group, and the weekdays win, leaving the
    // group at 0. The second has no weekdays, so its group 5 is used.
    load(R"({"paths": [{"id": 1, "schedules": [{"starts_at": "08:00", "days_of_week": [1, 2], "date_group_id": 5},
                                               {"ends_at": "20:00", "date_group_id": 5}]}]})");
    const auto& schedules = store->paths.at(0).getSchedules();
    ASSERT_EQ(schedules.size(), 2u);
    EXPECT_EQ(schedules[0].getDateGroupId(), 0);
    EXPECT_EQ(schedules[0].getDaysOfWeek(), (std::vector<int>{1, 2}));
    EXPECT_EQ(schedules[0].getStartsAt(), "08:00");
    EXPECT_EQ(schedules[1].getDateGroupId(), 5);
}

TEST_F(LoaderTest, OptionalSectionsKeepThePreviousLoad) {
    load(kVenue);
    // This text has only an empty list of POIs. POIs and paths are emptied although paths are not
    // even mentioned, while categories, areas, brands, languages and date groups are left as they
    // were.
    load(R"({"pois": []})");
    EXPECT_TRUE(store->pois.empty());
    EXPECT_TRUE(store->paths.empty());
    EXPECT_EQ(store->poiCategoryIndex.size(), 3u);
    EXPECT_EQ(store->areas.size(), 1u);
    EXPECT_EQ(store->brands.size(), 1u);
    EXPECT_EQ(store->languages.size(), 2u);
    EXPECT_EQ(store->dateGroups.size(), 1u);
    load(R"({"brands": [{"id": 2}], "languages": [{"id": 7, "code": "en"}]})");
    EXPECT_EQ(store->brands.size(), 2u); // entries are replaced or added, never cleared
    // The entry for "en" changes from 1 to 7 because the code is the key, and "zh-hk" is untouched
    // because the new list does not name it.
    EXPECT_EQ(store->languages.at("en"), 7);
    EXPECT_EQ(store->languages.at("zh-hk"), 2);
}

TEST_F(LoaderTest, MinImageThresholdTreatsZeroAsUnset) {
    // A plain minimum over 0.5, 0 and 0.25 would be 0. The zero is passed over, which leaves 0.25.
    load(R"({"maps": [{"id": 1, "map_images": [{"threshold": 0.5}, {"threshold": 0}, {"threshold": 0.25}]}]})");
    EXPECT_FLOAT_EQ(store->minImageThreshold, 0.25f);
    load(R"({"maps": [{"id": 1, "map_images": [{"threshold": 0.75}]}]})");
    // 0.75 is the only threshold in this venue, yet the smaller value from the load before it
    // remains. The store's figure can only be lowered by further loads, not raised.
    EXPECT_FLOAT_EQ(store->minImageThreshold, 0.25f); // not reset between loads
}

TEST_F(LoaderTest, HostCacheRemembersTheFirstReference) {
    // The first load meets references the host has not seen, so these are the ones that get
    // remembered.
    load(R"({"markers": [{"id": 5, "images": [{"language_id": 1, "content": "old"}]}],
             "pois": [{"id": 7, "marker_image": "a"}, {"id": 8, "marker_image": "b"}],
             "maps": [{"id": 2, "map_images": [{"zoom_level": 0, "version": "t1"}]}],
             "poi_categories": [{"id": 20, "image": "i1", "sub_categories": [{"id": 21, "image": "s1"}]}]})");
    // Entries are in key order, and capital letters sort before small ones, so the fail pair comes
    // last. That pair is what reading a cache text without usable entries produces, and it is
    // written back along with the real entries.
    EXPECT_EQ(hostValue("POI_MARKER_KEY"), "CACHE_POI_MARKER_IMAGE_7;a,CACHE_POI_MARKER_IMAGE_8;b,fail;fail,");
    EXPECT_EQ(hostValue("CACHE_MARKERS_KEY"), "CACHE_MARKERS_5_1;old,fail;fail,");
    EXPECT_EQ(hostValue("CACHE_MAP_2_0"), "t1");
    // Top-level categories and subcategories are stored under different key prefixes, and each has
    // a host key of its own. POIs and markers instead share one text per kind.
    EXPECT_EQ(hostValue("CACHE_POI_CAT_20"), "i1");
    EXPECT_EQ(hostValue("CACHE_POI_SUB_CAT_21"), "s1");

    // The same ids come back with new references. The records must show the new ones as current
    // and the remembered ones as cached, which is how a changed image can be noticed.
    load(R"({"markers": [{"id": 5, "images": [{"language_id": 1, "content": "new"}]}],
             "pois": [{"id": 7, "marker_image": "a2"}],
             "maps": [{"id": 2, "map_images": [{"zoom_level": 0, "version": "t2"}]}],
             "poi_categories": [{"id": 20, "image": "i2", "sub_categories": [{"id": 21, "image": "s2"}]}]})");
    EXPECT_EQ(store->markers[0].getImages().at(1), "new");
    // The cached value for language 1 stays "old" although the current image is already "new".
    EXPECT_EQ(store->markers[0].getCachedTimestamp().at(1), "old");
    EXPECT_EQ(store->pois[0].getMarkerImage(), "a2");
    EXPECT_EQ(store->pois[0].getCachedMarkerImage(), "a");
    EXPECT_EQ(store->maps[0].getMapImages()[0].getVersion(), "t2");
    EXPECT_EQ(store->maps[0].getMapImages()[0].getCacheVersion(), "t1");
    EXPECT_EQ(store->poiCategoryIndex.at(20).getCachedTimestamp(), "i1");
    EXPECT_EQ(store->poiCategoryIndex.at(21).getCachedTimestamp(), "s1");
    EXPECT_EQ(store->poiCategoryIndex.at(21).getImage(), "s2");
}

// A ',' ends an entry of the cache text: such a reference would add entries of its
// own and replace those of other POIs and markers.
TEST_F(LoaderTest, ReferencesThatWouldSplitTheCacheTextAreNotWritten) {
    load(R"({"pois": [{"id": 7, "marker_image": "good.png"}]})");
    LogCapture log;
    // The reference of POI 8 would be read back as two entries, one ending at the x and one for
    // POI 7. The marker's reference would do the same to marker 6.
    load(R"({"pois": [{"id": 7, "marker_image": "good2.png"},
                      {"id": 8, "marker_image": "x,CACHE_POI_MARKER_IMAGE_7;evil.png"}],
             "markers": [{"id": 5, "images": [{"language_id": 1, "content": "m.png,CACHE_MARKERS_6_1;evil"}]}]})");
    // POI 7 keeps its first reference, as in any second load, and nothing of POI 8 is in the text.
    EXPECT_EQ(hostValue("POI_MARKER_KEY"), "CACHE_POI_MARKER_IMAGE_7;good.png,fail;fail,");
    EXPECT_EQ(hostValue("CACHE_MARKERS_KEY"), "fail;fail,");
    EXPECT_EQ(store->pois[0].getCachedMarkerImage(), "good.png");
    // With nothing remembered for it, the POI reports its current reference as the cached one. The
    // marker below does the same.
    EXPECT_EQ(store->pois[1].getCachedMarkerImage(), store->pois[1].getMarkerImage());
    EXPECT_EQ(store->markers[0].getCachedTimestamp().at(1), "m.png,CACHE_MARKERS_6_1;evil");
    EXPECT_TRUE(log.containsFragment("parseJson: POI 8 has an image reference with ','"));
    EXPECT_TRUE(log.containsFragment("parseJson: marker 5 has an image reference with ','"));
}

TEST_F(LoaderTest, WithoutHostStoreCachedReferencesAreCurrentOrEmpty) {
    // Takes the key/value store away, so nothing can be read back or remembered.
    Velm::Host::setHostServices(nullptr);
    LogCapture log;
    load(R"({"pois": [{"id": 7, "marker_image": "a"}], "maps": [{"id": 2, "map_images": [{"version": "t1"}]}]})");
    EXPECT_EQ(store->pois[0].getCachedMarkerImage(), "a");
    // The two kinds differ here: a POI falls back to its current reference, but a map image
    // reports an empty cached version, not "t1".
    EXPECT_EQ(store->maps[0].getMapImages()[0].getCacheVersion(), "");
    EXPECT_TRUE(log.contains("getUserDefaultString: the host has no key/value store"));
}

TEST_F(LoaderTest, QuietLoadLeavesReadyFlagAndListenersAlone) {
    CountingListener listener;
    store->addRefreshListener(&listener, 1);
    load(kVenue, true);
    // The quiet load filled the store, as the three POIs show, but did not announce it.
    EXPECT_FALSE(store->dataReady);
    EXPECT_EQ(listener.calls, 0);
    EXPECT_EQ(store->pois.size(), 3u);
    load(kVenue, false);
    // A quiet load after a normal one must not take the ready flag back, and the listener count
    // stays at the one call from the load in between.
    load(kVenue, true);
    EXPECT_TRUE(store->dataReady);
    EXPECT_EQ(listener.calls, 1);
}

TEST_F(LoaderTest, ListenersSeeThePreviousBuildingTable) {
    struct TableListener : Velm::DataRefreshListener {
        Velm::DataManager* store = nullptr;
        // 99 is a start value that no check expects, so a listener that was never called cannot
        // pass for one that saw an empty table.
        size_t seen = 99;
        void onDataUpdated() override { seen = store->dynamicFloorData.size(); }
    } listener;
    listener.store = store.get();
    store->addRefreshListener(&listener, 1);
    load("{}");
    // The listeners are called before the new table is put in place. On the first load the table
    // is therefore still empty for them, and filled by the time load returns.
    EXPECT_EQ(listener.seen, 0u);
    ASSERT_FALSE(store->dynamicFloorData.empty());
    Velm::Data::DynamicFloorData* first = store->dynamicFloorData[0];
    EXPECT_EQ(first->getId(), 0);
    EXPECT_FALSE(first->getFloorVector().empty());
    load("{}");
    // During the second load the listener saw the table of the first. Both loads read the same
    // text and give tables of equal size, so the present size can stand for the earlier one.
    EXPECT_EQ(listener.seen, 1u * store->dynamicFloorData.size());
    EXPECT_NE(store->dynamicFloorData[0], first);
    // This reads a record of the first table after the second has replaced it. The store must not
    // delete the old records on a reload, because pointers to them may still be held.
    EXPECT_EQ(first->getId(), 0); // earlier records stay valid
}

TEST_F(LoaderTest, GraphIsBuiltThenUpdatedInPlace) {
    load(kVenue);
    // The address is noted so that the next load can be compared with it. Code that holds the
    // graph pointer can go on using it after a reload.
    Velm::VertexMap* graph = store->vertexMap;
    ASSERT_NE(graph, nullptr);
    EXPECT_NE(graph->getVertexByID(1), nullptr);
    load(R"({"nodes": [{"id": 50}]})");
    EXPECT_EQ(store->vertexMap, graph);
}

TEST_F(LoaderTest, TextHandedOverIsLoadedAlikeAndReleased) {
    // Both doors that take the text over: the store keeps no copy of it beside its document.
    for (bool throughParseJson : {false, true}) {
        // The text is made anew in each round, because the round before gave its contents away.
        std::string text = kVenue;
        if (throughParseJson) {
            store->parseJson(std::move(text));
        } else {
            EXPECT_TRUE(store->loadVenueText(std::move(text)).loaded());
        }
        // An interface that copied the text would leave it full here. Being empty shows that the
        // store took the buffer over.
        EXPECT_TRUE(text.empty());
        ASSERT_EQ(store->nodes.size(), 3u);
        ASSERT_EQ(store->nodes[0].getPaths().size(), 2u);
        EXPECT_EQ(store->nodes[0].getPaths()[1].getId(), 102);
        EXPECT_TRUE(store->document.IsObject());
    }
}

TEST_F(LoaderTest, PathsFindTheirNodeWhateverTheIds) {
    // Close ids, spread-out ids and negative ids; a repeated id keeps its paths on the first node.
    const std::vector<std::vector<int>> idSets = {
        {1, 2, 2, 3}, {-5, 7, 7, 1000000000}, {-2147483647, 0, 0, 2147483647}};
    // The spread matters as well as the sign. A table indexed by id would need a thousand million
    // places for the second set, and in the third the distance from lowest to highest id is
    // 4294967294, more than an int can hold.
    for (const auto& ids : idSets) {
        std::string text = R"({"nodes": [)";
        for (size_t i = 0; i < ids.size(); ++i)
            text += (i ? "," : "") + std::string(R"({"id": )") + std::to_string(ids[i]) + "}";
        text += R"(], "paths": [)";
        int pathId = 1;
        // Path ids count up from 1. Paths 1 and 4 start at the last node, 2 at the first, and 3 at
        // the repeated id. Path 5 starts at 424242, an id found in none of the sets.
        for (int start : {ids[3], ids[0], ids[1], ids[3], 424242}) {
            if (pathId > 1) text += ",";
            text += R"({"id": )" + std::to_string(pathId++) + R"(, "start_node_id": )" + std::to_string(start) + "}";
        }
        load(text + "]}");
        ASSERT_EQ(store->nodes.size(), 4u);
        std::vector<std::vector<int>> attached;
        for (const auto& node : store->nodes) {
            attached.emplace_back();
            for (const auto& path : node.getPaths()) attached.back().push_back(path.getId());
        }
        // The outcome is the same for all three sets: the third node stays empty because the
        // second has the same id and comes first, and path 5 is on no node.
        EXPECT_EQ(attached, (std::vector<std::vector<int>>{{2}, {3}, {}, {1, 4}})) << text;
    }
}
