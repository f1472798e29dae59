#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "routing/Edge.h"
#include "routing/Point.h"
#include "routing/Vertex.h"

namespace Velm::Routing {

// One walkway edge u -> w with both ends on the same map, and where it stands
// in the linear scan order (vertex id ascending, then the vertex's edges
// newest first).
struct WalkwayEntry {
    Edge* edge = nullptr;
    Vertex* from = nullptr;
    Vertex* to = nullptr;
    int fromId = 0;
    int toId = 0;
    std::uint32_t position = 0; // index in from's newest-first edge order
};

// Which walkways a query may return. The default admits every walkway; the
// splice query leaves out the vertex being spliced and negative or zero ids.
struct WalkwayFilter {
    bool spliceRules = false;
    int splicedVertexId = 0;
    bool admits(int fromId, int toId) const {
        if (!spliceRules) return true;
        return fromId >= 0 && fromId != splicedVertexId && toId > 0 && toId != splicedVertexId;
    }
};

struct WalkwayHit {
    int fromId = 0;
    std::uint32_t position = 0;
    double distance = 0.0;
    Point nearest;
    WalkwayEntry entry; // a copy: hits outlive the entries they were measured on

    // The linear scan keeps the first candidate at the least distance.
    bool beats(const WalkwayHit& o) const {
        if (distance != o.distance) return distance < o.distance;
        if (fromId != o.fromId) return fromId < o.fromId;
        return position < o.position;
    }
};

// R-tree (bulk-loaded, one per map) over the walkway segments of a VertexMap.
// Answers exactly what the linear scan would: candidates come out by true
// distance, are re-measured with the same float arithmetic as the scan, and
// every candidate that could tie within rounding is examined.
class WalkwayIndex {
public:
    WalkwayIndex();
    ~WalkwayIndex();

    // Indexes the walkways of every vertex in `vertices` except those in `skip`.
    void build(const std::map<int, Vertex*>& vertices, const std::map<int, Vertex*>& skip);

    // Best walkway on mapId for p under the filter; nullopt when none qualifies.
    std::optional<WalkwayHit> nearest(const Point& p, int mapId, const WalkwayFilter& filter) const;

    // Walkways whose coordinates the tree cannot hold (not finite or huge);
    // callers scan these linearly.
    const std::vector<WalkwayEntry>& unindexed() const { return unindexedEntries; }

    std::size_t size() const { return entries.size(); }

private:
    struct Trees;
    std::vector<WalkwayEntry> entries;
    std::vector<WalkwayEntry> unindexedEntries;
    std::unique_ptr<Trees> trees;
    double coordinateScale = 0.0;
    // Names this build of the index; what a thread remembers of it is keyed by it.
    std::uint64_t generation = 0;
};

// Measures p against one walkway with the scan's own arithmetic; nullopt when
// the distance is not finite (such a candidate never wins the scan).
std::optional<WalkwayHit> measureWalkway(const Point& p, const WalkwayEntry& e);

} // namespace Velm::Routing
