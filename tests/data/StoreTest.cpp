/*
 * Checks a DataManager by loading small JSON texts, calling one operation and then reading the
 * store's own lists or the captured log. The fixture gives each test its own store and host, so
 * the expected indexes follow from the order of the objects in the JSON just above them. After a
 * load a path exists twice, in the store's list and as a copy inside its start node, and several
 * checks turn on which of the two a live queue time changes.
 */
#include <gtest/gtest.h>

#include <limits>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "StoreFixture.h"
#include "routing/VertexMap.h"

using Velm::Testing::LogCapture;
using Velm::Testing::StoreFixture;

namespace {

class StoreTest : public StoreFixture {};

// Appends its name to a vector owned by the test, so one shared vector shows the order in which
// listeners were called. The vector is held by reference and must outlive the listener.
struct NamedListener : Velm::DataRefreshListener {
    NamedListener(char name, std::vector<char>& order) : name(name), order(order) {}
    void onDataUpdated() override { order.push_back(name); }
    char name;
    std::vector<char>& order;
};

} // namespace

TEST_F(StoreTest, ListenersAreToldInListOrder) {
    std::vector<char> order;
    NamedListener a('A', order), b('B', order);
    // Index 1 is past the end of the empty list, yet a goes in; b at index 0 then lands ahead of
    // it. An empty document is enough to make the load tell its listeners.
    store->addRefreshListener(&a, 1);
    store->addRefreshListener(&b, 0);
    load("{}");
    EXPECT_EQ(order, (std::vector<char>{'B', 'A'}));

    store->addRefreshListener(&a, 1); // the same listener may be added twice
    store->removeRefreshListener(&a);
    store->removeRefreshListener(&a);
    // Before the two removals the list held b and two entries of a. This passes whether one call
    // drops one entry or both. The size is asserted first because the next line reads index 0.
    ASSERT_EQ(store->listeners.size(), 1u);
    EXPECT_EQ(store->listeners[0], &b);
    store->removeAllRefreshListener();
    EXPECT_TRUE(store->listeners.empty());
}

TEST_F(StoreTest, ListenerMayRemoveItselfWhileBeingTold) {
    struct SelfRemoving : Velm::DataRefreshListener {
        Velm::DataManager* store = nullptr;
        int calls = 0;
        void onDataUpdated() override {
            ++calls;
            // Changes the listener list from inside the notification that is going through it.
            // Removing first must not make the store skip second, so each is expected to be called
            // exactly once.
            store->removeRefreshListener(this);
        }
    } first, second;
    first.store = second.store = store.get();
    store->addRefreshListener(&first, 1);
    store->addRefreshListener(&second, 1);
    load("{}");
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 1);
    EXPECT_TRUE(store->listeners.empty());
}

TEST_F(StoreTest, ListenerRemovedByAnEarlierOneIsNotTold) {
    // The first listener owns the second and drops it on the first load.
    struct Counting : Velm::DataRefreshListener {
        // Points to a counter outside the object, because the listener may be destroyed during the
        // load and the test reads the count afterwards.
        int* calls = nullptr;
        void onDataUpdated() override { ++*calls; }
    };
    struct Owner : Velm::DataRefreshListener {
        Velm::DataManager* store = nullptr;
        std::unique_ptr<Counting> owned;
        void onDataUpdated() override {
            if (!owned) return;
            // Removal has to come before the reset, or the store's list would still point to a
            // destroyed object when the notification reaches it.
            store->removeRefreshListener(owned.get());
            owned.reset();
        }
    } owner;
    int ownedCalls = 0;
    owner.store = store.get();
    owner.owned = std::make_unique<Counting>();
    owner.owned->calls = &ownedCalls;
    std::vector<char> order;
    NamedListener last('Z', order);
    store->addRefreshListener(&owner, 1);
    store->addRefreshListener(owner.owned.get(), 1);
    store->addRefreshListener(&last, 1);
    load("{}");
    EXPECT_EQ(ownedCalls, 0);
    EXPECT_EQ(order, std::vector<char>{'Z'}); // the others are still told
    EXPECT_EQ(store->listeners.size(), 2u);
}

