/*
 * Keeps a device's values as plain data that cannot be changed one by one after construction. Type
 * and UUID are held as ids only; getType and getUUIDString look them up in the store on each call,
 * taking its mutex, while the other getters just read the object.
 */
#pragma once
#include <string>
#include <utility>

#include "data/MapDeviceType.h"

namespace Velm::Data {

// A beacon device.
class Device {
public:
    Device() = default;
    // Takes mapId before deviceGroupId, although the fields are declared the other way round; both
    // are ints, so swapped arguments would still compile.
    Device(int id, int mapId, int deviceGroupId, float x, float y, float z, int typeId, int major, int uuidIdentity,
           std::string name, int status)
        : id(id),
          deviceGroupId(deviceGroupId),
          mapId(mapId),
          x(x),
          y(y),
          z(z),
          typeId(typeId),
          major(major),
          uuidIdentity(uuidIdentity),
          name(std::move(name)),
          status(status) {}

    int getId() const { return id; }
    int getDeviceGroupId() const { return deviceGroupId; }
    int getMapId() const { return mapId; }
    float getX() const { return x; }
    float getY() const { return y; }
    float getZ() const { return z; }
    int getTypeId() const { return typeId; }
    int getMajor() const { return major; }
    int getUUIDIdentity() const { return uuidIdentity; }
    const std::string& getName() const { return name; }
    int getStatus() const { return status; }

    // The store's device type with typeId, or id 0 / threshold 0.
    MapDeviceType getType() const;
    // The store's UUID text with id uuidIdentity, or "".
    std::string getUUIDString() const;

    static const Device NONE;

private:
    int id = 0;
    int deviceGroupId = 0;
    int mapId = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    int typeId = 0;
    int major = 0;
    // Compared with UUID::getId; it is not the UUID text.
    int uuidIdentity = 0;
    std::string name;
    int status = 0;
};

} // namespace Velm::Data
