#pragma once
#include <cstdint>

namespace Velm::Routing {

class Vertex;

// A directed edge of the walking network. No virtual members: edges are plain
// records owned by the VertexMap.
class BaseEdge {
public:
    // The integer kind of a network edge or route leg (a path's path_type_id).
    // The venue may use further values; they count as not walkable.
    enum PathType : int {
        WALKWAY = 1,
        ESCALATOR_UP = 2,
        ESCALATOR_DOWN = 3,
        STAIRCASE_UP = 4,
        STAIRCASE_DOWN = 5,
        LIFT_UP = 6,
        LIFT_DOWN = 7,
        WALKWAY_2 = 8,
        DEPARTURE_IMMIGRATION = 9,
        PEOPLE_MOVER = 10,
        SHUTTLE_BUS = 11,
        WALKWAY_3 = 12,
        SECURITY = 13,
        CUSTOMS = 14,
        ARRIVAL_IMMIGRATION = 15,
    };

    // How the edge was built: 1 normal, 2 while step-free routing was on.
    enum Condition : int {
        NORMAL = 1,
        STEP_FREE = 2,
    };

    // Walkways are the only edges a position is ever snapped to.
    static bool isWalkable(int pathType) { return pathType == 1 || pathType == 8 || pathType == 12; }

    BaseEdge(int id, Vertex* from, Vertex* to, double weight, double distance, int blueDotStayTime,
             bool apiDuration, Condition condition, PathType pathType)
        : apiDuration(apiDuration), id(id), to(to), from(from), weight(weight), distance(distance),
          condition(condition), pathType(pathType), blueDotStayTime(blueDotStayTime) {}

    int getId() const { return id; }
    Vertex* getFromVertex() const { return from; }
    Vertex* getToVertex() const { return to; }
    double getWeight() const { return weight; }
    double getDistance() const { return distance; }
    Condition getCondition() const { return condition; }
    PathType getPathType() const { return pathType; }
    int getBlueDotStayTime() const { return blueDotStayTime; }
    bool isApiDuration() const { return apiDuration; }

    // Two edges count as the same edge when endpoints and weight agree; a vertex
    // keeps only the first of such twins.
    static bool isSameEdge(const BaseEdge& a, const BaseEdge& b) {
        return a.from == b.from && a.to == b.to && a.weight == b.weight;
    }

    bool apiDuration;
    int id;
    Vertex* to;
    Vertex* from;
    double weight;
    double distance;
    Condition condition;
    PathType pathType;
    int blueDotStayTime;
};

} // namespace Velm::Routing
