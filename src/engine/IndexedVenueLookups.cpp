/*
 * Answers position and id queries against the venue data; both area queries share one locator,
 * handed the areas' current version on each search, under the store's mutex.
 */
#include "engine/IndexedVenueLookups.h"

#include <mutex>

#include <glm/vec2.hpp>

namespace Velm::Engine {

Routing::Point IndexedVenueLookups::snapToNetwork(Routing::VertexMap& map, Routing::Point p, int mapId,
                                                  double* distance) const {
    return map.nearestPolylineLocationToCoordinate(p, mapId, Routing::BaseEdge::WALKWAY, distance);
}

Data::Area IndexedVenueLookups::areaAt(DataManager& store, float x, float y) const {
    std::lock_guard<std::recursive_mutex> lock(store.getStoreMutex());
    return areaLocator.findTopLevel(store.areas, store.areasVersion(), glm::vec2(x, y));
}

int IndexedVenueLookups::areaIdAt(DataManager& store, float x, float y) const {
    std::lock_guard<std::recursive_mutex> lock(store.getStoreMutex());
    // The index means something only for this state of the vector, so the lock must last until the
    // id is read.
    const int i = areaLocator.findTopLevelIndex(store.areas, store.areasVersion(), glm::vec2(x, y));
    // 0 stands for no area here.
    return i < 0 ? 0 : store.areas[static_cast<size_t>(i)].getId();
}

// Takes no lock; the pointer refers to the store's own entry and dies with it.
const Data::POI* IndexedVenueLookups::findPoiOnMap(const DataManager& store, int poiId, int mapId) const {
    auto it = store.poiIndex.find(poiId);
    if (it == store.poiIndex.end() || it->second.getMapId() != mapId) return nullptr;
    return &it->second;
}

} // namespace Velm::Engine
