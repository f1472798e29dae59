#include "routing/Vertex.h"

namespace Velm::Routing {

Vertex::Vertex(const Vertex& other)
    : id(other.id), outgoingEdges(other.outgoingEdges), x(other.x), y(other.y), z(other.z), mapId(other.mapId) {}

} // namespace Velm::Routing
