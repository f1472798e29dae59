/*
 * Turns type-erased event parameters into host values and passes the event to the installed host
 * on the caller's thread. Conversion and the host call share one guard, so an exception from
 * either drops the whole event, while a value that cannot be converted costs only its own entry.
 */
#include "host/AnalyticsLogger.h"

#include <cstdio>
#include <exception>
#include <new>

#include "host/GuardedHostCall.h"
#include "platform/Log.h"

namespace Velm::Host {
namespace {

constexpr const char* kTag = "JniWrapper";

// Created with the library so that every thread sees the same instance.
AnalyticsLogger* const gInstanceAtLoad = AnalyticsLogger::getInstance();

// Skips a leading '*', a marker of the GCC runtime that is no part of the type's name.
std::string heldTypeName(const std::any& value) {
    const char* name = value.type().name();
    if (name[0] == '*') {
        ++name;
    }
    return name;
}

} // namespace

AnalyticsLogger* AnalyticsLogger::getInstance() {
    // Gives null instead of throwing when memory runs out. The instance is never deleted, so it
    // outlasts the destruction of other statics.
    static AnalyticsLogger* instance = new (std::nothrow) AnalyticsLogger();
    return instance;
}

std::optional<HostValue> AnalyticsLogger::toHostValue(const std::any& value) {
    // The order of the tests matters only for documentation: each held type matches one branch.
    if (const auto* v = std::any_cast<int>(&value)) {
        return HostValue(static_cast<int32_t>(*v));
    }
    // long is 32 bits wide on some platforms and 64 on others; the host gets 64 bits on both.
    if (const auto* v = std::any_cast<long>(&value)) {
        return HostValue(static_cast<int64_t>(*v));
    }
    if (const auto* v = std::any_cast<double>(&value)) {
        return HostValue(*v);
    }
    if (const auto* v = std::any_cast<float>(&value)) {
        return HostValue(*v);
    }
    if (const auto* v = std::any_cast<bool>(&value)) {
        return HostValue(*v);
    }
    if (const auto* v = std::any_cast<std::string>(&value)) {
        return HostValue(*v);
    }
    // A string literal put into std::any is held as const char*, so it arrives here and not at the
    // std::string test.
    const char* text = nullptr;
    if (const auto* v = std::any_cast<const char*>(&value)) {
        text = *v;
    } else if (const auto* v = std::any_cast<char*>(&value)) {
        text = *v;
    } else {
        return std::nullopt;
    }
    if (text == nullptr) {
        return std::nullopt;
    }
    return HostValue(std::string(text));
}

HostParameters AnalyticsLogger::convertParameters(const AnalyticsParameters& parameters) {
    HostParameters converted;
    for (const auto& [key, value] : parameters) {
        auto hostValue = toHostValue(value);
        if (!hostValue) {
            // toHostValue gives nothing for a null C string as well as for an unsupported type;
            // the held type tells them apart.
            const bool nullText = (value.type() == typeid(const char*) || value.type() == typeid(char*));
            if (nullText) {
                // A null C string has no text to send; only this entry is dropped.
                Platform::Log::debug(kTag, "[%s] null text skipped", key.c_str());
            } else {
                std::printf("[%s]Unknow type[%s]/n", key.c_str(), heldTypeName(value).c_str());
                std::fflush(stdout);
            }
            continue;
        }
        converted.emplace(key, std::move(*hostValue));
    }
    return converted;
}

void AnalyticsLogger::logEvent(std::string eventName, AnalyticsParameters parameters) {
    Platform::Log::debug(kTag, "logEvent");
    // eventName is captured by reference and not moved from, so the guard can still name the event
    // after a failure.
    guardedHostCall(
        kTag, [&] { return "logEvent " + eventName; }, "dropped", true,
        [&] {
            HostParameters converted = convertParameters(parameters);
            if (!hostServices()->logEvent(eventName, converted)) {
                Platform::Log::debug(kTag, "AnalyticsLogger not found");
            }
            return true;
        });
}

} // namespace Velm::Host
