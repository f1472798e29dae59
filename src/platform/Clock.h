#pragma once
// The core's one clock seam: wall-clock seconds (opening hours, re-route and
// facing rate limits, the calibration) and a monotonic clock (the
// passed-destination timer, real-time frames). Hosts leave it alone and get
// the system clocks; a test or tool sets one hand clock here and the whole
// core follows it. Components that keep a clock of their own (an engine's
// setClock, ScheduleParser::setClock) read it first and fall back to this seam.
#include <cstdint>
#include <functional>

namespace Velm::Platform {

// Either reading may be empty: that reading then comes from the next source.
struct ClockSource {
    std::function<int64_t()> wallSeconds; // whole seconds since the epoch
    std::function<double()> monotonicSeconds; // seconds, only differences matter
};

class Clock {
public:
    // Replaces the process-wide source; an empty ClockSource restores the system clocks.
    static void setSource(ClockSource source);

    static int64_t wallSeconds();
    static double monotonicSeconds();
    // The preferred source's reading when it has one, else the process-wide one.
    static int64_t wallSeconds(const ClockSource& preferred);
    static double monotonicSeconds(const ClockSource& preferred);
};

} // namespace Velm::Platform
