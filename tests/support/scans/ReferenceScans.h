#pragma once
// The linear scans the walkway index must agree with: every vertex in id
// order, each vertex's walkways newest first, the first candidate at the least
// distance wins. Tests and benchmarks compare the indexed answers with these.
#include "routing/BaseEdge.h"
#include "routing/Point.h"
#include "routing/Vertex.h"
#include "routing/VertexMap.h"

namespace Velm::Testing {

// VertexMap::nearestPolylineLocationToCoordinate by scanning every walkway.
Routing::Point nearestPolylineLocationToCoordinateLinear(Routing::VertexMap& map, Routing::Point p, int mapId,
                                                         Routing::BaseEdge::PathType type, double* distance = nullptr);

// VertexMap::findNearbyBetweenVertex by scanning every walkway.
void findNearbyBetweenVertexLinear(const Routing::VertexMap& map, Routing::Vertex* v, Routing::Vertex** from,
                                   double* fromRatio, Routing::Vertex** to, double* toRatio, int* reverseEdgeId,
                                   int* forwardEdgeId);

} // namespace Velm::Testing
