#pragma once
// Bounds on the figures a venue document gives: durations feed the route search
// and the walk, coordinates every view. A figure outside them (negative, not
// finite, a duration beyond a day, a coordinate beyond +-1e7) is refused for the
// field's default or clamped, with a log line, so that no later arithmetic or
// narrowing cast overflows and no search meets a negative weight.
namespace Velm::Data {

constexpr double kMaxVenueSeconds = 86400.0;
constexpr double kMaxVenueCoordinate = 1e7;

// Counts what was refused or clamped during one load; the first few figures are
// logged one by one, the rest in one line when the load ends.
class VenueFigureLog {
public:
    VenueFigureLog();
    ~VenueFigureLog();
    VenueFigureLog(const VenueFigureLog&) = delete;
    VenueFigureLog& operator=(const VenueFigureLog&) = delete;
};

// A duration in seconds: negative or not finite gives `fallback`; above a day, a day.
double venueDuration(double seconds, double fallback, const char* record, int id, const char* key);
// A length or distance: negative or not finite gives `fallback`; above 1e7, 1e7.
double venueLength(double length, double fallback, const char* record, int id, const char* key);
// A coordinate or any other signed figure: clamped to +-1e7; not finite gives 0.
double venueCoordinate(double value, const char* record, int id, const char* key);

} // namespace Velm::Data
