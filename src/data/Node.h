#pragma once
#include <utility>
#include <vector>

#include "data/NodePaths.h"
#include "data/Path.h"

namespace Velm::Data {

// A vertex of the walkable network with the paths that start at it.
class Node {
public:
    Node() = default;
    Node(int id, int mapId, float x, float y, float z, int status, std::vector<int> poiIds)
        : id(id), mapId(mapId), x(x), y(y), z(z), status(status), poiIds(std::move(poiIds)) {}

    int getId() const { return id; }
    int getMapId() const { return mapId; }
    float getX() const { return x; }
    float getY() const { return y; }
    float getZ() const { return z; }
    int getStatus() const { return status; }
    const std::vector<int>& getPoiIDs() const { return poiIds; }
    const NodePaths& getPaths() const { return paths; }
    void setPaths(std::vector<Path> outgoing) { paths = NodePaths(std::move(outgoing)); }
    // The store's loader: the node reads its paths from the store's shelf.
    void referToPaths(const PathShelf& shelf, uint32_t first, uint32_t count) { paths.refer(shelf, first, count); }

    static const Node NONE;

private:
    int id = 0;
    int mapId = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    int status = 0;
    std::vector<int> poiIds;
    NodePaths paths;
};

} // namespace Velm::Data
