// A venue reload on one thread while fixes arrive on another: the store lock
// makes each fix see either the old network or the new one, never half of it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "../EngineFixture.h"

namespace Velm::Testing {
namespace {

class ReloadWhileWalkingTest : public EngineFixture {};

TEST_F(ReloadWhileWalkingTest, FixesAndReloadsInterleaveSafely) {
    AsciiFloor floor(pad("A-----B--C\n"
                         "|     |\n"
                         "D-----E\n"),
                     1, {100.0f, 0.01, 0.1, 30});
    VenueDoc doc(floor);
    doc.pois = {poiJson(1, 1, 1000, 100, {id('C')})};
    const std::string text = doc.json();
    load(doc);
    listen();
    navigateTo(150, 100, 1, 1);

    std::atomic<bool> done{false};
    std::thread reloader([&] {
        for (int i = 0; i < 30 && !done.load(); ++i) DataManager::getInstance()->parseJson(text, true);
    });
    int arrivals = 0;
    for (int round = 0; round < 40; ++round) {
        for (float x = 150; x <= 1000; x += 50) fix(x, 100);
        arrivals += events.count("arrival") > 0 ? 1 : 0;
        events.clear();
        engine->clearSearchResult();
        engine->setMapMode(CoreEngine::MAP_MODE_FREE);
        navigateTo(150, 100, 1, 1);
    }
    done = true;
    reloader.join();
    EXPECT_EQ(arrivals, 40);
}

} // namespace
} // namespace Velm::Testing
