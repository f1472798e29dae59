#pragma once
// The routing graph and the search graph read the navigation engine's step-free
// flag. The engine sits above routing, so it installs the flag reader here at
// construction; until then step-free routing is off.
#include <functional>
#include <vector>

#include "data/PathType.h"

namespace Velm::Routing {

bool isStepFreeRoutingOn();
// Installs the reader (the engine passes CoreEngine::isFindPathForDisabled); empty resets it.
void setStepFreeFlagReader(std::function<bool()> reader);

// The path type records step-free routing judges paths by (the engine's venue
// store's); none before an engine installs them.
const std::vector<Data::PathType>* stepFreePathTypes();
void setStepFreePathTypesReader(std::function<const std::vector<Data::PathType>*()> reader);

} // namespace Velm::Routing
