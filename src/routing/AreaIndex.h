#pragma once
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "data/Area.h"

namespace Velm::Routing {

// Bounding box of an area outline (its [x, y] entries), used to skip the ray
// cast for points that cannot be inside.
struct OutlineBox {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    // True only when the point is certainly outside the outline.
    bool rejects(const glm::vec2& p) const;
};
// False when the outline has no [x, y] entry (then nothing is inside it).
bool outlineBox(const std::vector<std::vector<int>>& coordinates, OutlineBox& box);
// The area lookup for one area of a list: the area (or, for an outline-less
// parent, the sub-area) that answers for point, or null.
const Data::Area* matchArea(const Data::Area& area, const glm::vec2& point, bool topLevel, int mapId);

// An R-tree over the boxes of a list of areas, for callers that look areas up
// on every position fix. Answers exactly what Utilities::findAreaByCoordinate
// answers over the same list; rebuild it when the list changes.
class AreaIndex {
public:
    explicit AreaIndex(std::vector<Data::Area> areas);
    ~AreaIndex();
    AreaIndex(const AreaIndex&) = delete;
    AreaIndex& operator=(const AreaIndex&) = delete;

    Data::Area findAreaByCoordinate(const glm::vec2& point, bool topLevel, int mapId) const;
    // The same without a copy: the answering area inside getAreas(), or null.
    const Data::Area* findArea(const glm::vec2& point, bool topLevel, int mapId) const;
    const std::vector<Data::Area>& getAreas() const { return areas; }

private:
    struct Tree;
    std::vector<Data::Area> areas;
    std::unique_ptr<Tree> tree;
};

} // namespace Velm::Routing
