#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "data/Node.h"
#include "data/Path.h"
#include "routing/Edge.h"
#include "routing/EdgeTable.h"
#include "routing/Point.h"
#include "routing/Vertex.h"

namespace Velm::Routing {

class WalkwayIndex;

// The venue's walking network: one vertex per node, one directed edge per path.
// Snapping queries run through a spatial index over walkways; the linear
// scans it must agree with live in the tests' support code.
class VertexMap {
public:
    VertexMap(const std::vector<Data::Node>& nodes, const std::vector<Data::Path>& paths);
    ~VertexMap();
    VertexMap(const VertexMap&) = delete;
    VertexMap& operator=(const VertexMap&) = delete;

    // Refreshes vertices from the nodes (existing vertices are kept) and rebuilds every edge.
    void updateByNodesAndPaths(const std::vector<Data::Node>& nodes, const std::vector<Data::Path>& paths);

    // The vertex with this id, created (owned by the map) when absent.
    Vertex* obtainVertexById(int id);
    // The vertex with this id, or null.
    Vertex* getVertexByID(int id) const;

    // Nearest point on a walkway (types 1, 8, 12) whose both ends lie on mapId.
    // (0, 0, 0) when none qualifies; *distance then gets the largest double.
    Point nearestPolylineLocationToCoordinate(Point p, int mapId, BaseEdge::PathType type, double* distance = nullptr);

    // The walkway nearest to v on v's map, as the two end vertices and the share
    // of the walkway from each end to v's foot point. Nothing is written when no
    // walkway qualifies. Every out-pointer may be null.
    void findNearbyBetweenVertex(Vertex* v, Vertex** from, double* fromRatio, Vertex** to, double* toRatio,
                                 int* reverseEdgeId, int* forwardEdgeId) const;

    // Splices v into the network (it stays owned by the caller). With connect,
    // v gets an edge to each end of the walkway it lies on that leads away from it.
    // Those edges belong to the map: remove v before the map goes, or its edge
    // set is left pointing at freed edges.
    void addCustomVertex(Vertex* v, bool connect);
    void removeCustomVertex(Vertex* v);

    // Places reachable from v within maxDuration seconds (-1: every other vertex),
    // over the paths the network was last built from (they must still be alive).
    std::vector<std::pair<Vertex*, float>> filterVertexByDuration(Vertex* v, float maxDuration);

    int getLastBlueDotStayTime() const { return lastBlueDotStayTime; }
    const std::map<int, Vertex*>& getVertices() const { return vertices; }
    const EdgeTable& getEdges() const { return edges; }
    const std::map<int, Vertex*>& getCustomVertices() const { return customVertices; }

    // Call after changing edges or positions by hand; the map does it itself on every rebuild.
    void rebuildWalkwayIndex();

    // Changes whenever a vertex's position or edges may have changed, other
    // than the current-location vertex's (which moves with every fix); never
    // repeats across maps. What is derived from the network can be kept while
    // the stamp holds.
    std::uint64_t stamp() const { return editStamp; }

    // The walkway found near a vertex: its ends and the edge from -> to.
    struct Nearby {
        Vertex* from = nullptr;
        Vertex* to = nullptr;
        Edge* forward = nullptr;
    };
    // Reports a found walkway through findNearbyBetweenVertex's out-pointers.
    void writeNearby(const Vertex& v, const Nearby& n, Vertex** from, double* fromRatio, Vertex** to, double* toRatio,
                     int* reverseEdgeId, int* forwardEdgeId) const;

    std::map<int, Vertex*> vertices;
    EdgeTable edges;
    std::map<int, Vertex*> customVertices;
    int lastBlueDotStayTime = 0;

private:
    Nearby nearbyByIndex(const Vertex& v) const;
    void releaseCustomEdges(Vertex* v);

    // Deque and a reserved vector keep addresses stable without one allocation per record.
    std::deque<Vertex> ownedVertices;
    std::vector<Edge> ownedEdges;
    // The edge sets of owned vertices point into this, each exactly its degree.
    std::vector<Edge*> edgeSlots;
    // Edges made by addCustomVertex, per custom vertex, until it is removed.
    std::map<Vertex*, std::vector<std::unique_ptr<Edge>>> customEdges;
    std::unique_ptr<WalkwayIndex> index;
    const std::vector<Data::Path>* builtFromPaths = nullptr;
    std::uint64_t editStamp = 0;
    void restamp();
    // vertices[id] for ids from 0 up to about the vertex count, looked up
    // without walking the tree (a found route maps hundreds of ids).
    std::vector<Vertex*> byId;
    void noteVertex(int id, Vertex* v);
    void indexIds();
};

} // namespace Velm::Routing