TEST_F(StoreTest, UpdatePathTimeChangesOnlyMatchingStorePaths) {
    load(R"({"nodes": [{"id": 1}, {"id": 2}],
             "paths": [{"id": 1, "start_node_id": 1, "end_node_id": 2, "queue_key": "SEC",
                        "computed_duration": 10, "duration_reverse": 12},
                       {"id": 2, "start_node_id": 2, "end_node_id": 1, "queue_key": "OTHER", "computed_duration": 10}]})");
    // Paths are matched by queue_key, so path 1 changes and path 2, with the key OTHER, keeps 10.
    // The one value sets both the normal and the disability duration, while the reverse duration
    // stays at 12. 90.5 has an exact float form, so EXPECT_EQ can compare it.
    store->updatePathTime("SEC", 90.5f, false, true);
    EXPECT_EQ(store->paths[0].getDuration(), 90.5);
    EXPECT_EQ(store->paths[0].getDisabilityDuration(), 90.5);
    EXPECT_FLOAT_EQ(store->paths[0].getDurationReverse(), 12.0f);
    EXPECT_TRUE(store->paths[0].apiDuration);
    EXPECT_EQ(store->paths[1].getDuration(), 10.0);
    EXPECT_FALSE(store->paths[1].apiDuration);
    EXPECT_EQ(store->nodes[0].getPaths()[0].getDuration(), 10.0); // node copies are left alone

    // No path has this key, so the earlier 90.5 and its apiDuration flag must survive the call.
    store->updatePathTime("NOBODY", 1.0f, false, false);
    EXPECT_EQ(store->paths[0].getDuration(), 90.5);
    EXPECT_TRUE(store->paths[0].apiDuration);
}

TEST_F(StoreTest, AbsurdQueueTimesAreRefusedOrClamped) {
    load(R"({"nodes": [{"id": 1}, {"id": 2}],
             "paths": [{"id": 1, "start_node_id": 1, "end_node_id": 2, "queue_key": "SEC", "computed_duration": 10}]})");
    for (const float refused :
         {-5.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        // A new capture for each value makes sure the message comes from this call and not an
        // earlier one. A refused value leaves the loaded 10 in place, so the next pass starts from
        // the same state.
        LogCapture log;
        store->updatePathTime("SEC", refused, false, true);
        EXPECT_EQ(store->paths[0].getDuration(), 10.0) << refused;
        EXPECT_FALSE(store->paths[0].apiDuration) << refused;
        EXPECT_TRUE(log.containsFragment("updatePathTime: queue time")) << refused;
    }
    // A value that is too large but finite is not refused like infinity: it is cut to 86400 and
    // still marks the path as having a live time.
    store->updatePathTime("SEC", 1e9f, false, true);
    EXPECT_EQ(store->paths[0].getDuration(), 86400.0);
    EXPECT_EQ(store->paths[0].getDisabilityDuration(), 86400.0);
    EXPECT_TRUE(store->paths[0].apiDuration);
}

TEST_F(StoreTest, UpdatePathTimeCreatesTheGraphWhenNoneExists) {
    EXPECT_EQ(store->vertexMap, nullptr);
    // Nothing has been loaded here. With false as the third argument vertexMap stays null, with
    // true it is created, and a second call with true keeps the same object.
    store->updatePathTime("SEC", 1.0f, false, false);
    EXPECT_EQ(store->vertexMap, nullptr);
    store->updatePathTime("SEC", 1.0f, true, false);
    ASSERT_NE(store->vertexMap, nullptr);
    Velm::VertexMap* graph = store->vertexMap;
    store->updatePathTime("SEC", 1.0f, true, false);
    EXPECT_EQ(store->vertexMap, graph);
}

TEST_F(StoreTest, PromotionLookupsTakeTheLastMatch) {
    load(R"({"devices": [{"id": 1, "major_no": 100, "device_group_id": 4},
                         {"id": 2, "major_no": 100, "device_group_id": 6},
                         {"id": 3, "major_no": 200, "device_group_id": 0}],
             "promotions": [{"id": 1, "device_group_id": 6, "reference_ids": [7, 8]},
                            {"id": 2, "device_group_id": 4, "reference_ids": [8]},
                            {"id": 1, "device_group_id": 6}]})");
    ASSERT_NE(store->findPromotionByPromotionID(1), nullptr);
    // Promotions 0 and 2 both have id 1 and the later one wins. The result points into the store's
    // own list, so it should not be kept across a load.
    EXPECT_EQ(store->findPromotionByPromotionID(1), &store->promotions[2]);
    EXPECT_EQ(store->findPromotionByPromotionID(9), nullptr);
    // POI 8 is in the reference_ids of promotions 0 and 1, so index 1 is expected; POI 7 is only
    // in promotion 0.
    EXPECT_EQ(store->findPromotionByPOIID(8), &store->promotions[1]);
    EXPECT_EQ(store->findPromotionByPOIID(7), &store->promotions[0]);
    EXPECT_EQ(store->findPromotionByPOIID(9), nullptr);
    // The last match counts at both steps: devices 1 and 2 share major_no 100, and promotions 0
    // and 2 share group 6.
    EXPECT_EQ(store->findPromotionByDeviceID(100), &store->promotions[2]); // group of the later device: 6
    EXPECT_EQ(store->findPromotionByDeviceID(200), nullptr); // group 0
    EXPECT_EQ(store->findPromotionByDeviceID(300), nullptr);
}

