/*
 * Keeps the last walk bearing and latest sharp bend, recorded by observe and weighed against the
 * heading by excuses.
 */
#include "engine/WrongWayCheck.h"

#include <cmath>

#include "engine/GuidanceBuilder.h"

namespace Velm::Engine {

void WrongWayCheck::forget() {
    walkKnown = bendKnown = false;
    countedAt = 0;
    beforeThisFix = inARow = 0;
}

bool WrongWayCheck::isSharpBend(float a, float b) {
    float d = std::fabs(a - b);
    // Bearings 350 and 10 differ by 340, folded here to 20, so not sharp.
    if (d > 180.0f) d = 360.0f - d;
    return d > 110.0f;
}

bool WrongWayCheck::excuses(float walkBearing, float heading) const {
    // A turn observe has not yet recorded takes precedence over an older bend.
    if (walkKnown && isSharpBend(lastWalk, walkBearing)) return !GuidanceBuilder::facesAway(lastWalk, heading);
    return bendKnown && !GuidanceBuilder::facesAway(beforeBend, heading);
}

void WrongWayCheck::observe(float walkBearing, const Routing::Point& here, double mapScale) {
    // At 10 units per metre this is 60 units, measured straight from the bend.
    const float grace = static_cast<float>(kBendGraceMetres * mapScale);
    if (walkKnown && isSharpBend(lastWalk, walkBearing)) {
        bendKnown = true;
        beforeBend = lastWalk;
        bendAt = Routing::Point(here.x, here.y, 0.0f);
    } else if (bendKnown && std::hypot(here.x - bendAt.x, here.y - bendAt.y) > grace) {
        bendKnown = false;
    }
    walkKnown = true;
    lastWalk = walkBearing;
}

} // namespace Velm::Engine
