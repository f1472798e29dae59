#pragma once
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "data/Area.h"

namespace Velm {
class DataManager;
}

namespace Velm::Routing {

class Utilities {
public:
    // Even-odd ray casting over the closed polygon; an empty polygon contains nothing.
    static bool isInsidePolygon(const glm::vec2& point, const std::vector<glm::vec2>& polygon);

    // First area (list order) containing point. A set topLevel ignores the map
    // and answers with the outermost area; a clear one needs the map to match
    // and answers with the innermost. No match gives an area with id 0.
    static Data::Area findAreaByCoordinate(const std::vector<Data::Area>& areas, const glm::vec2& point, bool topLevel,
                                           int mapId);
    // The same over a data store's areas, under its lock.
    static Data::Area getAreaByCoordinate(DataManager& store, const glm::vec2& point, bool topLevel, int mapId);
    // The process store's: for the host's calls.
    static Data::Area getAreaByCoordinate(const glm::vec2& point, bool topLevel, int mapId);

    // "prefix@North" gives "North"; a key without "@" gives "".
    static std::string getAreaNameByIMMAreaKeyname(const std::string& key);
};

} // namespace Velm::Routing
