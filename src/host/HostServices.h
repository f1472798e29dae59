#pragma once
// The core's one door to its host application: key/value strings, translations,
// the motion sensor and the analytics sink. Every call may answer "not available"
// (std::nullopt / false); the core then behaves as when the host class or method
// cannot be found: empty text, zeros, the identity quaternion, the event dropped.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace Velm::Host {

// A parameter value as the host receives it, by the type the core held.
using HostValue = std::variant<int32_t, int64_t, double, float, bool, std::string>;
using HostParameters = std::map<std::string, HostValue>;

class HostServices {
public:
    virtual ~HostServices() = default;

    // Stored text for key, or the default when the key has none.
    virtual std::optional<std::string> getUserDefaultString(const std::string& key, const std::string& defaultValue) {
        return std::nullopt;
    }
    // Stores value (UTF-8 bytes) persistently; the answer is only logged by the core.
    virtual std::optional<std::string> setUserDefaultString(const std::string& key, const std::string& value) {
        return std::nullopt;
    }
    // Translation of an interface text key in a language ("en", "zh-hk", ...).
    virtual std::optional<std::string> getLocalizedStringWithSpecifiedLanguage(const std::string& key,
                                                                               const std::string& languageCode) {
        return std::nullopt;
    }
    // [0] yaw, [1] pitch, [2] roll.
    virtual std::optional<std::array<float, 3>> getOrientation() { return std::nullopt; }
    // The device rotation as (w, x, y, z).
    virtual std::optional<std::array<float, 4>> getQuaternion() { return std::nullopt; }
    // Delivers one analytics event; false when the host has no analytics service.
    virtual bool logEvent(const std::string& eventName, const HostParameters& parameters) { return false; }
};

// The process-wide host, shared with the caller so that a concurrent
// setHostServices() cannot free it mid-call. Never null: until one is installed
// every call answers "not available".
std::shared_ptr<HostServices> hostServices();
// Installs a host (nullptr removes it); returns the previous one.
std::shared_ptr<HostServices> setHostServices(std::shared_ptr<HostServices> host);

} // namespace Velm::Host
