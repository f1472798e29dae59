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

    // The venue's vocabulary of leg kinds, in one place. Walkways are the only
    // edges a position is ever snapped to.
    static bool isWalkable(int t) { return t == WALKWAY || t == WALKWAY_2 || t == WALKWAY_3; }
    static bool isEscalator(int t) { return t == ESCALATOR_UP || t == ESCALATOR_DOWN; }
    static bool isStaircase(int t) { return t == STAIRCASE_UP || t == STAIRCASE_DOWN; }
    static bool isLift(int t) { return t == LIFT_UP || t == LIFT_DOWN; }
    // Escalators, stairs and lifts: the legs that change floor on foot or in a car.
    static bool isFloorChange(int t) { return t >= ESCALATOR_UP && t <= LIFT_DOWN; }
    // Rides that carry the user between places: the people mover and the shuttle bus.
    static bool isRide(int t) { return t == PEOPLE_MOVER || t == SHUTTLE_BUS; }
    static bool isCustoms(int t) { return t == CUSTOMS; }
    static bool isDepartureImmigration(int t) { return t == DEPARTURE_IMMIGRATION; }
    // Security, customs and both immigration counters: queues the user waits in.
    static bool isCheckpoint(int t) {
        return t == DEPARTURE_IMMIGRATION || t == SECURITY || t == CUSTOMS || t == ARRIVAL_IMMIGRATION;
    }

    BaseEdge(int id, Vertex* from, Vertex* to, double weight, double distance, int blueDotStayTime, bool apiDuration,
             Condition condition, PathType pathType)
        : to(to),
          from(from),
          weight(weight),
          distance(distance),
          id(id),
          pathType(pathType),
          blueDotStayTime(blueDotStayTime),
          condition(condition),
          apiDuration(apiDuration) {}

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

    // Widest first and the two small fields last: a venue holds one edge per
    // path, and this order makes an edge 48 bytes instead of 56.
    Vertex* to;
    Vertex* from;
    double weight;
    double distance;
    int id;
    PathType pathType;
    int blueDotStayTime;
    Condition condition : 8;
    bool apiDuration;
};

} // namespace Velm::Routing
