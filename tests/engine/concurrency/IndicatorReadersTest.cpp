// The route step indicators are rebuilt on the host's thread at every fix and
// copied by the map on the engine thread; the engine mutex keeps the two apart.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "../EngineFixture.h"

namespace Velm::Testing {
namespace {

class IndicatorReadersTest : public EngineFixture {};

TEST_F(IndicatorReadersTest, CopiesNeverSeeAHalfBuiltList) {
    AsciiFloor floor(pad("A-----B\n"), 1, {100.0f, 0.01, 0.1, 30});
    floor.addFloor(pad("      C-----D\n"), 2);
    floor.connect('B', 'C', 6, 30.0);
    VenueDoc doc(floor);
    doc.pois = {poiJson(1, 2, 1300, 100, {id('D')})};
    load(doc);
    navigateTo(150, 100, 1, 1);

    std::atomic<bool> done{false};
    std::atomic<int> copies{0}, torn{0};
    std::thread reader([&] {
        while (!done.load()) {
            const auto steps = engine->getRouteStepIndictors();
            // Every complete list starts on floor 1 and ends on floor 2.
            if (!steps.empty() && (steps.front().mapId != 1 || steps.back().mapId != 2)) ++torn;
            ++copies;
        }
    });
    // The writer must not finish before the reader has started, on a busy machine too.
    while (copies.load() == 0) std::this_thread::yield();
    for (int round = 0; round < 200; ++round) {
        for (float x = 150; x < 650; x += 50) fix(x, 100);
        engine->clearSearchResult();
        ASSERT_FALSE(engine->searchPathByPOI(-1, 1, -1, true).empty());
        engine->setMapMode(CoreEngine::MAP_MODE_NAVIGATION);
        fix(150, 100);
    }
    done = true;
    reader.join();
    EXPECT_GT(copies.load(), 0);
    EXPECT_EQ(torn.load(), 0);
}

} // namespace
} // namespace Velm::Testing
