#pragma once
// The host services of an Android (or any JVM) host: key/value strings and
// translations through the fragment class's static methods, the motion sensor
// singleton and the analytics singleton. Each call runs on the calling thread's
// environment (attached when needed); a missing class or method, or a Java
// exception, answers "not available".
#include "host/HostServices.h"

namespace Velm::Jni {

class JniHostServices : public Host::HostServices {
public:
    std::optional<std::string> getUserDefaultString(const std::string& key, const std::string& defaultValue) override;
    std::optional<std::string> setUserDefaultString(const std::string& key, const std::string& value) override;
    std::optional<std::string> getLocalizedStringWithSpecifiedLanguage(const std::string& key,
                                                                       const std::string& languageCode) override;
    std::optional<std::array<float, 3>> getOrientation() override;
    std::optional<std::array<float, 4>> getQuaternion() override;
    bool logEvent(const std::string& eventName, const Host::HostParameters& parameters) override;
};

} // namespace Velm::Jni
