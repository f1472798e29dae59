#pragma once
#include <utility>
#include <vector>

#include "data/DynamicFloor.h"
#include "data/LocalizedText.h"

namespace Velm::Data {

// A building area with its floors, used to pick the floor shown on entering it.
// Copies share the same floor objects, which the store keeps for the process's life.
class DynamicFloorData {
public:
    DynamicFloorData() = default;
    DynamicFloorData(int id, LocalizedText areaName, std::vector<DynamicFloor*> floors,
                     std::vector<std::vector<int>> coordinates)
        : id(id), areaName(std::move(areaName)), floors(std::move(floors)), coordinates(std::move(coordinates)) {}

    int getId() const { return id; }
    const LocalizedText& getAreaName() const { return areaName; }
    const std::vector<DynamicFloor*>& getFloorVector() const { return floors; }
    const std::vector<std::vector<int>>& getCoordinates() const { return coordinates; }

    // Marks exactly the floors with this id as default.
    void setDefaultFloor(int floorId) {
        for (DynamicFloor* floor : floors) {
            if (floor) floor->setDefault(floor->getId() == floorId);
        }
    }

private:
    int id = 0;
    LocalizedText areaName;
    std::vector<DynamicFloor*> floors;
    std::vector<std::vector<int>> coordinates;
};

} // namespace Velm::Data
