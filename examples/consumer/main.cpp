// Links the core the way an app would and touches one symbol of the lowest layer.
#include <cstdio>

#include "platform/Log.h"

int main() {
    Velm::Platform::Log::setEchoToStderr(false);
    Velm::Platform::Log::debug("main", "consumer started");
    std::puts("velm consumer ok");
    return 0;
}
