#pragma once
// The one gateway for analytics events: an event name and named values of mixed
// types, converted by held type and handed to the host's analytics service at once.
#include <any>
#include <map>
#include <optional>
#include <string>

#include "host/HostServices.h"

namespace Velm::Host {

using AnalyticsParameters = std::map<std::string, std::any>;

class AnalyticsLogger {
public:
    static AnalyticsLogger* getInstance();

    // Never throws; an event the host cannot take is dropped with a log line.
    void logEvent(std::string eventName, AnalyticsParameters parameters);

    // The host value for one parameter: int, long, double, float, bool, string and
    // C strings convert; any other held type gives nothing.
    static std::optional<HostValue> toHostValue(const std::any& value);

    // Every parameter converted, in ascending key order; unsupported types are
    // skipped with a line on standard output naming the key and the held type.
    static HostParameters convertParameters(const AnalyticsParameters& parameters);

private:
    AnalyticsLogger() = default;
};

} // namespace Velm::Host
