#pragma once
// Step-free routing for tests that build search graphs without an engine: the
// flag, and the process store's path types to judge paths by (an engine
// installs both from itself).
#include "data/DataManager.h"
#include "routing/StepFreeSeam.h"

namespace Velm::Testing {

inline void setStepFreeRouting(bool on) {
    Routing::setStepFreeFlagReader([on] { return on; });
    Routing::setStepFreePathTypesReader([] { return &DataManager::getInstance()->pathTypes; });
}

inline void resetStepFreeRouting() {
    Routing::setStepFreeFlagReader({});
    Routing::setStepFreePathTypesReader({});
}

} // namespace Velm::Testing
