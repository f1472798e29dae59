#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/Schedule.h"

namespace Velm::Data {

// A directed edge of the walkable network.
//
// Route requests read every path of the venue, so the record is kept small:
// the fields a search reads come first and share a cache line, and the rarely
// set queue key and opening hours sit behind one pointer (copied with the path).
class Path {
public:
    Path() = default;
    Path(int id, int pathTypeId, int startNodeId, int endNodeId, bool isDirected, double distance, double duration,
         float durationReverse, bool outDoor, bool notForDisability, double disabilityDistance,
         double disabilityDuration, int blueDotStayTime, std::string queueTimeKey, std::vector<Schedule> schedules)
        : id(id),
          pathTypeId(pathTypeId),
          startNodeId(startNodeId),
          endNodeId(endNodeId),
          duration(duration),
          disabilityDuration(disabilityDuration),
          distance(distance),
          disabilityDistance(disabilityDistance),
          durationReverse(durationReverse),
          blueDotStayTime(blueDotStayTime),
          directed(isDirected),
          outDoor(outDoor),
          notForDisability(notForDisability) {
        if (!queueTimeKey.empty() || !schedules.empty())
            extras.p.reset(new Extras{std::move(queueTimeKey), std::move(schedules)});
    }

    int getId() const { return id; }
    int getPathTypeId() const { return pathTypeId; }
    int getStartNodeId() const { return startNodeId; }
    int getEndNodeId() const { return endNodeId; }
    bool isDirected() const { return directed; }
    double getDistance() const { return distance; }
    double getDuration() const { return duration; }
    float getDurationReverse() const { return durationReverse; }
    bool isOutDoor() const { return outDoor; }
    bool isNotForDisability() const { return notForDisability; }
    double getDisabilityDistance() const { return disabilityDistance; }
    double getDisabilityDuration() const { return disabilityDuration; }
    int getBlueDotStayTime() const { return blueDotStayTime; }
    const std::string& getQueueTimeKey() const { return extras.p ? extras.p->queueTimeKey : noKey(); }
    const std::vector<Schedule>& getSchedules() const { return extras.p ? extras.p->schedules : noSchedules(); }

    // A live time replaces both the normal and the step-free duration.
    void setDurationTime(double t) {
        duration = t;
        disabilityDuration = t;
    }

    static const Path NONE;

private:
    struct Extras {
        std::string queueTimeKey;
        std::vector<Schedule> schedules;
    };
    // Owns the extras and copies them with the path.
    struct ExtrasHolder {
        std::unique_ptr<Extras> p;
        ExtrasHolder() = default;
        ExtrasHolder(const ExtrasHolder& o) : p(o.p ? new Extras(*o.p) : nullptr) {}
        ExtrasHolder& operator=(const ExtrasHolder& o) {
            if (this != &o) p.reset(o.p ? new Extras(*o.p) : nullptr);
            return *this;
        }
        ExtrasHolder(ExtrasHolder&&) noexcept = default;
        ExtrasHolder& operator=(ExtrasHolder&&) noexcept = default;
    };
    static const std::string& noKey() {
        static const std::string none;
        return none;
    }
    static const std::vector<Schedule>& noSchedules() {
        static const std::vector<Schedule> none;
        return none;
    }

    int id = 0;
    int pathTypeId = 0;
    int startNodeId = 0;
    int endNodeId = 0;
    double duration = 0.0;
    double disabilityDuration = 0.0;
    double distance = 0.0;
    double disabilityDistance = 0.0;
    float durationReverse = 0.0f; // given as a float and read back as one
    int blueDotStayTime = 0;
    bool directed = false;
    bool outDoor = false;
    bool notForDisability = false;

public:
    // True when the duration came from a live queue time rather than the document.
    bool apiDuration = false;

private:
    ExtrasHolder extras;
};

} // namespace Velm::Data
