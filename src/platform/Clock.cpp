/*
 * Serves wall and monotonic time from a replaceable process-wide source, falling back to the
 * system clocks for a reading that is empty. A mutex guards that source, and both readers go
 * through it. The overloads with a preferred source try that one first.
 */
#include "platform/Clock.h"

#include <chrono>
#include <ctime>
#include <mutex>
#include <utility>

namespace Velm::Platform {
namespace {

std::mutex& sourceMutex() {
    static std::mutex m;
    return m;
}

ClockSource& processSource() {
    static ClockSource source;
    return source;
}

} // namespace

void Clock::setSource(ClockSource source) {
    std::lock_guard<std::mutex> lock(sourceMutex());
    processSource() = std::move(source);
}

int64_t Clock::wallSeconds() {
    std::function<int64_t()> read;
    {
        std::lock_guard<std::mutex> lock(sourceMutex());
        // Copied under the lock but called after its release, so a reading function may itself use
        // Clock without deadlocking on the non-recursive mutex.
        read = processSource().wallSeconds;
    }
    return read ? read() : static_cast<int64_t>(std::time(nullptr));
}

double Clock::monotonicSeconds() {
    std::function<double()> read;
    {
        std::lock_guard<std::mutex> lock(sourceMutex());
        read = processSource().monotonicSeconds;
    }
    if (read) return read();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int64_t Clock::wallSeconds(const ClockSource& preferred) {
    return preferred.wallSeconds ? preferred.wallSeconds() : wallSeconds();
}

double Clock::monotonicSeconds(const ClockSource& preferred) {
    return preferred.monotonicSeconds ? preferred.monotonicSeconds() : monotonicSeconds();
}

} // namespace Velm::Platform
