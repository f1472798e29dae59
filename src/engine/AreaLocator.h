#pragma once
// Finds the outermost area at a point (the per-fix area lookup of the engine)
// without walking every area polygon: an R-tree over the areas' bounding boxes
// picks the candidates, and the exact test runs on them in list order, so the
// answer is the one a scan of the whole list gives.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <glm/vec2.hpp>

#include "data/Area.h"

namespace Velm::Engine {

class AreaLocator {
public:
    AreaLocator();
    ~AreaLocator();
    AreaLocator(const AreaLocator&) = delete;
    AreaLocator& operator=(const AreaLocator&) = delete;

    // The first top-level area of `areas` containing point (map ignored, the
    // outermost area answered), or an area with id 0. The index follows the
    // list: it is rebuilt when the list's address, size or outline signature
    // changes (a reload that is not announced), or after invalidate().
    Data::Area findTopLevel(const std::vector<Data::Area>& areas, const glm::vec2& point);
    void invalidate();

private:
    struct Index;
    void rebuild(const std::vector<Data::Area>& areas);
    static uint64_t signature(const std::vector<Data::Area>& areas);

    std::mutex mutex;
    std::unique_ptr<Index> index;
    const Data::Area* builtFor = nullptr;
    std::size_t builtSize = 0;
    uint64_t builtSignature = 0;
    bool valid = false;
};

} // namespace Velm::Engine
