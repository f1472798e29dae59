// The destination progress state machine, fix by fix, without an engine.
#include <gtest/gtest.h>

#include <vector>

#include "engine/FixTracker.h"

namespace Velm::Engine {
namespace {

using Event = FixTracker::DestinationEvent;

TEST(FixTrackerTest, ArrivingPassingAndTheTenSecondResetFollowTheFixes) {
    struct Fix {
        float remaining;
        bool onDestinationFloor;
        double now;
        Event event;
        int step;
    };
    // Thresholds: arrived within 20 m, passed at 25 m or more after arriving.
    const std::vector<Fix> walk = {
        {60, true, 0, Event::None, 1},           {15, false, 1, Event::None, 1}, // close, but on another floor
        {15, true, 2, Event::Arrived, 2},        {22, true, 3, Event::None, 2}, // moving away starts the timer (at 3 s)
        {26, true, 4, Event::Passed, 3},         {40, true, 12, Event::None, 3}, // 9 s since the timer: not yet
        {40, true, 13.5, Event::PassedReset, 1}, {40, true, 30, Event::None, 1},
    };
    FixTracker::DestinationProgress progress;
    progress.navigationStep = 1;
    int clockReads = 0;
    for (size_t i = 0; i < walk.size(); ++i) {
        const Fix& f = walk[i];
        const auto event = FixTracker::advance(progress, f.remaining, f.onDestinationFloor, {20.0f, 25.0f}, [&] {
            ++clockReads;
            return f.now;
        });
        EXPECT_EQ(event, f.event) << "fix " << i;
        EXPECT_EQ(progress.navigationStep, f.step) << "fix " << i;
    }
    EXPECT_EQ(progress.bypassTimerSet, false);
    EXPECT_LE(clockReads, 5) << "the clock is read only while the passed-destination timer matters";
}

TEST(FixTrackerTest, OffRouteNeedsTheThresholdExceededAndNoTransit) {
    EXPECT_TRUE(FixTracker::isOffRoute(130.0f, 120.0, false));
    EXPECT_FALSE(FixTracker::isOffRoute(120.0f, 120.0, false)) << "at the threshold is still on the route";
    EXPECT_FALSE(FixTracker::isOffRoute(500.0f, 120.0, true)) << "a transit holds the position";
}

} // namespace
} // namespace Velm::Engine
