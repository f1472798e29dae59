#pragma once
// The engine's per-fix questions to the venue: where a point snaps onto the
// walking network, which area it lies in, which POI an id names on a floor.
// The engine asks them through this interface so that tests and benchmarks can
// put the reference scans beside the indexed answers.
#include "data/Area.h"
#include "data/DataManager.h"
#include "data/POI.h"
#include "routing/Point.h"
#include "routing/VertexMap.h"

namespace Velm::Engine {

class VenueLookups {
public:
    virtual ~VenueLookups() = default;
    // The nearest walkway point on mapId; (0, 0, 0) with the largest distance when none qualifies.
    virtual Routing::Point snapToNetwork(Routing::VertexMap& map, Routing::Point p, int mapId,
                                         double* distance) const = 0;
    // The outermost area at (x, y), any floor; an area with id 0 when none.
    virtual Data::Area areaAt(DataManager& store, float x, float y) const = 0;
    // The same area's id alone, 0 when none.
    virtual int areaIdAt(DataManager& store, float x, float y) const = 0;
    // The POI with this id on mapId, or null.
    virtual const Data::POI* findPoiOnMap(const DataManager& store, int poiId, int mapId) const = 0;
    // The store's lists were replaced.
    virtual void invalidate() {}
};

} // namespace Velm::Engine
