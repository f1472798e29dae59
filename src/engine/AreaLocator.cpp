#include "engine/AreaLocator.h"

#include "routing/AreaIndex.h"

namespace Velm::Engine {

AreaLocator::AreaLocator() = default;
AreaLocator::~AreaLocator() = default;

void AreaLocator::invalidate() {
    std::lock_guard<std::mutex> lock(mutex);
    valid = false;
}

uint64_t AreaLocator::signature(const std::vector<Data::Area>& areas) {
    // FNV-1a over what tells one area list from another in practice: ids, maps,
    // outline sizes and first points. Cheap next to a scan of every polygon.
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](int64_t v) {
        h ^= static_cast<uint64_t>(v);
        h *= 1099511628211ull;
    };
    for (const Data::Area& a : areas) {
        mix(a.getId());
        mix(a.getMapId());
        mix(static_cast<int64_t>(a.getCoordinates().size()));
        mix(static_cast<int64_t>(a.getSubAreas().size()));
        if (!a.getCoordinates().empty() && a.getCoordinates().front().size() == 2) {
            mix(a.getCoordinates().front()[0]);
            mix(a.getCoordinates().front()[1]);
        }
    }
    return h;
}

void AreaLocator::rebuild(const std::vector<Data::Area>& areas) {
    index = std::make_unique<Routing::AreaIndex>(areas);
    builtFor = areas.data();
    builtSize = areas.size();
    builtSignature = signature(areas);
    valid = true;
}

int AreaLocator::findTopLevelIndex(const std::vector<Data::Area>& areas, const glm::vec2& point) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!valid || builtFor != areas.data() || builtSize != areas.size() || builtSignature != signature(areas)) {
        rebuild(areas);
    }
    // A top-level lookup answers with an element of the index's own copy of the list.
    const Data::Area* found = index->findArea(point, true, 0);
    return found ? static_cast<int>(found - index->getAreas().data()) : -1;
}

Data::Area AreaLocator::findTopLevel(const std::vector<Data::Area>& areas, const glm::vec2& point) {
    const int i = findTopLevelIndex(areas, point);
    return i < 0 ? Data::Area() : areas[static_cast<std::size_t>(i)];
}

} // namespace Velm::Engine