TEST_F(StoreTest, HostKeyValueCallsAreLogged) {
    LogCapture log;
    EXPECT_EQ(store->setUserDefaultString("k", "v"), "v");
    EXPECT_EQ(store->getUserDefaultString("k", "d"), "v");
    EXPECT_EQ(store->getUserDefaultString("missing", "d"), "d");
    EXPECT_TRUE(log.contains("testLog: set userdefaultString sCahr v"));
    EXPECT_TRUE(log.contains("testLog: get userdefaultString sCahr d"));
    // Without a host the result is an empty string, not the default d that was passed in. TearDown
    // still restores the host that was in place before the test.
    Velm::Host::setHostServices(nullptr);
    EXPECT_EQ(store->getUserDefaultString("k", "d"), "");
    EXPECT_EQ(store->setUserDefaultString("k", "v"), "");
}

// A host whose store throws reads as one without a store; the exception stays on this side.
TEST_F(StoreTest, ThrowingHostKeyValueStoreIsLoggedAndReadsEmpty) {
    struct ThrowingStore : Velm::Host::HostServices {
        std::optional<std::string> getUserDefaultString(const std::string&, const std::string&) override {
            throw std::runtime_error("prefs gone");
        }
        std::optional<std::string> setUserDefaultString(const std::string&, const std::string&) override {
            throw std::runtime_error("prefs gone");
        }
    };
    Velm::Host::setHostServices(std::make_shared<ThrowingStore>());
    LogCapture log;
    // The default NO KEY is not used when the host throws. The log lines carry both the key and
    // the exception's text.
    EXPECT_EQ(store->getUserDefaultString("CACHE_MARKERS_KEY", "NO KEY"), "");
    EXPECT_EQ(store->setUserDefaultString("CACHE_MARKERS_KEY", "v"), "");
    EXPECT_TRUE(log.contains("the stored text of CACHE_MARKERS_KEY failed: prefs gone"));
    EXPECT_TRUE(log.contains("storing CACHE_MARKERS_KEY failed: prefs gone"));
}

TEST_F(StoreTest, NodesKeepTheirPathsAsLoadedAndCopiesOutliveTheStore) {
    const std::string venue = R"({"nodes": [{"id": 1}, {"id": 2}, {"id": 3}],
             "paths": [{"id": 10, "start_node_id": 2, "end_node_id": 1, "queue_key": "SEC", "computed_duration": 5},
                       {"id": 11, "start_node_id": 1, "end_node_id": 2, "computed_duration": 6},
                       {"id": 12, "start_node_id": 9, "end_node_id": 1},
                       {"id": 13, "start_node_id": 2, "end_node_id": 3, "queue_key": "SEC", "computed_duration": 7}]})";
    load(venue);
    const auto ids = [](const Velm::Data::Node& node) {
        std::vector<int> out;
        for (const Velm::Data::Path& p : node.getPaths()) out.push_back(p.getId());
        return out;
    };
    // A node lists the paths that start at it, in load order. Node 3 is only an end, so it has
    // none, and path 12 starts at the unknown node 9, so it appears nowhere.
    EXPECT_EQ(ids(store->nodes[0]), std::vector<int>{11});
    EXPECT_EQ(ids(store->nodes[1]), (std::vector<int>{10, 13}));
    EXPECT_TRUE(store->nodes[2].getPaths().empty());

    // Two live times on the same paths: the nodes still show the loaded durations.
    store->updatePathTime("SEC", 60.0f, false, true);
    // The second time replaces the first, giving 90 and not 150.
    store->updatePathTime("SEC", 90.0f, false, true);
    EXPECT_EQ(store->paths[0].getDuration(), 90.0);
    EXPECT_EQ(store->nodes[1].getPaths()[0].getDuration(), 5.0);
    EXPECT_EQ(store->nodes[1].getPaths()[1].getDuration(), 7.0);
    EXPECT_FALSE(store->nodes[1].getPaths().back().apiDuration);

    // Copies and moves of nodes hold their own paths: a reload and the store's end leave them intact.
    Velm::Data::Node copied = store->nodes[1];
    // Comes before the copy of the whole list, so all[0] is copied from a moved-from node and only
    // all[1] is checked below.
    Velm::Data::Node moved = std::move(store->nodes[0]);
    std::vector<Velm::Data::Node> all = store->nodes;
    load(R"({"nodes": [{"id": 5}], "paths": [{"id": 50, "start_node_id": 5, "end_node_id": 5}]})");
    EXPECT_EQ(ids(store->nodes[0]), std::vector<int>{50});
    // Ends the store before the last checks. TearDown only touches the host, so it does not need
    // the store.
    store.reset();
    EXPECT_EQ(ids(copied), (std::vector<int>{10, 13}));
    EXPECT_EQ(copied.getPaths()[0].getDuration(), 5.0);
    EXPECT_EQ(ids(moved), std::vector<int>{11});
    EXPECT_EQ(ids(all[1]), (std::vector<int>{10, 13}));
}
