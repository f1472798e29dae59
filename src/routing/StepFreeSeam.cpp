#include "routing/StepFreeSeam.h"

#include <mutex>

namespace Velm::Routing {
namespace {
std::mutex& seamMutex() {
    static std::mutex m;
    return m;
}
std::function<bool()>& reader() {
    static std::function<bool()> r;
    return r;
}
} // namespace

bool isStepFreeRoutingOn() {
    std::function<bool()> r;
    {
        std::lock_guard<std::mutex> lock(seamMutex());
        r = reader();
    }
    return r ? r() : false;
}

void setStepFreeFlagReader(std::function<bool()> r) {
    std::lock_guard<std::mutex> lock(seamMutex());
    reader() = std::move(r);
}

} // namespace Velm::Routing
