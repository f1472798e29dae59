#pragma once
// Draws a route as a thick band of coloured stretches with round joints and
// ends. Points are in the parent's (floor node's) space; the band keeps its
// width on screen because widths are divided by the map scale.
#include <memory>
#include <vector>

#include "platform/CustomDraw.h"
#include "platform/Geometry.h"

namespace Velm::MapView {

class PathDrawer : public Platform::CustomDraw {
public:
    // One stretch of one colour.
    struct SubPath {
        std::vector<Platform::Vec2> points;
        std::vector<Platform::Vec2> simplifiedPoints; // what is drawn
        Platform::Color4F pathColor{0, 0, 0, 0};
        Platform::Color4F strokeColor{0, 0, 0, 0}; // kept, not drawn
        float length = 0.0f; // of simplifiedPoints

        // What simplifiedPoints were made from, so that a refresh redoes only stretches that changed.
        float simplifiedEpsilon = -1.0f;
        std::size_t simplifiedCount = 0;
        bool simplified = false;
    };

    static constexpr unsigned kCapSegments = 12;

    static std::shared_ptr<PathDrawer> create();
    PathDrawer();

    // Closes the open stretch (if any) and opens a new one with transparent colours.
    void begin();
    void setPathColor(const Platform::Color4F& color);
    void setPathStrokeColor(const Platform::Color4F& color);
    void pushPoint(const Platform::Vec2& point);
    void pushPoints(const std::vector<Platform::Vec2>& points);
    // Files the open stretch and refreshes.
    void end();
    void refresh();
    void clear();

    void setLineWidth(float width) { lineWidth = width; }
    float getLineWidth() const { return lineWidth; }
    void setSimplificationEpsilon(float epsilon) { simplificationEpsilon = epsilon; }
    float getSimplificationEpsilon() const { return simplificationEpsilon; }
    void setScaleDivisor(float divisor) { scaleDivisor = divisor; }
    float getScaleDivisor() const { return scaleDivisor; }
    int getNumberOfSubPath() const { return static_cast<int>(subPaths.size()); }
    // Null outside 0 ... count - 1.
    const SubPath* getSubPathAtIndex(int index) const;
    float getTotalLength() const { return totalLength; }

    // The simplification a stretch gets: Douglas-Peucker, except that a stretch
    // which comes back to its first point is split at its farthest point first
    // (a chord of no length would otherwise fold the whole stretch to one point).
    static std::vector<Platform::Vec2> simplify(const std::vector<Platform::Vec2>& points, float epsilon);
    // The band of one stretch as triangles (three points each), half-width w.
    // Segments of no length have no direction and add no triangles; their caps still draw.
    static std::vector<Platform::Vec2> bandTriangles(const std::vector<Platform::Vec2>& points, float halfWidth);

    void onDraw(Platform::ImmediateDraw& draw) override;

private:
    void closeCurrent();

    float lineWidth = 6.0f;
    std::unique_ptr<SubPath> currentSubPath;
    std::vector<std::unique_ptr<SubPath>> subPaths;
    float totalLength = 0.0f;
    float simplificationEpsilon = 0.0f;
    float scaleDivisor = 1.0f;
};

} // namespace Velm::MapView
