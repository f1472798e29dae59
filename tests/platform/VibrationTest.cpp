/*
 * Checks that vibration requests are counted, that the last duration is kept and that a handler
 * receives each one while it is set. This state belongs to the class, not to an object, so the
 * test resets it at both ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/Vibration.h"

using Velm::Platform::Vibration;

TEST(VibrationTest, EveryRequestIsRecordedAndPassedToTheHostHandler) {
    Vibration::reset();
    std::vector<float> delivered;
    auto previous = Vibration::setHandler([&](float s) { delivered.push_back(s); });
    Vibration::vibrate(0.2f);
    Vibration::vibrate(-1.0f); // nonsense durations become 0
    Vibration::vibrate(NAN);
    EXPECT_EQ(Vibration::getCount(), 3);
    EXPECT_EQ(Vibration::getLastDuration(), 0.0f);
    EXPECT_EQ(delivered, (std::vector<float>{0.2f, 0.0f, 0.0f}));

    // The handler refers to a local vector, so it has to be replaced before the test returns.
    Vibration::setHandler(previous);
    Vibration::vibrate(0.5f); // without a handler (the desktop) it is only recorded
    EXPECT_EQ(Vibration::getCount(), 4);
    EXPECT_FLOAT_EQ(Vibration::getLastDuration(), 0.5f);
    EXPECT_EQ(delivered.size(), 3u);
    Vibration::reset();
    EXPECT_EQ(Vibration::getCount(), 0);
}
