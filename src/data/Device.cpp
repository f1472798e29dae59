/*
 * Turns the type id and UUID id a device carries into the store's records, scanning its lists
 * under the store mutex on each call, so the answer follows the venue loaded at that moment.
 */
#include "data/Device.h"

#include <mutex>

#include "data/DataManager.h"

namespace Velm::Data {

MapDeviceType Device::getType() const {
    DataManager* store = DataManager::getInstance();
    if (!store) return MapDeviceType();
    std::lock_guard<std::recursive_mutex> lock(store->getStoreMutex());
    for (const MapDeviceType& type : store->mapDeviceTypes) {
        if (type.getId() == typeId) return type;
    }
    // Results leave by value because a load may refill the list once the lock is released.
    return MapDeviceType();
}

std::string Device::getUUIDString() const {
    DataManager* store = DataManager::getInstance();
    if (!store) return std::string();
    std::lock_guard<std::recursive_mutex> lock(store->getStoreMutex());
    for (const UUID& uuid : store->uuids) {
        if (uuid.getId() == uuidIdentity) return uuid.getUUIDString();
    }
    return std::string();
}

} // namespace Velm::Data
