#pragma once
// What the wrong-way check remembers of the walk between updates. Position
// noise can carry the route start a few metres past a sharp bend (the way out
// of a hall doubling back beside it) before the user gets there: a person
// still facing along the walk before the bend is then not walking the wrong way.
#include "routing/Point.h"

namespace Velm::Engine {

class WrongWayGrace {
public:
    // A new route: nothing of the old walk counts.
    void forget() { walkKnown = bendKnown = false; }

    // A wrong way judged on a walk of walkBearing, with heading read, is
    // excused: the walk has just turned sharply from the last one observed, or
    // a bend is still within its grace, and the heading faces along the walk
    // before it.
    bool excuses(float walkBearing, float heading) const;

    // The walk's bearing on an update that judged the way, with the user's
    // vertex; grace is how far (map units) past a bend the walk before it counts.
    void observe(float walkBearing, const Routing::Point& here, float grace);

    // More than 110 degrees between two walk bearings.
    static bool isSharpBend(float a, float b);

private:
    bool walkKnown = false;
    float lastWalk = 0.0f;
    bool bendKnown = false;
    float beforeBend = 0.0f;
    Routing::Point bendAt;
};

} // namespace Velm::Engine
