/*
 * Runs one BearingCalculator from two threads at once to show that its state stays consistent. The
 * test thread steps frames and reads bearings while a second thread starts, resets, adds and
 * counts as a host would. Both threads can reach the fake host and engine through the calculator,
 * so whatever changes in those fakes is atomic. The order of calls differs between runs, so the
 * checks are limits that hold for every order, not exact results.
 */
#include "positioning/BearingCalculator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "data/DataManager.h"
#include "host/HostServices.h"
#include "support/LogCapture.h"

namespace Velm::Positioning {
namespace {

class CountingHost : public Host::HostServices {
public:
    std::optional<std::array<float, 3>> getOrientation() override { return std::array<float, 3>{0.5f, 0.0f, 0.0f}; }
    bool logEvent(const std::string&, const Host::HostParameters&) override {
        events.fetch_add(1);
        return true;
    }
    // Atomic because logEvent may be called from either thread.
    std::atomic<int> events{0};
};

// Fixed readings, so both threads may read them freely.
class StillEngine : public BearingEnvironment {
public:
    float compassHeading() override { return 0.0f; }
    int mapMode() override { return 1; }
    int previousBeaconType() override { return 1; }
    std::vector<RouteAheadNode> routeAhead() override {
        RouteAheadNode a;
        a.position = Routing::Point(100, 1000, 0);
        a.nextEdgeDistance = 100;
        RouteAheadNode b;
        b.position = Routing::Point(100, 0, 0);
        return {a, b};
    }
    LocationVertexReading currentLocationVertex() override {
        // Each read moves the user 1 pixel north, from y 1000 down to 801, and then wraps to 1000.
        // The heading, mode and route stay fixed.
        const int k = frame.fetch_add(1);
        return {100.0f, 1000.0f - static_cast<float>(k % 200), 1};
    }
    bool arSceneExists() override { return false; }
    // The clock follows the position reads, one second for every ten, so waits between attempts
    // can pass during the run.
    int64_t nowSeconds() override { return 100000 + frame.load() / 10; }
    std::atomic<int> frame{0};
};

// Host calls (start, reset, add, count) arrive while the engine thread steps frames.
TEST(BearingCalculatorConcurrency, HostCallsInterleaveWithFrames) {
    Testing::LogCapture quiet;
    auto host = std::make_shared<CountingHost>();
    Host::setHostServices(host);
    DataManager::getInstance()->mapScale = 10.0;
    BearingCalculator calculator(std::make_shared<StillEngine>());

    std::atomic<bool> done{false};
    std::thread hostThread([&] {
        for (int i = 0; i < 2000; ++i) {
            // The four calls alternate, 500 of each. The last one, i = 1999, is a reset, so any
            // offset left at the end was added by a frame after it.
            switch (i % 4) {
            case 0:
                calculator.startCalibration();
                break;
            case 1:
                calculator.addCalibrationCount(static_cast<float>(i % 360));
                break;
            case 2:
                EXPECT_LE(calculator.getBearingRecordCount(), 10);
                break;
            default:
                calculator.resetCalibration();
                break;
            }
        }
        done = true;
    });
    int frames = 0;
    // Runs until the host thread has finished and at least 2000 frames are done, so frames overlap
    // with all of the host calls whichever thread is faster.
    while (!done || frames < 2000) {
        calculator.update(0.25f);
        calculator.getBearing();
        ++frames;
    }
    // Joining first means nothing changes the calculator between the two reads compared below, and
    // the thread no longer refers to these locals.
    hostThread.join();
    EXPECT_LE(calculator.getBearingRecordCount(), 10);
    EXPECT_EQ(calculator.getBearingOffsets().size(), static_cast<size_t>(calculator.getBearingRecordCount()));
    EXPECT_GT(host->events.load(), 0);
    Host::setHostServices(nullptr);
}

} // namespace
} // namespace Velm::Positioning
