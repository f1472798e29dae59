#include "routing/AreaIndex.h"

#include <algorithm>
#include <cmath>
#include <optional>

// Boost.Math still pulls in a header Boost itself marks deprecated.
#define BOOST_ALLOW_DEPRECATED_HEADERS
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace Velm::Routing {

namespace {
using BoxPoint = bg::model::point<float, 2, bg::cs::cartesian>;
using Box = bg::model::box<BoxPoint>;
using Value = std::pair<Box, std::size_t>;

// The box a point must fall in for the area to answer: its own outline's, or
// for an outline-less parent the union over its sub-areas.
std::optional<Box> searchBox(const Data::Area& area) {
    if (!area.getCoordinates().empty()) {
        if (area.getOutline().empty()) return std::nullopt;
        const Data::Area::Bounds& b = area.getOutlineBounds();
        const OutlineBox o{b.minX, b.minY, b.maxX, b.maxY};
        // Widened by the same slack the ray cast's rejection allows.
        const float slack = 1e-4f * (1.0f + std::max(std::fabs(o.minX), std::fabs(o.maxX)));
        return Box(BoxPoint(o.minX - 2 * slack, o.minY), BoxPoint(o.maxX + 2 * slack, o.maxY));
    }
    std::optional<Box> all;
    for (const Data::Area& child : area.getSubAreas()) {
        auto b = searchBox(child);
        if (!b) continue;
        if (!all) {
            all = b;
        } else {
            bg::expand(*all, *b);
        }
    }
    return all;
}
} // namespace

struct AreaIndex::Tree {
    bgi::rtree<Value, bgi::quadratic<16>> rtree;
};

AreaIndex::AreaIndex(std::vector<Data::Area> list) : areas(std::move(list)), tree(std::make_unique<Tree>()) {
    std::vector<Value> values;
    values.reserve(areas.size());
    for (std::size_t i = 0; i < areas.size(); ++i) {
        if (auto box = searchBox(areas[i])) values.emplace_back(*box, i);
    }
    tree->rtree = decltype(tree->rtree)(values.begin(), values.end());
}

AreaIndex::~AreaIndex() = default;

const Data::Area* AreaIndex::findArea(const glm::vec2& point, bool topLevel, int mapId) const {
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return nullptr;
    std::vector<Value> hits;
    tree->rtree.query(bgi::intersects(BoxPoint(point.x, point.y)), std::back_inserter(hits));
    // The first area in list order that answers wins, as in the linear lookup.
    std::sort(hits.begin(), hits.end(), [](const Value& a, const Value& b) { return a.second < b.second; });
    for (const Value& hit : hits) {
        if (const Data::Area* found = matchArea(areas[hit.second], point, topLevel, mapId)) return found;
    }
    return nullptr;
}

Data::Area AreaIndex::findAreaByCoordinate(const glm::vec2& point, bool topLevel, int mapId) const {
    const Data::Area* found = findArea(point, topLevel, mapId);
    return found ? *found : Data::Area();
}

} // namespace Velm::Routing
