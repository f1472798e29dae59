#include "engine/FixTracker.h"

namespace Velm::Engine {

FixTracker::DestinationEvent FixTracker::advance(DestinationProgress& p, float remaining, bool onDestinationFloor,
                                                 const Thresholds& thresholds,
                                                 const std::function<double()>& monotonicSeconds) {
    if (remaining <= thresholds.destination && onDestinationFloor) {
        p.bypassTime = 0.0;
        p.bypassTimerSet = false;
        p.navigationStep = 2;
        p.nearDestination = true;
        return DestinationEvent::Arrived;
    }
    if (p.nearDestination) {
        if (!p.bypassTimerSet) {
            p.bypassTime = monotonicSeconds();
            p.bypassTimerSet = true;
        }
        if (p.navigationStep != 3 && remaining >= thresholds.passDestinationAlert) {
            p.navigationStep = 3;
            p.nearDestination = false;
            return DestinationEvent::Passed;
        }
        return DestinationEvent::None;
    }
    if (p.bypassTimerSet && monotonicSeconds() - p.bypassTime > 10.0 && p.navigationStep == 3) {
        p.bypassTime = 0.0;
        p.bypassTimerSet = false;
        p.nearDestination = false;
        p.navigationStep = 1;
        return DestinationEvent::PassedReset;
    }
    return DestinationEvent::None;
}

} // namespace Velm::Engine
