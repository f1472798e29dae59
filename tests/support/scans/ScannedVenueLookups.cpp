/*
 * Answers venue lookups straight from the store and the map on each call, keeping no state of its
 * own, so there is nothing to refresh when the venue changes.
 */
#include "support/scans/ScannedVenueLookups.h"

#include <glm/vec2.hpp>

#include "routing/Utilities.h"
#include "support/scans/ReferenceScans.h"

namespace Velm::Testing {

Routing::Point ScannedVenueLookups::snapToNetwork(Routing::VertexMap& map, Routing::Point p, int mapId,
                                                  double* distance) const {
    return nearestPolylineLocationToCoordinateLinear(map, p, mapId, Routing::BaseEdge::WALKWAY, distance);
}

// The store's own list under its own lock, as the utility reads it.
Data::Area ScannedVenueLookups::areaAt(DataManager& store, float x, float y) const {
    return Routing::Utilities::getAreaByCoordinate(store, glm::vec2(x, y), true, 0);
}

// Goes through areaAt(), so the id and the area cannot follow different rules.
int ScannedVenueLookups::areaIdAt(DataManager& store, float x, float y) const { return areaAt(store, x, y).getId(); }

// Both id and floor must match, and the first match in list order wins. The pointer leads into
// store.pois, so it lasts only as long as that list is unchanged.
const Data::POI* ScannedVenueLookups::findPoiOnMap(const DataManager& store, int poiId, int mapId) const {
    for (const Data::POI& poi : store.pois) {
        if (poi.getId() == poiId && poi.getMapId() == mapId) return &poi;
    }
    return nullptr;
}

} // namespace Velm::Testing
