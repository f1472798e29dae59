#pragma once
// One radio beacon the host's positioning layer currently sees.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "positioning/SPLocation.h"

namespace Velm::Positioning {

struct SPBeacon {
    std::string uuid;
    int32_t deviceId = 0;
    double distance = 0.0;
    int32_t rssi = 0;
    int32_t beaconType = 0;
    double threshold = 0.0;
    bool usingForTrilateration = false;
    // Where the beacon is installed; the host does not tell it.
    SPLocation location;
    std::vector<glm::vec2> outdoorPath;

    SPBeacon() = default;

    // A beacon as the host reports it: only major value, RSSI, distance and the
    // trilateration flag cross the boundary; everything else keeps its default.
    static SPBeacon fromHost(int32_t majorValue, int32_t rssiValue, double distanceValue, bool usedForFix) {
        SPBeacon b;
        b.deviceId = majorValue;
        b.rssi = rssiValue;
        b.distance = distanceValue;
        b.usingForTrilateration = usedForFix;
        return b;
    }
};

} // namespace Velm::Positioning
