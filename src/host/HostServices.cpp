/*
 * Keeps the process-wide host behind one mutex; callers share ownership, so a replaced host lives
 * until the last of them lets go.
 */
#include "host/HostServices.h"

#include <atomic>
#include <mutex>

namespace Velm::Host {
namespace {

std::mutex& hostMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<HostServices>& installedHost() {
    static std::shared_ptr<HostServices> host;
    return host;
}
const std::shared_ptr<HostServices>& absentHost() {
    static const std::shared_ptr<HostServices> none = std::make_shared<HostServices>();
    return none;
}

} // namespace

std::shared_ptr<HostServices> hostServices() {
    std::lock_guard<std::mutex> lock(hostMutex());
    const auto& host = installedHost();
    return host ? host : absentHost();
}

std::shared_ptr<HostServices> setHostServices(std::shared_ptr<HostServices> host) {
    std::lock_guard<std::mutex> lock(hostMutex());
    // Moved out and returned, so the lock is already released when the old host's destructor can
    // run.
    auto previous = std::move(installedHost());
    installedHost() = std::move(host);
    return previous;
}

} // namespace Velm::Host
