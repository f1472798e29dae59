/*
 * Checks the default values of SPLocation and SPBeacon and what their construction from host data
 * fills in. A field that the host does not supply has to keep its default.
 */
#include <gtest/gtest.h>

#include "positioning/SPBeacon.h"
#include "positioning/SPLocation.h"

namespace Velm::Positioning {
namespace {

TEST(PositionRecords, DefaultFixHasNoFloor) {
    const SPLocation fix;
    EXPECT_EQ(fix, SPLocation(0.0f, 0.0f, 0.0f, -1));
    // Host doubles are narrowed to float when the fix is built.
    const double hostX = 1234.5678901234;
    const SPLocation built(static_cast<float>(hostX), 2.0f, 3.0f, 7);
    // Exact equality holds because both sides went through the same narrowing; the double itself
    // has more digits than a float can keep.
    EXPECT_EQ(built.x, static_cast<float>(hostX));
    EXPECT_EQ(built.floor, 7);
    EXPECT_NE(built, fix);
}

TEST(PositionRecords, BeaconFromHostKeepsOnlyWhatTheHostTells) {
    const SPBeacon beacon = SPBeacon::fromHost(4711, -67, 3.25, true);
    EXPECT_EQ(beacon.deviceId, 4711);
    EXPECT_EQ(beacon.rssi, -67);
    EXPECT_EQ(beacon.distance, 3.25);
    // The four arguments are the device id, signal strength, distance and trilateration flag, and
    // the checks below cover fields left at their defaults.
    EXPECT_TRUE(beacon.usingForTrilateration);
    EXPECT_TRUE(beacon.uuid.empty());
    EXPECT_EQ(beacon.beaconType, 0);
    EXPECT_EQ(beacon.threshold, 0.0);
    EXPECT_EQ(beacon.location, SPLocation());
    EXPECT_TRUE(beacon.outdoorPath.empty());
}

} // namespace
} // namespace Velm::Positioning
