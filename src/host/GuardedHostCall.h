#pragma once
// The one guard at the host boundary: no exception thrown by the host (or by
// the core while talking to it) crosses back, and every one it stops is logged.
#include <exception>
#include <string>
#include <utility>

#include "platform/Log.h"

namespace Velm::Host {

// Runs call() and returns its answer. When it throws, logs "<what> <outcome>: <reason>"
// (or "<what> <outcome>" for a non-standard exception) at debug level under tag,
// and returns fallback. describe() builds <what> only when something was stopped.
template <class Call, class Describe, class Result>
Result guardedHostCall(const char* tag, Describe&& describe, const char* outcome, Result fallback, Call&& call) {
    try {
        return call();
    } catch (const std::exception& e) {
        const std::string what = describe();
        Platform::Log::debug(tag, "%s %s: %s", what.c_str(), outcome, e.what());
    } catch (...) {
        const std::string what = describe();
        Platform::Log::debug(tag, "%s %s", what.c_str(), outcome);
    }
    return fallback;
}

} // namespace Velm::Host
