/*
 * Answers point-to-area lookups from a cached index and a small table of recent answers. A lookup
 * takes the mutex, rebuilds the index if the caller's list no longer matches the one it was built
 * from, then tries the table and last the index. Results are positions in the list, so they carry
 * over from the index's copy to the caller's.
 */
#include "engine/AreaLocator.h"

#include <cstring>

#include "routing/AreaIndex.h"

namespace Velm::Engine {

namespace {
// Bit-for-bit: a remembered answer is reused only for the very same point.
bool samePoint(float ax, float ay, const glm::vec2& p) {
    return std::memcmp(&ax, &p.x, sizeof ax) == 0 && std::memcmp(&ay, &p.y, sizeof ay) == 0;
}
} // namespace

AreaLocator::AreaLocator() = default;
AreaLocator::~AreaLocator() = default;

void AreaLocator::invalidate() {
    std::lock_guard<std::mutex> lock(mutex);
    valid = false;
}

// Runs with the mutex already held by findTopLevelIndex; locking it here would deadlock. The
// remembered answers are positions in the old list, so they are dropped with it.
void AreaLocator::rebuild(const std::vector<Data::Area>& areas, uint64_t version) {
    index = std::make_unique<Routing::AreaIndex>(areas);
    builtFor = areas.data();
    builtSize = areas.size();
    builtVersion = version;
    valid = true;
    remembered = {};
}

int AreaLocator::findTopLevelIndex(const std::vector<Data::Area>& areas, uint64_t version, const glm::vec2& point) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!valid || builtFor != areas.data() || builtSize != areas.size() || builtVersion != version) {
        rebuild(areas, version);
    }
    ++uses;
    Remembered* oldest = &remembered[0];
    for (Remembered& r : remembered) {
        if (r.lastUse != 0 && samePoint(r.x, r.y, point)) {
            r.lastUse = uses;
            return r.index;
        }
        // Empty slots have lastUse 0, so they are filled before a used one is overwritten.
        if (r.lastUse < oldest->lastUse) oldest = &r;
    }
    // A top-level lookup answers with an element of the index's own copy of the list.
    const Data::Area* found = index->findArea(point, true, 0);
    const int i = found ? static_cast<int>(found - index->getAreas().data()) : -1;
    *oldest = Remembered{point.x, point.y, i, uses};
    return i;
}

Data::Area AreaLocator::findTopLevel(const std::vector<Data::Area>& areas, uint64_t version, const glm::vec2& point) {
    const int i = findTopLevelIndex(areas, version, point);
    return i < 0 ? Data::Area() : areas[static_cast<std::size_t>(i)];
}

} // namespace Velm::Engine
