#pragma once
// The routing graph and the search graph read the navigation engine's step-free
// flag. The engine sits above routing, so it installs the flag reader here at
// construction; until then step-free routing is off.
#include <functional>

namespace Velm::Routing {

bool isStepFreeRoutingOn();
// Installs the reader (the engine passes CoreEngine::isFindPathForDisabled); empty resets it.
void setStepFreeFlagReader(std::function<bool()> reader);

} // namespace Velm::Routing
