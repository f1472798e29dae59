/*
 * Builds the copy through the initialiser list; members not listed start empty.
 */
#include "routing/Vertex.h"

namespace Velm::Routing {

Vertex::Vertex(const Vertex& other)
    : id(other.id), mapId(other.mapId), x(other.x), y(other.y), z(other.z), outgoingEdges(other.outgoingEdges) {}

} // namespace Velm::Routing
