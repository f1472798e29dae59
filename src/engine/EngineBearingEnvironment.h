#pragma once
// The positioning layer's calls up into the navigation engine, kept in one place
// so that the cycle stays visible: the calibration reads the route, position and
// compass, uses the engine's turn classification and reports its success.
#include <memory>

#include "positioning/BearingEnvironment.h"

namespace Velm::Positioning::EngineLink {

// CoreEngine::getDirection.
int direction(const Routing::Point& a, const Routing::Point& b, const Routing::Point& c);
// CoreEngine::setCalibrationFinished.
void setCalibrationFinished(bool finished);
// Reads CoreEngine, the data store and the map view.
std::shared_ptr<BearingEnvironment> makeEngineBearingEnvironment();

} // namespace Velm::Positioning::EngineLink
