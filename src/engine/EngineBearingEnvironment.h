#pragma once
// What the bearing calibration reads from the navigation engine: the route,
// position, compass and map mode of the process engine, and whether the AR
// scene runs. The engine installs it into the process calculator, so the
// positioning layer never includes the engine.
#include <memory>

#include "positioning/BearingEnvironment.h"

namespace Velm::Engine {

class EngineBearingEnvironment : public Positioning::BearingEnvironment {
public:
    float compassHeading() override;
    int mapMode() override;
    int previousBeaconType() override;
    std::vector<Positioning::RouteAheadNode> routeAhead() override;
    Positioning::LocationVertexReading currentLocationVertex() override;
    bool arSceneExists() override;
    int64_t nowSeconds() override;

    // Makes the process calculator (when it is created) read the process engine,
    // and a finished calibration reach the process engine.
    static void install();
};

} // namespace Velm::Engine
