#pragma once
// The engine reads two things of the map view, which sits above it: whether the
// map controller is overviewing (the host shows an overview, so position fixes
// are held and compass toggles count as navigation), and whether the running
// scene is the AR scene. The map controller installs the readers when it is
// created; until then both are false.
#include <functional>

namespace Velm::Engine {

struct MapViewReaders {
    std::function<bool()> isOverviewing;
    std::function<bool()> isRunningSceneAR;
};

bool mapViewIsOverviewing();
bool mapViewIsRunningSceneAR();
void setMapViewReaders(MapViewReaders readers);

} // namespace Velm::Engine
