#pragma once
#include <vector>

#include "routing/EdgeSet.h"
#include "routing/Point.h"

namespace Velm::Routing {

// One node of the walking network. Id -999 is the engine's current-location
// vertex, spliced in and out as the user moves.
class Vertex {
public:
    static constexpr int kCurrentLocationId = -999;

    Vertex() = default;
    explicit Vertex(int id) : id(id) {}
    Vertex(int id, float x, float y, float z, int mapId) : id(id), mapId(mapId), x(x), y(y), z(z) {}
    // Copies id, outgoing edges, position and map; incoming edges and POI ids stay empty.
    Vertex(const Vertex& other);
    Vertex& operator=(const Vertex&) = delete;

    // An id of 0 is reported as -1 ("no vertex").
    int getId() const { return id == 0 ? -1 : id; }
    int getMapId() const { return mapId; }
    Point getPosition() const { return Point(x, y, z); }
    float getX() const { return x; }
    float getY() const { return y; }
    float getZ() const { return z; }
    const std::vector<int>& getPoiIds() const { return poiIds; }
    const EdgeSet& getOutgoingEdges() const { return outgoingEdges; }
    const EdgeSet& getIncomingEdges() const { return incomingEdges; }

    bool operator==(const Vertex& o) const { return id == o.id; }
    bool operator!=(const Vertex& o) const { return id != o.id; }

    // Scalars first: a venue holds one of these per node, and this order has no padding holes.
    int id = 0;
    int mapId = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    EdgeSet outgoingEdges;
    EdgeSet incomingEdges;
    std::vector<int> poiIds;
};

} // namespace Velm::Routing
