#pragma once
// One position fix from the host's indoor positioning, in venue map pixels.
#include <cstdint>

namespace Velm::Positioning {

struct SPLocation {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    // Map (floor) id of the fix; -1 when no floor is known.
    int32_t floor = -1;

    SPLocation() = default;
    SPLocation(float x_, float y_, float z_, int32_t floor_) : x(x_), y(y_), z(z_), floor(floor_) {}

    bool operator==(const SPLocation& o) const { return x == o.x && y == o.y && z == o.z && floor == o.floor; }
    bool operator!=(const SPLocation& o) const { return !(*this == o); }
};

} // namespace Velm::Positioning
