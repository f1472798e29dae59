/*
 * Turns floor drawings into the nodes and directed paths of a venue. addFloor records where each
 * letter stands, then follows the corridors between letters and stores them through addPath;
 * connect adds further legs, and setType changes the type of paths already stored. All floors
 * share one letter map and one path list, so letters and path ids are unique across the venue.
 * nodes() copies from both, so it must be called after the last change to the network.
 */
#include "support/AsciiFloor.h"

#include <cctype>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace Velm::Testing {

int AsciiFloor::id(char name) {
    if (name >= 'A' && name <= 'Z') return name - 'A' + 1;
    if (name >= 'a' && name <= 'z') return name - 'a' + 27;
    throw std::invalid_argument(std::string("not a node letter: ") + name);
}

int AsciiFloor::pathId(char from, char to) const {
    for (const auto& p : pathList) {
        if (p.getStartNodeId() == id(from) && p.getEndNodeId() == id(to)) return p.getId();
    }
    return 0;
}

void AsciiFloor::addPath(int from, int to, int pathTypeId, double duration, double distance) {
    // Ids count up from 1 and no path is ever removed, so they stay unique and 0 is left for
    // pathId to mean no path.
    const int pid = static_cast<int>(pathList.size()) + 1;
    pathList.emplace_back(pid, pathTypeId, from, to, true, distance, duration, static_cast<float>(duration), false,
                          false, distance, duration, options.blueDotStayTime, std::string(),
                          std::vector<Data::Schedule>());
}

AsciiFloor& AsciiFloor::addFloor(const std::string& drawing, int mapId) {
    std::vector<std::string> rows;
    std::istringstream in(drawing);
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    // Rows may differ in length; a cell outside the drawing reads as a blank, which ends a
    // corridor.
    auto at = [&](std::size_t r, std::size_t c) -> char {
        return r < rows.size() && c < rows[r].size() ? rows[r][c] : ' ';
    };
    // A lower-case v is the downward arrow, so it can't name a node in a drawing.
    auto isNode = [](char ch) { return std::isalpha(static_cast<unsigned char>(ch)) && ch != 'v'; };

    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            if (!isNode(rows[r][c])) continue;
            // The map spans the venue, so a letter repeated on another floor throws as well.
            if (nodeInfo.count(id(rows[r][c]))) throw std::invalid_argument("node letter used twice");
            nodeInfo[id(rows[r][c])] = NodeInfo{mapId, c * options.cellSize, r * options.cellSize};
        }
    }
    // Walk each corridor from its left or top letter to the letter it reaches.
    auto walk = [&](std::size_t r, std::size_t c, int dr, int dc, char line, char forward, char backward) {
        // One arrow anywhere in the corridor settles its direction: A->-B adds only the path from
        // A to B.
        bool onlyForward = false, onlyBackward = false;
        std::size_t rr = r + dr, cc = c + dc;
        int steps = 0;
        for (char ch = at(rr, cc); ch == line || ch == forward || ch == backward; ch = at(rr, cc)) {
            onlyForward |= ch == forward;
            onlyBackward |= ch == backward;
            rr += dr;
            cc += dc;
            ++steps;
        }
        // Touching letters are not joined, nor is a corridor that ends at a blank or at a crossing
        // line.
        if (steps == 0 || !isNode(at(rr, cc))) return;
        const int a = id(at(r, c)), b = id(at(rr, cc));
        // The span is one cell more than the characters between the letters: A-----B has 5 steps,
        // so 6 cells, which with the default options is 60 units, 6 s and 6 m.
        const double length = (steps + 1) * options.cellSize;
        if (!onlyBackward) addPath(a, b, 1, length * options.secondsPerUnit, length * options.metresPerUnit);
        if (!onlyForward) addPath(b, a, 1, length * options.secondsPerUnit, length * options.metresPerUnit);
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            if (!isNode(rows[r][c])) continue;
            // Looking only right and down meets each corridor once, so no direction is stored
            // twice.
            walk(r, c, 0, 1, '-', '>', '<');
            walk(r, c, 1, 0, '|', 'v', '^');
        }
    }
    return *this;
}

AsciiFloor& AsciiFloor::connect(char from, char to, int pathTypeId, double duration, bool bothWays) {
    // Both letters must already be drawn; at() throws for one that isn't.
    const NodeInfo& a = nodeInfo.at(id(from));
    const NodeInfo& b = nodeInfo.at(id(to));
    // The floor plays no part here: a lift between letters at the same row and column is 0 m long,
    // whatever its duration.
    const double distance = std::hypot(a.x - b.x, a.y - b.y) * options.metresPerUnit;
    addPath(id(from), id(to), pathTypeId, duration, distance);
    if (bothWays) addPath(id(to), id(from), pathTypeId, duration, distance);
    return *this;
}

AsciiFloor& AsciiFloor::setType(char a, char b, int pathTypeId) {
    for (auto& p : pathList) {
        const bool between = (p.getStartNodeId() == id(a) && p.getEndNodeId() == id(b)) ||
                             (p.getStartNodeId() == id(b) && p.getEndNodeId() == id(a));
        if (between) {
            // Rebuilding the path in its own slot keeps its id, lengths, durations and schedules,
            // so pathId still finds it.
            p = Data::Path(p.getId(), pathTypeId, p.getStartNodeId(), p.getEndNodeId(), true, p.getDistance(),
                           p.getDuration(), p.getDurationReverse(), false, false, p.getDisabilityDistance(),
                           p.getDisabilityDuration(), p.getBlueDotStayTime(), std::string(), p.getSchedules());
        }
    }
    return *this;
}

std::vector<Data::Node> AsciiFloor::nodes() const {
    std::vector<Data::Node> result;
    for (const auto& [nid, info] : nodeInfo) {
        Data::Node node(nid, info.mapId, info.x, info.y, 0.0f, 1, {});
        std::vector<Data::Path> outgoing;
        for (const auto& p : pathList) {
            if (p.getStartNodeId() == nid) outgoing.push_back(p);
        }
        node.setPaths(outgoing);
        result.push_back(node);
    }
    return result;
}

} // namespace Velm::Testing
