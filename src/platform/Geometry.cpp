/*
 * Holds the out-of-line parts of the geometry and colour types: rectangle union, float-to-byte
 * colour conversion and the named colour constants.
 */
#include "platform/Geometry.h"

#include <algorithm>
#include <cmath>

namespace Velm::Platform {

Rect Rect::unionWithRect(const Rect& o) const {
    const float minX = std::min(getMinX(), o.getMinX());
    const float minY = std::min(getMinY(), o.getMinY());
    const float maxX = std::max(getMaxX(), o.getMaxX());
    const float maxY = std::max(getMaxY(), o.getMaxY());
    // An empty Rect still counts as a point, so Rect() joined with (10, 10, 5, 5) gives (0, 0, 15,
    // 15).
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

namespace {
// Clamping first keeps the cast in range, then lround rounds to the nearest step: 0.5 becomes
// 127.5 and is stored as 128.
std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
} // namespace

Color4B::Color4B(const Color4F& c) : r(toByte(c.r)), g(toByte(c.g)), b(toByte(c.b)), a(toByte(c.a)) {}

const Color3B Color3B::WHITE{255, 255, 255};
const Color3B Color3B::BLACK{0, 0, 0};
const Color3B Color3B::RED{255, 0, 0};
const Color3B Color3B::GREEN{0, 255, 0};
const Color3B Color3B::BLUE{0, 0, 255};
const Color4B Color4B::WHITE{255, 255, 255, 255};
const Color4B Color4B::BLACK{0, 0, 0, 255};
const Color4F Color4F::WHITE{1, 1, 1, 1};
const Color4F Color4F::BLACK{0, 0, 0, 1};

} // namespace Velm::Platform
