#pragma once
#include <string>

#include "platform/Geometry.h"

namespace Velm::Util {

// Venue points (pixels of the floor image, y down) versus map coordinates
// (engine points on the floor node, y up), distances in metres and bearings
// in degrees. Every operation is stateless.
class MeasurementHelper {
public:
    // (p.x / s, h - p.y / s), s being the display's content scale factor.
    static Platform::Vec2 convertPointToMapCoordinate(const Platform::Vec2& p, float h);
    // The exact inverse of convertPointToMapCoordinate for the same h.
    static Platform::Vec2 convertMapCoordinateToPoint(const Platform::Vec2& m, float h);
    // Metres between two map coordinates, by the venue's map scale.
    static float distanceBetweenPositions(const Platform::Vec2& a, const Platform::Vec2& b);
    // The same by the given map scale (venue pixels per metre).
    static float distanceBetweenPositions(const Platform::Vec2& a, const Platform::Vec2& b, double mapScale);
    // One correction into range: x - 360 above 360, x + 360 below 0.
    static float roundDegree(float x);
    // Direction from a to b, from +y towards +x, in degrees [0, 360).
    static float bearingBetweenPositions(const Platform::Vec2& a, const Platform::Vec2& b);
    // Smallest angle between two bearings, 0..180.
    static float differenceBetweenTwoDegree(float a, float b);
    // Measures text in the font and, when it is taller than maxHeight even
    // wrapped at wrapWidth, shortens it to end in "..." (text is rewritten).
    // Returns the size of the last measurement.
    static Platform::Size getFontSize(std::string& text, const std::string& fontName, int fontSize, float wrapWidth,
                                      float firstWidth, float maxHeight);
};

} // namespace Velm::Util
