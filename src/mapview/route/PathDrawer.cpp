/*
 * Collects coloured stretches of points and draws them as quads with circles at the points.
 * begin() opens a stretch, the colour and push calls fill it, and end() moves it to subPaths and
 * refreshes; with no stretch open, the colour and push calls do nothing. refresh() derives the
 * simplified points and lengths that onDraw() works from, so a stretch still open is not drawn.
 * The tolerance in force at a refresh applies to every filed stretch, so it must be set before
 * end().
 */
#include "mapview/route/PathDrawer.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "platform/Stage.h"
#include "routing/DouglasPeucker.h"

namespace Velm::MapView {

using Platform::Vec2;

namespace {

bool finite(const Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

} // namespace

std::shared_ptr<PathDrawer> PathDrawer::create() { return std::make_shared<PathDrawer>(); }

PathDrawer::PathDrawer() { setAnchorPoint(Vec2(0.0f, 0.0f)); }

void PathDrawer::closeCurrent() {
    // The move leaves currentSubPath null, so a second call files nothing.
    if (currentSubPath) subPaths.push_back(std::move(currentSubPath));
}

void PathDrawer::begin() {
    if (currentSubPath) {
        closeCurrent();
        refresh();
    }
    currentSubPath = std::make_unique<SubPath>();
}

void PathDrawer::setPathColor(const Platform::Color4F& color) {
    if (currentSubPath) currentSubPath->pathColor = color;
}

void PathDrawer::setPathStrokeColor(const Platform::Color4F& color) {
    if (currentSubPath) currentSubPath->strokeColor = color;
}

void PathDrawer::pushPoint(const Vec2& point) {
    if (currentSubPath) currentSubPath->points.push_back(point);
}

void PathDrawer::pushPoints(const std::vector<Vec2>& points) {
    if (currentSubPath) currentSubPath->points.insert(currentSubPath->points.end(), points.begin(), points.end());
}

void PathDrawer::end() {
    closeCurrent();
    refresh();
}

std::vector<Vec2> PathDrawer::simplify(const std::vector<Vec2>& points, float epsilon) {
    if (points.size() < 3 || points.front() != points.back()) {
        return Routing::DouglasPeucker::douglasPeucker(points, epsilon);
    }
    // For the closed square (0,0), (10,0), (10,10), (0,10), (0,0) the farthest point is index 2,
    // so points 0 to 2 and 2 to 4 are simplified separately.
    std::size_t far = 0;
    float farthest = 0.0f;
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        const float d = glm::length(points[i] - points.front());
        if (d > farthest) {
            farthest = d;
            far = i;
        }
    }
    // No point was found at a distance from the first, so the stretch shrinks to its two equal
    // ends, which still draw as a cap.
    if (far == 0) return {points.front(), points.back()};
    std::vector<Vec2> out = Routing::DouglasPeucker::douglasPeucker(
        std::vector<Vec2>(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(far) + 1), epsilon);
    const std::vector<Vec2> tail = Routing::DouglasPeucker::douglasPeucker(
        std::vector<Vec2>(points.begin() + static_cast<std::ptrdiff_t>(far), points.end()), epsilon);
    // The farthest point ends the first half and starts the second; drop one copy.
    out.pop_back();
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

void PathDrawer::refresh() {
    totalLength = 0.0f;
    for (auto& sub : subPaths) {
        // Every end() refreshes all stretches; those already simplified with this tolerance keep their result.
        if (sub->simplified && sub->simplifiedEpsilon == simplificationEpsilon &&
            sub->simplifiedCount == sub->points.size()) {
            // The total restarts at zero on each refresh, so a kept stretch must add its stored
            // length again.
            totalLength += sub->length;
            continue;
        }
        sub->simplifiedPoints = simplify(sub->points, simplificationEpsilon);
        sub->simplified = true;
        sub->simplifiedEpsilon = simplificationEpsilon;
        sub->simplifiedCount = sub->points.size();
        float length = 0.0f;
        for (std::size_t i = 1; i < sub->simplifiedPoints.size(); ++i) {
            const float d = glm::length(sub->simplifiedPoints[i] - sub->simplifiedPoints[i - 1]);
            // One non-finite point would otherwise turn the whole total into a non-number.
            if (std::isfinite(d)) length += d;
        }
        sub->length = length;
        totalLength += length;
    }
}

void PathDrawer::clear() {
    currentSubPath.reset();
    subPaths.clear();
    totalLength = 0.0f;
}

const PathDrawer::SubPath* PathDrawer::getSubPathAtIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(subPaths.size())) return nullptr;
    return subPaths[static_cast<std::size_t>(index)].get();
}

std::vector<Vec2> PathDrawer::bandTriangles(const std::vector<Vec2>& points, float w) {
    std::vector<Vec2> out;
    if (points.size() < 2) return out;
    out.reserve((points.size() - 1) * 6);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Vec2& p = points[i - 1];
        const Vec2& q = points[i];
        const Vec2 d = q - p;
        const float length = glm::length(d);
        // A repeated point has no normal; dividing by its zero length would put
        // non-numbers into the fill and lose the whole stretch with it.
        if (!(length > 0.0f) || !std::isfinite(length) || !finite(p) || !finite(q)) continue;
        // The normal scaled to the half-width: from (0,0) to (10,0) with w 2 it is (0,2), so the
        // corners are (0,2), (0,-2), (10,2) and (10,-2). The two triangles share the diagonal from
        // p - n to q + n.
        const Vec2 n = Vec2(-d.y, d.x) / length * w;
        out.push_back(p + n);
        out.push_back(p - n);
        out.push_back(q + n);
        out.push_back(q + n);
        out.push_back(p - n);
        out.push_back(q - n);
    }
    return out;
}

void PathDrawer::onDraw(Platform::ImmediateDraw& draw) {
    // Written as a negated comparison so that a non-number is rejected along with zero and
    // negative divisors.
    if (!(scaleDivisor > 0.0f) || !std::isfinite(scaleDivisor)) return;
    const float s = Platform::Stage::getInstance().getContentScaleFactor();
    // Half the band's width: lineWidth 6 and divisor 2 give 3, a band 6 units wide in node space.
    const float w = lineWidth / scaleDivisor;
    draw.setLineWidth(lineWidth * s);
    draw.setPointSize(lineWidth * s / scaleDivisor);
    for (const auto& sub : subPaths) {
        const auto& pts = sub->simplifiedPoints;
        if (pts.empty()) continue;
        draw.setColor(sub->pathColor);
        draw.drawTriangles(bandTriangles(pts, w));
        // The circles fill the wedge that opens between two quads at a bend. A stretch of one
        // point has no quads and shows as a dot.
        if (finite(pts.front())) draw.drawSolidCircle(pts.front(), w, 0.0f, kCapSegments);
        for (std::size_t i = 1; i < pts.size(); ++i) {
            if (finite(pts[i])) draw.drawSolidCircle(pts[i], w, 0.0f, kCapSegments);
        }
    }
}

} // namespace Velm::MapView
