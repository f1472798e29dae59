#include "engine/AreaLocator.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "routing/Utilities.h"

namespace Velm::Engine {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

using BoxPoint = bg::model::point<float, 2, bg::cs::cartesian>;
using Box = bg::model::box<BoxPoint>;
using Entry = std::pair<Box, std::size_t>;

void grow(std::optional<Box>& box, float x, float y) {
    if (!box) {
        box = Box(BoxPoint(x, y), BoxPoint(x, y));
        return;
    }
    bg::expand(*box, BoxPoint(x, y));
}

// The box outside of which the area can never match a top-level lookup: its
// own outline's box, or for an area without an outline the union of its
// sub-areas' boxes (the lookup descends into them).
std::optional<Box> reachBox(const Data::Area& area) {
    std::optional<Box> box;
    if (!area.getCoordinates().empty()) {
        for (const auto& c : area.getCoordinates()) {
            if (c.size() == 2) grow(box, static_cast<float>(c[0]), static_cast<float>(c[1]));
        }
        return box;
    }
    for (const Data::Area& sub : area.getSubAreas()) {
        std::optional<Box> subBox = reachBox(sub);
        if (!subBox) continue;
        grow(box, bg::get<bg::min_corner, 0>(*subBox), bg::get<bg::min_corner, 1>(*subBox));
        grow(box, bg::get<bg::max_corner, 0>(*subBox), bg::get<bg::max_corner, 1>(*subBox));
    }
    return box;
}

} // namespace

struct AreaLocator::Index {
    bgi::rtree<Entry, bgi::quadratic<16>> tree;
    // Each area wrapped in a one-element list, so the exact test can run on it alone.
    std::vector<std::vector<Data::Area>> singles;
};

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
    auto fresh = std::make_unique<Index>();
    std::vector<Entry> entries;
    fresh->singles.reserve(areas.size());
    for (std::size_t i = 0; i < areas.size(); ++i) {
        fresh->singles.push_back({areas[i]});
        if (std::optional<Box> box = reachBox(areas[i])) entries.emplace_back(*box, i);
    }
    fresh->tree = bgi::rtree<Entry, bgi::quadratic<16>>(entries.begin(), entries.end());
    index = std::move(fresh);
    builtFor = areas.data();
    builtSize = areas.size();
    builtSignature = signature(areas);
    valid = true;
}

Data::Area AreaLocator::findTopLevel(const std::vector<Data::Area>& areas, const glm::vec2& point) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!valid || builtFor != areas.data() || builtSize != areas.size() || builtSignature != signature(areas)) {
        rebuild(areas);
    }

    std::vector<Entry> hits;
    index->tree.query(bgi::covers(BoxPoint(point.x, point.y)), std::back_inserter(hits));
    if (hits.empty()) return Data::Area();
    std::sort(hits.begin(), hits.end(), [](const Entry& a, const Entry& b) { return a.second < b.second; });
    for (const Entry& hit : hits) {
        Data::Area found = Routing::Utilities::findAreaByCoordinate(index->singles[hit.second], point, true, 0);
        if (found.getId() > 0 || !found.getCoordinates().empty() || !found.getSubAreas().empty()) return found;
    }
    return Data::Area();
}

} // namespace Velm::Engine
