/*
 * Looks up the leg to next among current's outgoing edges.
 */
#include "routing/PathNode.h"

namespace Velm::Routing {

Edge* PathNode::getNextEdge() const {
    if (!current) return nullptr;
    return current->outgoingEdges.firstTo(next);
}

} // namespace Velm::Routing
