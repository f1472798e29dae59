#pragma once
// What a route's legs give every position fix, kept between fixes: a fix only
// moves the route start, so the legs behind it stay as they were. Answers are
// the ones the plain walks over the route give, to the bit (float sums keep
// their order).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "routing/BaseEdge.h"
#include "routing/PathNode.h"
#include "routing/Point.h"
#include "routing/RouteTail.h"

namespace Velm::Routing {

class VertexMap;

class RouteLegs {
public:
    using Nodes = std::vector<PathNode>;

    // Checks the kept legs against nodes on network; keeps the ones that still
    // match at the route's end, and measures all of them again otherwise.
    // Legs at or next to the current-location vertex are never kept.
    void refresh(const Nodes& nodes, const VertexMap* network);
    // Forgets everything (the next refresh measures every leg).
    void clear();

    // PathResult::nearestPolylineLocationToCoordinate over nodes, which must
    // be what the last refresh saw.
    Point nearest(const Nodes& nodes, Point p, int mapId, double* distance, double* remaining, Vertex** from,
                  Vertex** to) const;

    // The forward sums of totalRoute over nodes (as the last refresh saw them).
    struct Totals {
        float metres = 0.0f;
        float seconds = 0.0f;
        bool apiTime = false;
        double apiSeconds = 0.0;
    };
    Totals totals(const Nodes& nodes) const;

    // The first index from k on whose node ends the route's nodes (no vertex
    // or no next) or leaves on a checkpoint leg; k itself before the kept legs.
    std::size_t nextCheckpointOrEnd(const Nodes& nodes, std::size_t k) const;

    // How many of the route's last legs are kept (for tests).
    std::size_t kept() const { return tail.size(); }

private:
    struct Leg {
        float ax = 0.0f, ay = 0.0f, az = 0.0f;
        float bx = 0.0f, by = 0.0f, bz = 0.0f;
        float length = 0.0f; // planar
        int toMapId = 0;
        bool walkway = false; // counts for nearest: walkable, an edge, one map
        bool edge = false; // counts for totals
        bool apiDuration = false;
        double distance = 0.0;
        double weight = 0.0;
    };
    // Box over the walkways of a run of kBlock legs.
    struct Box {
        bool any = false;
        float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    };
    static constexpr std::size_t kBlock = 16;

    static Leg measure(const PathNode& node);

    RouteTail tail; // the route's last nodes as measured
    std::vector<Leg> legs; // one per tail node
    std::vector<float> after; // after[c]: the walkway lengths of legs c.. summed from the end
    std::vector<Box> boxes; // one per kBlock legs from the tail's start
    std::vector<std::uint32_t> stops; // per tail node, the first tail index on that ends or is a checkpoint
};

} // namespace Velm::Routing
