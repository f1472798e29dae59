/*
 * Converts between venue points and map coordinates and measures distances and bearings, taking
 * the display's content scale from the stage and, unless one is passed in, the map scale from the
 * installed reader.
 */
#include "util/MeasurementHelper.h"

#include <cmath>

#include "platform/Stage.h"
#include "util/MapScaleSeam.h"

namespace Velm::Util {

namespace {
float contentScale() { return Platform::Stage::getInstance().getContentScaleFactor(); }
} // namespace

Platform::Vec2 MeasurementHelper::convertPointToMapCoordinate(const Platform::Vec2& p, float h) {
    const float s = contentScale();
    return Platform::Vec2(p.x / s, h - p.y / s);
}

Platform::Vec2 MeasurementHelper::convertMapCoordinateToPoint(const Platform::Vec2& m, float h) {
    const float s = contentScale();
    return Platform::Vec2(m.x * s, (h - m.y) * s);
}

float MeasurementHelper::distanceBetweenPositions(const Platform::Vec2& a, const Platform::Vec2& b) {
    return distanceBetweenPositions(a, b, venueMapScale());
}

float MeasurementHelper::distanceBetweenPositions(const Platform::Vec2& a, const Platform::Vec2& b, double mapScale) {
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    const float points = static_cast<float>(std::sqrt(dx * dx + dy * dy));
    const float pixels = points * contentScale();
    // mapScale must not be zero. With a content scale of 2 and a map scale of 10, 50 points are
    // 100 pixels, or 10 m.
    return static_cast<float>(pixels / mapScale);
}

float MeasurementHelper::roundDegree(float x) {
    if (x > 360.0f) return x - 360.0f;
    if (x < 0.0f) return x + 360.0f;
    return x;
}

float MeasurementHelper::bearingBetweenPositions(const Platform::Vec2& a, const Platform::Vec2& b) {
    // atan2 gives -180 to 180 degrees, so one correction is enough: -90 becomes 270.
    return roundDegree(std::atan2(b.x - a.x, b.y - a.y) * 57.29578f);
}

float MeasurementHelper::differenceBetweenTwoDegree(float a, float b) {
    // Bearings of 350 and 10 differ by 340, which is 20 the short way round.
    const float d = std::fabs(roundDegree(a) - roundDegree(b));
    return d > 180.0f ? 360.0f - d : d;
}

} // namespace Velm::Util
