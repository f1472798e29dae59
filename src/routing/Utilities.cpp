#include "routing/Utilities.h"

#include <algorithm>
#include <mutex>

#include "data/DataManager.h"

namespace Velm::Routing {

namespace {

// Only [x, y] entries make up the outline; other lengths are skipped.
bool isOutlinePoint(const std::vector<int>& entry) { return entry.size() == 2; }

bool insideOutline(const std::vector<std::vector<int>>& coordinates, const glm::vec2& p) {
    // Cheap rejection before the ray cast: a point outside the outline's box is outside.
    bool any = false;
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (const auto& c : coordinates) {
        if (!isOutlinePoint(c)) continue;
        const float x = static_cast<float>(c[0]);
        const float y = static_cast<float>(c[1]);
        if (!any) {
            minX = maxX = x;
            minY = maxY = y;
            any = true;
        } else {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (!any || p.x < minX || p.x > maxX || p.y < minY || p.y > maxY) return false;

    std::vector<glm::vec2> polygon;
    polygon.reserve(coordinates.size());
    for (const auto& c : coordinates) {
        if (isOutlinePoint(c)) polygon.emplace_back(static_cast<float>(c[0]), static_cast<float>(c[1]));
    }
    return Utilities::isInsidePolygon(p, polygon);
}

const Data::Area* findIn(const std::vector<Data::Area>& areas, const glm::vec2& point, bool topLevel, int mapId) {
    for (const Data::Area& area : areas) {
        if (!area.getCoordinates().empty()) {
            if (insideOutline(area.getCoordinates(), point) && (topLevel || area.getMapId() == mapId)) return &area;
        } else if (!area.getSubAreas().empty()) {
            const Data::Area* sub = findIn(area.getSubAreas(), point, topLevel, mapId);
            if (sub && sub->getId() > 0) return topLevel ? &area : sub;
        }
    }
    return nullptr;
}

} // namespace

bool Utilities::isInsidePolygon(const glm::vec2& point, const std::vector<glm::vec2>& polygon) {
    bool inside = false;
    const std::size_t n = polygon.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const glm::vec2& pi = polygon[i];
        const glm::vec2& pj = polygon[j];
        if ((pi.y > point.y) != (pj.y > point.y) &&
            point.x < pi.x + (pj.x - pi.x) * (point.y - pi.y) / (pj.y - pi.y)) {
            inside = !inside;
        }
    }
    return inside;
}

Data::Area Utilities::findAreaByCoordinate(const std::vector<Data::Area>& areas, const glm::vec2& point,
                                           bool topLevel, int mapId) {
    const Data::Area* found = findIn(areas, point, topLevel, mapId);
    return found ? *found : Data::Area();
}

Data::Area Utilities::getAreaByCoordinate(const glm::vec2& point, bool topLevel, int mapId) {
    DataManager* store = DataManager::getInstance();
    std::lock_guard<std::recursive_mutex> lock(store->getStoreMutex());
    return findAreaByCoordinate(store->areas, point, topLevel, mapId);
}

std::string Utilities::getAreaNameByIMMAreaKeyname(const std::string& key) {
    const auto at = key.find('@');
    return at == std::string::npos ? std::string() : key.substr(at + 1);
}

} // namespace Velm::Routing
