#pragma once
// The engine reads two things of the map view, which sits above it: whether the
// map controller shows the path overview, and whether the running scene is the
// AR scene. The map view installs the readers; until then both are false.
#include <functional>

namespace Velm::Engine {

struct MapViewReaders {
    std::function<bool()> isPathOverviewEnabled;
    std::function<bool()> isRunningSceneAR;
};

bool mapViewIsPathOverviewEnabled();
bool mapViewIsRunningSceneAR();
void setMapViewReaders(MapViewReaders readers);

} // namespace Velm::Engine
