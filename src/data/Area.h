#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "data/LocalizedText.h"

namespace Velm::Data {

// A named region of a floor, possibly with nested areas.
//
// A value like every record, but the engine copies the area it stands in on
// every fix, and a venue's outline may have a million points: the parts that
// can be large are built once and shared, read-only, by every copy, and the
// outline is prepared for point lookups once, when the area is made.
class Area {
public:
    Area() = default;
    Area(int id, int mapId, bool isRestrictedArea, std::string externalId, std::vector<Area> subAreas,
         LocalizedText name, std::vector<std::vector<int>> coordinates)
        : id(id),
          mapId(mapId),
          isRestrictedArea(isRestrictedArea),
          shared(prepare(std::move(externalId), std::move(subAreas), std::move(name), std::move(coordinates))) {}

    int getId() const { return id; }
    int getMapId() const { return mapId; }
    bool getIsRestrictedArea() const { return isRestrictedArea; }
    const std::string& getExternalId() const { return parts().externalId; }
    const std::vector<Area>& getSubAreas() const { return parts().subAreas; }
    const LocalizedText& getName() const { return parts().name; }
    // Outline; each inner vector is one point [x, y].
    const std::vector<std::vector<int>>& getCoordinates() const { return parts().coordinates; }

    // The outline's [x, y] entries as floats (other entries are no points), and
    // their bounding box; empty when there is none.
    struct Bounds {
        float minX = 0, minY = 0, maxX = 0, maxY = 0;
    };
    const std::vector<glm::vec2>& getOutline() const { return parts().outline; }
    const Bounds& getOutlineBounds() const { return parts().bounds; }

    static const Area NONE;

private:
    struct Shared {
        std::string externalId;
        std::vector<Area> subAreas;
        LocalizedText name;
        std::vector<std::vector<int>> coordinates;
        std::vector<glm::vec2> outline;
        Bounds bounds;
    };
    static std::shared_ptr<const Shared> prepare(std::string externalId, std::vector<Area> subAreas, LocalizedText name,
                                                 std::vector<std::vector<int>> coordinates) {
        auto s = std::make_shared<Shared>();
        s->externalId = std::move(externalId);
        s->subAreas = std::move(subAreas);
        s->name = std::move(name);
        s->coordinates = std::move(coordinates);
        for (const auto& c : s->coordinates) {
            if (c.size() != 2) continue;
            const glm::vec2 p(static_cast<float>(c[0]), static_cast<float>(c[1]));
            if (s->outline.empty()) {
                s->bounds = Bounds{p.x, p.y, p.x, p.y};
            } else {
                s->bounds.minX = p.x < s->bounds.minX ? p.x : s->bounds.minX;
                s->bounds.maxX = p.x > s->bounds.maxX ? p.x : s->bounds.maxX;
                s->bounds.minY = p.y < s->bounds.minY ? p.y : s->bounds.minY;
                s->bounds.maxY = p.y > s->bounds.maxY ? p.y : s->bounds.maxY;
            }
            s->outline.push_back(p);
        }
        return s;
    }
    const Shared& parts() const {
        static const Shared empty{};
        return shared ? *shared : empty;
    }

    int id = 0;
    int mapId = 0;
    bool isRestrictedArea = false;
    std::shared_ptr<const Shared> shared;
};

} // namespace Velm::Data
