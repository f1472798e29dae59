/*
 * Finds the outermost area at a point through an index built on demand and a short memory of
 * recent answers. A lookup takes the mutex, rebuilds the index if the list it was built for has
 * changed, tries the remembered points and only then asks the index.
 */
#include "engine/AreaLocator.h"

#include "routing/AreaIndex.h"

namespace Velm::Engine {

AreaLocator::AreaLocator() = default;
AreaLocator::~AreaLocator() = default;

void AreaLocator::invalidate() {
    std::lock_guard<std::mutex> lock(mutex);
    valid = false;
}

void AreaLocator::rebuild(const std::vector<Data::Area>& areas, uint64_t version) {
    index = std::make_unique<Routing::AreaIndex>(areas);
    builtFor = areas.data();
    builtSize = areas.size();
    builtVersion = version;
    valid = true;
    // Remembered answers are positions in the old list, so they have to go together with the old
    // index.
    remembered.clear();
}

int AreaLocator::findTopLevelIndex(const std::vector<Data::Area>& areas, uint64_t version, const glm::vec2& point) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!valid || builtFor != areas.data() || builtSize != areas.size() || builtVersion != version) {
        rebuild(areas, version);
    }
    if (const int* known = remembered.find(point)) return *known;
    // A top-level lookup answers with an element of the index's own copy of the list.
    const Data::Area* found = index->findArea(point, true, 0);
    const int i = found ? static_cast<int>(found - index->getAreas().data()) : -1;
    // A miss is remembered too, so a point outside the areas is not searched again.
    remembered.remember(point, i);
    return i;
}

Data::Area AreaLocator::findTopLevel(const std::vector<Data::Area>& areas, uint64_t version, const glm::vec2& point) {
    const int i = findTopLevelIndex(areas, version, point);
    return i < 0 ? Data::Area() : areas[static_cast<std::size_t>(i)];
}

} // namespace Velm::Engine
