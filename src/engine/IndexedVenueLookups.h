#pragma once
// The lookups the engine uses by default: the walkway R-tree, the area index
// and the store's POI table.
#include "engine/AreaLocator.h"
#include "engine/VenueLookups.h"

namespace Velm::Engine {

class IndexedVenueLookups : public VenueLookups {
public:
    Routing::Point snapToNetwork(Routing::VertexMap& map, Routing::Point p, int mapId, double* distance) const override;
    Data::Area areaAt(DataManager& store, float x, float y) const override;
    int areaIdAt(DataManager& store, float x, float y) const override;
    const Data::POI* findPoiOnMap(const DataManager& store, int poiId, int mapId) const override;
    void invalidate() override { areaLocator.invalidate(); }

private:
    mutable AreaLocator areaLocator;
};

} // namespace Velm::Engine
