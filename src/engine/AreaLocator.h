#pragma once
// Finds the outermost area at a point (the per-fix area lookup of the engine)
// without walking every area polygon, through the routing layer's area index,
// which answers as a scan of the whole list does. This class keeps that index
// in step with the store's list, which a reload may replace without notice.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <glm/vec2.hpp>

#include "data/Area.h"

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
    // lookup sees it (map ignored, the outermost area answers), or -1. The
    // index follows the list: it is rebuilt when the list's address, size or
    // outline signature changes (a reload that is not announced), or after invalidate().
    int findTopLevelIndex(const std::vector<Data::Area>& areas, const glm::vec2& point);
    // The same as a copy of the area, or an area with id 0.
    Data::Area findTopLevel(const std::vector<Data::Area>& areas, const glm::vec2& point);
    void invalidate();

private:
    void rebuild(const std::vector<Data::Area>& areas);
    static uint64_t signature(const std::vector<Data::Area>& areas);

    std::mutex mutex;
    std::unique_ptr<Routing::AreaIndex> index;
    const Data::Area* builtFor = nullptr;
    std::size_t builtSize = 0;
    uint64_t builtSignature = 0;
    bool valid = false;
};

} // namespace Velm::Engine
