#pragma once
// What the wrong-way check remembers of the walk between updates.
// Position noise can carry the route start a few metres past a sharp bend (the
// way out of a hall doubling back beside it) before the user gets there: a
// person still facing along the walk before the bend is then not walking the
// wrong way. And one noisy fix (or compass swing) is no turn-back: the warning
// waits for the wrong way at a second fix in a row.
#include <cstdint>

#include "routing/Point.h"

namespace Velm::Engine {

class WrongWayCheck {
public:
    static constexpr int kFixesInARow = 2;
    // How far past a sharp bend the walk before it still counts as the user's.
    static constexpr double kBendGraceMetres = 6.0;

    // A position fix arrived: the updates that follow count for it.
    void nextFix() { ++fix; }
    // A new route: nothing of the old walk counts.
    void forget();

    // A wrong way judged on a walk of walkBearing, with heading read, is
    // excused: the walk has just turned sharply from the last one observed, or
    // a bend is still within its grace, and the heading faces along the walk
    // before it.
    bool excuses(float walkBearing, float heading) const;

    // Whether the user is told of the wrong way, given whether this update
    // found it (excuses taken): only once found at kFixesInARow fixes in a row.
    // Updates repeated for one fix count once.
    bool warns(bool wrongWay) {
        if (countedAt != fix) {
            countedAt = fix;
            beforeThisFix = inARow;
        }
        inARow = wrongWay ? beforeThisFix + 1 : 0;
        return inARow >= kFixesInARow;
    }

    // The walk's bearing on an update that judged the way, with the user's
    // vertex; mapScale is in map units per metre.
    void observe(float walkBearing, const Routing::Point& here, double mapScale);

    // More than 110 degrees between two walk bearings.
    static bool isSharpBend(float a, float b);

private:
    bool walkKnown = false;
    float lastWalk = 0.0f;
    bool bendKnown = false;
    float beforeBend = 0.0f;
    Routing::Point bendAt;

    uint64_t fix = 0; // fixes taken
    uint64_t countedAt = 0; // the fix the count was last taken at
    int beforeThisFix = 0;
    int inARow = 0;
};

} // namespace Velm::Engine
