#pragma once
// Builds a walking network from ASCII drawings of floors, for tests:
//
//     A---B          letters are nodes (A..Z, a..z; one name per venue),
//     |   v          '-' and '|' corridors join the letters they reach as a
//     C---D          two-way walkway pair; a '>' '<' 'v' '^' in a corridor
//                    makes it one-way in that direction.
//
// Node (row, column) sits at (column, row) x cellSize in map units. Corridors
// take secondsPerUnit and metresPerUnit of their length. Legs that are not
// drawn (lifts between floors, checkpoints) are added with connect().
#include <map>
#include <string>
#include <vector>

#include "data/Node.h"
#include "data/Path.h"

namespace Velm::Testing {

class AsciiFloor {
public:
    struct Options {
        float cellSize = 10.0f;
        double secondsPerUnit = 0.1;
        double metresPerUnit = 0.1;
        int blueDotStayTime = 30;
    };

    AsciiFloor() = default;
    explicit AsciiFloor(const std::string& drawing, int mapId = 1) { addFloor(drawing, mapId); }
    AsciiFloor(const std::string& drawing, int mapId, Options options) : options(options) { addFloor(drawing, mapId); }

    AsciiFloor& addFloor(const std::string& drawing, int mapId);
    // One path from -> to (and back when bothWays) of the given type and duration.
    AsciiFloor& connect(char from, char to, int pathTypeId, double duration, bool bothWays = false);
    // Gives every path between a and b (either direction) this type.
    AsciiFloor& setType(char a, char b, int pathTypeId);

    // Node id of a letter: A..Z are 1..26, a..z 27..52.
    static int id(char name);
    // Path id of the first path from -> to, or 0.
    int pathId(char from, char to) const;

    // Nodes in id order, each with the paths that start at it.
    std::vector<Data::Node> nodes() const;
    const std::vector<Data::Path>& paths() const { return pathList; }

private:
    struct NodeInfo {
        int mapId;
        float x, y;
    };
    void addPath(int from, int to, int pathTypeId, double duration, double distance);

    Options options;
    std::map<int, NodeInfo> nodeInfo;
    std::vector<Data::Path> pathList;
};

} // namespace Velm::Testing
