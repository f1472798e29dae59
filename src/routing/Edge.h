/*
 * Gives network edges a type of their own, adding no fields or behaviour and handing the
 * constructor arguments straight to BaseEdge.
 */
#pragma once
#include "routing/BaseEdge.h"

namespace Velm::Routing {

class Edge : public BaseEdge {
public:
    Edge(int id, Vertex* from, Vertex* to, double weight, double distance, int blueDotStayTime, bool apiDuration,
         Condition condition, PathType pathType)
        : BaseEdge(id, from, to, weight, distance, blueDotStayTime, apiDuration, condition, pathType) {}
};

} // namespace Velm::Routing
