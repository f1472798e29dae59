/*
 * Keeps two process-wide callbacks, the step-free flag reader and the path types reader, behind
 * one mutex. Each getter copies its callback under the lock and calls it after the lock is
 * released, so a callback may use these functions itself without deadlocking.
 */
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
std::function<const std::vector<Data::PathType>*()>& typesReader() {
    static std::function<const std::vector<Data::PathType>*()> r;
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

// A getter that has already copied the previous reader may still call it after this returns.
void setStepFreeFlagReader(std::function<bool()> r) {
    std::lock_guard<std::mutex> lock(seamMutex());
    reader() = std::move(r);
}

const std::vector<Data::PathType>* stepFreePathTypes() {
    std::function<const std::vector<Data::PathType>*()> r;
    {
        std::lock_guard<std::mutex> lock(seamMutex());
        r = typesReader();
    }
    return r ? r() : nullptr;
}

void setStepFreePathTypesReader(std::function<const std::vector<Data::PathType>*()> r) {
    std::lock_guard<std::mutex> lock(seamMutex());
    typesReader() = std::move(r);
}

} // namespace Velm::Routing
