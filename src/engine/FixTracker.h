#pragma once
// The fix tracker's decisions as functions over values: how a position fix
// moves the user's progress towards the destination (navigating, arrived,
// passed, and back to navigating once the passed notice has stood for ten
// seconds), and whether the user has left the route. The engine applies them.
#include <functional>

namespace Velm::Engine {

class FixTracker {
public:
    // Progress towards the destination. navigationStep: 1 navigating, 2 arrived, 3 passed.
    struct DestinationProgress {
        int navigationStep = 0;
        bool nearDestination = false;
        bool bypassTimerSet = false;
        double bypassTime = 0.0; // monotonic seconds when the user first moved away after arriving
    };

    enum class DestinationEvent { None, Arrived, Passed, PassedReset };

    struct Thresholds {
        float destination = 20.0f; // metres: arrived within this
        float passDestinationAlert = 25.0f; // metres: passed at this distance after arriving
    };

    // One fix with `remaining` metres to go; the clock is read only when the
    // passed-destination timer needs it.
    static DestinationEvent advance(DestinationProgress& progress, float remaining, bool onDestinationFloor,
                                    const Thresholds& thresholds, const std::function<double()>& monotonicSeconds);

    // Off the route: further from the route's first point than the re-route
    // threshold (map units), unless a transit holds the position.
    static bool isOffRoute(float deviation, double rerouteThresholdMapUnits, bool transiting) {
        return deviation > rerouteThresholdMapUnits && !transiting;
    }
};

} // namespace Velm::Engine
