/*
 * Runs reloads and live path times on the test's thread while a second thread keeps counting POIs
 * in the process-wide store. The two venues differ in both POI count and map, so a count from a
 * half-finished load fits neither. The reader only counts mismatches, and the test checks the sum
 * after joining it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "data/DataManager.h"
#include "host/HostServices.h"
#include "host/desktop/DesktopHost.h"
#include "platform/Log.h"

namespace {

// Builds a venue with POI ids 1 to count, all on the one map given.
std::string venueWithPois(int count, int mapId) {
    std::string text = R"({"nodes": [{"id": 1}, {"id": 2}], "paths": [{"id": 1, "start_node_id": 1, "end_node_id": 2,
                           "queue_key": "SEC"}], "pois": [)";
    for (int i = 0; i < count; ++i) {
        text += (i ? "," : "") + std::string(R"({"id": )") + std::to_string(i + 1) + R"(, "map_id": )" +
                std::to_string(mapId) + "}";
    }
    return text + "]}";
}

} // namespace

// Reloads and live path times on the host thread against an engine-thread reader
// that holds the store lock: the reader always sees one whole venue.
TEST(StoreReloadConcurrencyTest, ReadersUnderTheStoreLockSeeWholeVenues) {
    auto previous = Velm::Host::setHostServices(std::make_shared<Velm::Host::DesktopHost>());
    auto previousSink = Velm::Platform::Log::setSink([](const Velm::Platform::LogRecord&) {});
    Velm::DataManager* store = Velm::DataManager::getInstance();
    // Loaded before the reader starts, so that its first count already finds 10 POIs.
    store->parseJson(venueWithPois(10, 1), true);

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done.load()) {
            // Map::getPOIs takes the same lock: a floor query never sees half a load.
            size_t floorOne = Velm::Data::Map(1, "", 0, 0, 0, "", 0, 0, false, false, {}, 0, 0).getPOIs().size();
            // Each floor query stands alone, so a reload may fall between them. Seeing 10 on floor
            // one and 20 on floor two in one round is therefore allowed, and the checks below
            // never compare the counts with each other.
            size_t floorTwo = Velm::Data::Map(2, "", 0, 0, 0, "", 0, 0, false, false, {}, 0, 0).getPOIs().size();
            std::lock_guard<std::recursive_mutex> lock(store->getStoreMutex());
            size_t total = store->pois.size();
            if (total != 10 && total != 20) ++torn;
            if (floorOne != 0 && floorOne != 10) ++torn;
            if (floorTwo != 0 && floorTwo != 20) ++torn;
        }
    });
    for (int i = 0; i < 40; ++i) {
        // Even rounds load 10 POIs on map 1, odd rounds 20 on map 2.
        store->parseJson(venueWithPois(i % 2 ? 20 : 10, i % 2 ? 2 : 1), true);
        store->updatePathTime("SEC", static_cast<float>(i), i % 4 == 0, true);
    }
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);

    // Replaces the venue in the shared store while the silent log sink is still set.
    store->parseJson("{}", true);
    Velm::Platform::Log::setSink(previousSink);
    Velm::Host::setHostServices(previous);
}
