#pragma once
// Finds the outermost area at a point (the per-fix area lookup of the engine)
// without walking every area polygon, through the routing layer's area index,
// which answers as a scan of the whole list does. This class keeps that index
// in step with the store's list, which a reload may replace without notice.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <glm/vec2.hpp>

#include "data/Area.h"
#include "util/RecentAnswers.h"

namespace Velm::Routing {
class AreaIndex;
}

namespace Velm::Engine {

class AreaLocator {
public:
    AreaLocator();
    ~AreaLocator();
    AreaLocator(const AreaLocator&) = delete;
    AreaLocator& operator=(const AreaLocator&) = delete;

    // Index into `areas` of the first area containing point as a top-level
    // lookup sees it (map ignored, the outermost area answers), or -1.
    // `version` is the list owner's change count (the store's areasVersion()):
    // the index is rebuilt when it, the list's address or its size changes, or
    // after invalidate(). Checking a version instead of the contents keeps a
    // lookup independent of the number of areas.
    int findTopLevelIndex(const std::vector<Data::Area>& areas, uint64_t version, const glm::vec2& point);
    // The same as a copy of the area, or an area with id 0.
    Data::Area findTopLevel(const std::vector<Data::Area>& areas, uint64_t version, const glm::vec2& point);
    void invalidate();

private:
    void rebuild(const std::vector<Data::Area>& areas, uint64_t version);

    // Bit for bit: an answer is reused only for the very same point.
    struct SamePoint {
        bool operator()(const glm::vec2& a, const glm::vec2& b) const { return std::memcmp(&a, &b, sizeof a) == 0; }
    };

    std::mutex mutex;
    std::unique_ptr<Routing::AreaIndex> index;
    const Data::Area* builtFor = nullptr;
    std::size_t builtSize = 0;
    uint64_t builtVersion = 0;
    bool valid = false;
    // The last few answers: guidance asks for the same few points (the next
    // transit, the one after it) on every fix.
    Util::RecentAnswers<glm::vec2, int, 8, SamePoint> remembered;
};

} // namespace Velm::Engine
