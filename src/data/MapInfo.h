#pragma once

namespace Velm::Data {

// A pair of floats.
class MapInfo {
public:
    MapInfo() = default;
    MapInfo(float first, float second) : first(first), second(second) {}

    float first = 0.0f;
    float second = 0.0f;
};

} // namespace Velm::Data
