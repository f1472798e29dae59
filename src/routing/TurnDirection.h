#pragma once
#include "routing/Point.h"

namespace Velm::Routing {

// The turn at b on the way a -> b -> c: 1 straight on (within 20 degrees),
// 2 right, 3 left, 4 sharp right, 5 sharp left (110 degrees and more).
int turnDirection(Point a, Point b, Point c);

} // namespace Velm::Routing
