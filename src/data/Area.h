#pragma once
#include <string>
#include <utility>
#include <vector>

#include "data/LocalizedText.h"

namespace Velm::Data {

// A named region of a floor, possibly with nested areas.
class Area {
public:
    Area() = default;
    Area(int id, int mapId, bool isRestrictedArea, std::string externalId, std::vector<Area> subAreas,
         LocalizedText name, std::vector<std::vector<int>> coordinates)
        : id(id), mapId(mapId), isRestrictedArea(isRestrictedArea), externalId(std::move(externalId)),
          subAreas(std::move(subAreas)), name(std::move(name)), coordinates(std::move(coordinates)) {}

    int getId() const { return id; }
    int getMapId() const { return mapId; }
    bool getIsRestrictedArea() const { return isRestrictedArea; }
    const std::string& getExternalId() const { return externalId; }
    const std::vector<Area>& getSubAreas() const { return subAreas; }
    const LocalizedText& getName() const { return name; }
    // Outline; each inner vector is one point [x, y].
    const std::vector<std::vector<int>>& getCoordinates() const { return coordinates; }

    static const Area NONE;

private:
    int id = 0;
    int mapId = 0;
    bool isRestrictedArea = false;
    std::string externalId;
    std::vector<Area> subAreas;
    LocalizedText name;
    std::vector<std::vector<int>> coordinates;
};

} // namespace Velm::Data
