#pragma once
// The engine's per-fix lookups by the reference route: snapping scans every
// walkway, area lookups walk every polygon, promotions find their POIs in the
// list. They answer as the indexed lookups do, only slower.
#include "engine/VenueLookups.h"

namespace Velm::Testing {

class ScannedVenueLookups : public Engine::VenueLookups {
public:
    Routing::Point snapToNetwork(Routing::VertexMap& map, Routing::Point p, int mapId, double* distance) const override;
    Data::Area areaAt(DataManager& store, float x, float y) const override;
    int areaIdAt(DataManager& store, float x, float y) const override;
    const Data::POI* findPoiOnMap(const DataManager& store, int poiId, int mapId) const override;
};

} // namespace Velm::Testing
