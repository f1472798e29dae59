#pragma once

namespace Velm::Data {

class MapDeviceType {
public:
    MapDeviceType() = default;
    MapDeviceType(int id, int threshold) : id(id), threshold(threshold) {}

    int getId() const { return id; }
    // Signal threshold of this kind of device.
    int getThreshold() const { return threshold; }

    static const MapDeviceType NONE;

private:
    int id = 0;
    int threshold = 0;
};

} // namespace Velm::Data
