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

// One area prepared for the exact test: its outline (only [x, y] entries
// count) with the outline's box, or its sub-areas when it has no outline.
struct Shape {
    int id = 0;
    bool hasCoordinates = false;
    std::vector<glm::vec2> outline;
    glm::vec2 low{0.0f}, high{0.0f};
    std::vector<Shape> subs;
};

Shape prepare(const Data::Area& area) {
    Shape s;
    s.id = area.getId();
    s.hasCoordinates = !area.getCoordinates().empty();
    if (s.hasCoordinates) {
        for (const auto& c : area.getCoordinates()) {
            if (c.size() != 2) continue;
            const glm::vec2 p(static_cast<float>(c[0]), static_cast<float>(c[1]));
            if (s.outline.empty()) s.low = s.high = p;
            s.low = glm::vec2(std::min(s.low.x, p.x), std::min(s.low.y, p.y));
            s.high = glm::vec2(std::max(s.high.x, p.x), std::max(s.high.y, p.y));
            s.outline.push_back(p);
        }
    } else {
        for (const Data::Area& sub : area.getSubAreas()) s.subs.push_back(prepare(sub));
    }
    return s;
}

// The area lookup's rule with the top-level flag set: an outline must contain
// the point; an area without one matches when the first of its sub-areas that
// matches has an id above 0.
bool matches(const Shape& s, const glm::vec2& p) {
    if (s.hasCoordinates) {
        if (s.outline.empty() || p.x < s.low.x || p.x > s.high.x || p.y < s.low.y || p.y > s.high.y) return false;
        return Routing::Utilities::isInsidePolygon(p, s.outline);
    }
    for (const Shape& sub : s.subs) {
        if (matches(sub, p)) return sub.id > 0;
    }
    return false;
}

// The box outside of which the area can never match.
std::optional<Box> reachBox(const Shape& s) {
    std::optional<Box> box;
    if (s.hasCoordinates) {
        if (!s.outline.empty()) {
            grow(box, s.low.x, s.low.y);
            grow(box, s.high.x, s.high.y);
        }
        return box;
    }
    for (const Shape& sub : s.subs) {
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
    std::vector<Shape> shapes;
    std::vector<Entry> hits;  // reused by every query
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
    fresh->shapes.reserve(areas.size());
    for (std::size_t i = 0; i < areas.size(); ++i) {
        fresh->shapes.push_back(prepare(areas[i]));
        if (std::optional<Box> box = reachBox(fresh->shapes.back())) entries.emplace_back(*box, i);
    }
    fresh->tree = bgi::rtree<Entry, bgi::quadratic<16>>(entries.begin(), entries.end());
    index = std::move(fresh);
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
    std::vector<Entry>& hits = index->hits;
    hits.clear();
    index->tree.query(bgi::covers(BoxPoint(point.x, point.y)), std::back_inserter(hits));
    if (hits.empty()) return -1;
    std::sort(hits.begin(), hits.end(), [](const Entry& a, const Entry& b) { return a.second < b.second; });
    for (const Entry& hit : hits) {
        if (matches(index->shapes[hit.second], point)) return static_cast<int>(hit.second);
    }
    return -1;
}

Data::Area AreaLocator::findTopLevel(const std::vector<Data::Area>& areas, const glm::vec2& point) {
    const int i = findTopLevelIndex(areas, point);
    return i < 0 ? Data::Area() : areas[static_cast<std::size_t>(i)];
}

} // namespace Velm::Engine
