// The engine tells the host only after it has let go of its locks: a host that
// hands each callback to another thread, which needs the store or the engine
// mutex, must never find them held (nor deadlock).
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "../EngineFixture.h"

namespace Velm::Testing {
namespace {

// Records every callback, and whether another thread could take the store
// and engine mutexes at that moment.
class LockProbingCallback : public RecordingCallback {
public:
    void onReroute() override { probe("reroute"); }
    void onClearSearchResult() override { probe("clear"); }
    void onArrivalDestination() override { probe("arrival"); }
    void onStepStepMessageUpdate(int, std::string, std::string, std::string, float, float) override { probe("step"); }
    void onPathTypeChecked(CoreEngine::PathType, int, int, int, CoreEngine::PathType, int, int) override {
        probe("pathType");
    }
    void onTTSMessageReceived(const std::string&, bool, bool) override { probe("tts"); }
    // A query, not a callback, but a host call all the same: the engine must
    // not be holding the store while the host answers it.
    std::string getLanguage() override {
        probe("language");
        return RecordingCallback::getLanguage();
    }

    std::vector<std::string> seen;
    std::vector<std::string> heldDuring;

private:
    void probe(const std::string& name) {
        seen.push_back(name);
        auto freeElsewhere = std::async(std::launch::async, [] {
            std::unique_lock<std::recursive_mutex> store(DataManager::getInstance()->getStoreMutex(), std::try_to_lock);
            std::unique_lock<std::mutex> engine(CoreEngine::engineMutex(), std::try_to_lock);
            return store.owns_lock() && engine.owns_lock();
        });
        if (!freeElsewhere.get()) heldDuring.push_back(name);
    }
};

class CallbacksOutsideLocksTest : public EngineFixture {};

TEST_F(CallbacksOutsideLocksTest, NoCallbackOrLanguageQueryArrivesWhileTheStoreOrEngineMutexIsHeld) {
    AsciiFloor floor(pad("A-----B-----C\n"), 1, {100.0f, 0.01, 0.1, 30});
    VenueDoc doc(floor);
    doc.pois = {poiJson(1, 1, 1300, 100, {id('C')})};
    load(doc);
    LockProbingCallback probe;
    engine->setCallback(&probe);
    engine->setTTSManagerBridge(&probe);

    navigateTo(150, 100, 1, 1);
    for (float x = 200; x <= 1300; x += 100) fix(x, 100);
    fix(700, 600); // far off the route: a re-route
    fix(700, 650);
    fix(700, 700);
    fix(700, 750);
    fix(700, 800);
    engine->clearSearchResult();

    for (const char* expected : {"step", "tts", "language", "pathType", "arrival", "clear"}) {
        EXPECT_NE(std::find(probe.seen.begin(), probe.seen.end(), expected), probe.seen.end()) << expected;
    }
    EXPECT_TRUE(probe.heldDuring.empty())
        << probe.heldDuring.size() << " callbacks under a lock, first " << probe.heldDuring.front();
}

} // namespace
} // namespace Velm::Testing
