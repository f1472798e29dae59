#pragma once
#include <string>
#include <utility>
#include <vector>

#include "data/Schedule.h"

namespace Velm::Data {

// A directed edge of the walkable network.
class Path {
public:
    Path() = default;
    Path(int id, int pathTypeId, int startNodeId, int endNodeId, bool isDirected, double distance, double duration,
         float durationReverse, bool outDoor, bool notForDisability, double disabilityDistance,
         double disabilityDuration, int blueDotStayTime, std::string queueTimeKey, std::vector<Schedule> schedules)
        : id(id), pathTypeId(pathTypeId), startNodeId(startNodeId), endNodeId(endNodeId), directed(isDirected),
          distance(distance), duration(duration), durationReverse(durationReverse), outDoor(outDoor),
          notForDisability(notForDisability), disabilityDistance(disabilityDistance),
          disabilityDuration(disabilityDuration), blueDotStayTime(blueDotStayTime),
          queueTimeKey(std::move(queueTimeKey)), schedules(std::move(schedules)) {}

    // True when the duration came from a live queue time rather than the document.
    bool apiDuration = false;

    int getId() const { return id; }
    int getPathTypeId() const { return pathTypeId; }
    int getStartNodeId() const { return startNodeId; }
    int getEndNodeId() const { return endNodeId; }
    bool isDirected() const { return directed; }
    double getDistance() const { return distance; }
    double getDuration() const { return duration; }
    float getDurationReverse() const { return static_cast<float>(durationReverse); }
    bool isOutDoor() const { return outDoor; }
    bool isNotForDisability() const { return notForDisability; }
    double getDisabilityDistance() const { return disabilityDistance; }
    double getDisabilityDuration() const { return disabilityDuration; }
    int getBlueDotStayTime() const { return blueDotStayTime; }
    const std::string& getQueueTimeKey() const { return queueTimeKey; }
    const std::vector<Schedule>& getSchedules() const { return schedules; }

    // A live time replaces both the normal and the step-free duration.
    void setDurationTime(double t) {
        duration = t;
        disabilityDuration = t;
    }

    static const Path NONE;

private:
    int id = 0;
    int pathTypeId = 0;
    int startNodeId = 0;
    int endNodeId = 0;
    bool directed = false;
    double distance = 0.0;
    double duration = 0.0;
    double durationReverse = 0.0;
    bool outDoor = false;
    bool notForDisability = false;
    double disabilityDistance = 0.0;
    double disabilityDuration = 0.0;
    int blueDotStayTime = 0;
    std::string queueTimeKey;
    std::vector<Schedule> schedules;
};

} // namespace Velm::Data
