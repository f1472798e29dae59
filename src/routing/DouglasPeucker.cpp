/*
 * Thins a polyline by recursion: the interior point farthest from the chord between the end points
 * decides whether a stretch is split there or reduced to its two ends.
 */
#include "routing/DouglasPeucker.h"

#include <cmath>

#include <glm/geometric.hpp>

namespace Velm::Routing {

float DouglasPeucker::perpendicularDistance(const glm::vec2& p, const glm::vec2& lineStart, const glm::vec2& lineEnd) {
    const glm::vec2 d = lineEnd - lineStart;
    const glm::vec2 v = p - lineStart;
    const float lv = glm::length(v);
    // Distance is |v| times the sine of the angle at lineStart. For a line (0,0)-(10,0) and p
    // (3,4): |v| = 5, cosine 30/50 = 0.6, sine 0.8, distance 4.
    return std::sin(std::acos(glm::dot(d, v) / (glm::length(d) * lv))) * lv;
}

std::vector<glm::vec2> DouglasPeucker::douglasPeucker(const std::vector<glm::vec2>& points, float epsilon) {
    const std::size_t n = points.size();
    if (n < 3) return points;

    float dmax = 0.0f;
    std::size_t index = 0;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const float d = perpendicularDistance(points[i], points.front(), points.back());
        if (d > dmax) { // NaN never compares greater
            dmax = d;
            index = i;
        }
    }
    // A negative epsilon would split at index 0 and recurse on the same list;
    // treat it as "keep everything" so the recursion always shrinks.
    if (epsilon < 0.0f) return points;
    // Here dmax is above zero, so index is an interior point and both halves are shorter than the
    // list.
    if (epsilon < dmax) {
        const std::vector<glm::vec2> first(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(index) + 1);
        const std::vector<glm::vec2> second(points.begin() + static_cast<std::ptrdiff_t>(index), points.end());
        std::vector<glm::vec2> result = douglasPeucker(first, epsilon);
        const std::vector<glm::vec2> tail = douglasPeucker(second, epsilon);
        // The split point ends the first half and starts the second; drop one copy.
        result.pop_back();
        result.insert(result.end(), tail.begin(), tail.end());
        return result;
    }
    return {points.front(), points.back()};
}

} // namespace Velm::Routing
