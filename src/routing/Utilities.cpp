/*
 * Finds the venue area that contains a point. The lookups walk the area list in order and hand
 * each area to matchArea, which descends through areas without coordinates and tests outlines,
 * first against a bounding box and then by ray casting. The store versions run the same search
 * while holding the store's lock.
 */
#include "routing/Utilities.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "data/DataManager.h"
#include "routing/AreaIndex.h"

namespace Velm::Routing {

namespace {

// Only [x, y] entries make up the outline; other lengths are skipped.
bool isOutlinePoint(const std::vector<int>& entry) { return entry.size() == 2; }

// Through the outline the area prepared when it was made.
bool insideOutline(const Data::Area& area, const glm::vec2& p) {
    const std::vector<glm::vec2>& polygon = area.getOutline();
    if (polygon.empty()) return false;
    const Data::Area::Bounds& b = area.getOutlineBounds();
    if (OutlineBox{b.minX, b.minY, b.maxX, b.maxY}.rejects(p)) return false;
    return Utilities::isInsidePolygon(p, polygon);
}

} // namespace

// Returns false and leaves box untouched when no entry has exactly two values, so the result must
// be checked before the box is used.
bool outlineBox(const std::vector<std::vector<int>>& coordinates, OutlineBox& box) {
    bool any = false;
    for (const auto& c : coordinates) {
        if (!isOutlinePoint(c)) continue;
        const float x = static_cast<float>(c[0]);
        const float y = static_cast<float>(c[1]);
        if (!any) {
            box = OutlineBox{x, y, x, y};
            any = true;
        } else {
            box.minX = std::min(box.minX, x);
            box.maxX = std::max(box.maxX, x);
            box.minY = std::min(box.minY, y);
            box.maxY = std::max(box.maxY, y);
        }
    }
    return any;
}

bool OutlineBox::rejects(const glm::vec2& p) const {
    // Rows outside the box cross no edge, exactly. Columns get a little slack:
    // the ray cast's crossing points may round an ulp past the outline.
    if (p.y < minY || p.y > maxY) return true;
    // The slack grows with the coordinates because float rounding does: with minX 0 and maxX 999
    // it is 0.1 units.
    const float slack = 1e-4f * (1.0f + std::max(std::fabs(minX), std::fabs(maxX)));
    return p.x < minX - slack || p.x > maxX + slack;
}

// An area with coordinates is judged by its own outline alone and its sub-areas are not visited.
// One without coordinates stands for its children and is searched depth first, up to the first
// child that matches.
const Data::Area* matchArea(const Data::Area& area, const glm::vec2& point, bool topLevel, int mapId) {
    if (!area.getCoordinates().empty()) {
        if (insideOutline(area, point) && (topLevel || area.getMapId() == mapId)) return &area;
    } else if (!area.getSubAreas().empty()) {
        const Data::Area* sub = nullptr;
        for (const Data::Area& child : area.getSubAreas()) {
            sub = matchArea(child, point, topLevel, mapId);
            if (sub) break;
        }
        // Ids of 0 and below count as no match, in line with the id 0 that callers get when
        // nothing is found.
        if (sub && sub->getId() > 0) return topLevel ? &area : sub;
    }
    return nullptr;
}

bool Utilities::isInsidePolygon(const glm::vec2& point, const std::vector<glm::vec2>& polygon) {
    bool inside = false;
    const std::size_t n = polygon.size();
    // j trails i by one, starting at the last point, so the closing edge is covered too. With no
    // points, n - 1 wraps around but the loop body does not run.
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const glm::vec2& pi = polygon[i];
        const glm::vec2& pj = polygon[j];
        // Comparing both ends with the same strict test skips horizontal edges, so the division
        // cannot be by zero, and counts a shared corner once. For the square (0, 0) to (10, 10)
        // and point (5, 5), the edge at x = 10 flips the flag and the one at x = 0 does not,
        // giving inside.
        if ((pi.y > point.y) != (pj.y > point.y) && point.x < pi.x + (pj.x - pi.x) * (point.y - pi.y) / (pj.y - pi.y)) {
            inside = !inside;
        }
    }
    return inside;
}

Data::Area Utilities::findAreaByCoordinate(const std::vector<Data::Area>& areas, const glm::vec2& point, bool topLevel,
                                           int mapId) {
    for (const Data::Area& area : areas) {
        if (const Data::Area* found = matchArea(area, point, topLevel, mapId)) return *found;
    }
    return Data::Area();
}

Data::Area Utilities::getAreaByCoordinate(DataManager& store, const glm::vec2& point, bool topLevel, int mapId) {
    std::lock_guard<std::recursive_mutex> lock(store.getStoreMutex());
    return findAreaByCoordinate(store.areas, point, topLevel, mapId);
}

Data::Area Utilities::getAreaByCoordinate(const glm::vec2& point, bool topLevel, int mapId) {
    return getAreaByCoordinate(*DataManager::getInstance(), point, topLevel, mapId);
}

std::string Utilities::getAreaNameByIMMAreaKeyname(const std::string& key) {
    // Splits at the first "@", so "a@b@c" gives "b@c".
    const auto at = key.find('@');
    return at == std::string::npos ? std::string() : key.substr(at + 1);
}

} // namespace Velm::Routing
