/*
 * Passes each figure through when it lies within bounds, or swaps in a replacement and reports the
 * swap. The three checks share one thread-local counter through report(), and a VenueFigureLog
 * object brackets a load by resetting that counter at both ends.
 */
#include "data/VenueFigures.h"

#include <cmath>
#include <cstddef>

#include "platform/Log.h"

namespace Velm::Data {
namespace {

constexpr const char* kTag = "DataManager";
constexpr std::size_t kShown = 10;

// Figures refused or clamped on this thread since the current load began.
thread_local std::size_t figureCount = 0;

// The count rises even when nothing is logged, so calls 1 to 10 write a line and the eleventh only
// adds to the total.
double report(double given, double used, const char* record, int id, const char* key) {
    if (figureCount++ < kShown)
        Platform::Log::write(Platform::LogPriority::Warn, kTag, "parseJson: %s %d has %s %g; using %g", record, id, key,
                             given, used);
    return used;
}

} // namespace

VenueFigureLog::VenueFigureLog() { figureCount = 0; }

VenueFigureLog::~VenueFigureLog() {
    // Strictly greater: ten figures were already shown in full, while eleven give "11 in all (10
    // shown)".
    if (figureCount > kShown)
        Platform::Log::write(Platform::LogPriority::Warn, kTag,
                             "parseJson: %zu figures out of bounds in all (%zu shown)", figureCount, kShown);
    figureCount = 0;
}

double venueDuration(double seconds, double fallback, const char* record, int id, const char* key) {
    // NaN compares false with everything, so without isfinite it would pass both range tests.
    if (!std::isfinite(seconds) || seconds < 0.0) return report(seconds, fallback, record, id, key);
    if (seconds > kMaxVenueSeconds) return report(seconds, kMaxVenueSeconds, record, id, key);
    return seconds;
}

double venueLength(double length, double fallback, const char* record, int id, const char* key) {
    if (!std::isfinite(length) || length < 0.0) return report(length, fallback, record, id, key);
    if (length > kMaxVenueCoordinate) return report(length, kMaxVenueCoordinate, record, id, key);
    return length;
}

double venueCoordinate(double value, const char* record, int id, const char* key) {
    // Infinity also becomes 0 here, not the nearer limit.
    if (!std::isfinite(value)) return report(value, 0.0, record, id, key);
    if (value > kMaxVenueCoordinate) return report(value, kMaxVenueCoordinate, record, id, key);
    if (value < -kMaxVenueCoordinate) return report(value, -kMaxVenueCoordinate, record, id, key);
    return value;
}

} // namespace Velm::Data
