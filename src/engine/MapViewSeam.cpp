/*
 * Holds one process-wide set of callbacks behind a mutex, through which the engine queries the map
 * view.
 */
#include "engine/MapViewSeam.h"

#include <mutex>

namespace Velm::Engine {
namespace {
std::mutex& seamMutex() {
    static std::mutex m;
    return m;
}
MapViewReaders& readers() {
    static MapViewReaders r;
    return r;
}
bool ask(std::function<bool()> MapViewReaders::*which) {
    std::function<bool()> f;
    {
        std::lock_guard<std::mutex> lock(seamMutex());
        f = readers().*which;
    }
    // Runs on a copy after the lock is released, so a reader may itself call into this seam
    // without deadlocking.
    return f ? f() : false;
}
} // namespace

bool mapViewIsOverviewing() { return ask(&MapViewReaders::isOverviewing); }
bool mapViewIsRunningSceneAR() { return ask(&MapViewReaders::isRunningSceneAR); }

void setMapViewReaders(MapViewReaders r) {
    std::lock_guard<std::mutex> lock(seamMutex());
    readers() = std::move(r);
}

} // namespace Velm::Engine
