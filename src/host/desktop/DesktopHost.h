#pragma once
// Host services for desktop tools and tests: the key/value strings in an SQLite
// file (or in memory), translations from a JSON file, a settable simulated
// motion sensor, and analytics appended to a JSON-lines file or kept in memory.
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/HostServices.h"

namespace Velm::Platform {
class KeyValueStore;
}

namespace Velm::Host {

class DesktopHost : public HostServices {
public:
    struct RecordedEvent {
        std::string name;
        HostParameters parameters;
    };

    // Starts with an in-memory key/value store, no translations, a level motion
    // sensor (zero angles, identity quaternion) and analytics kept in memory.
    DesktopHost();
    ~DesktopHost() override;
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    // Keeps the key/value strings in the SQLite file at path; every set is on disk
    // before it returns. False (and the in-memory store kept) when it cannot be opened.
    bool openKeyValueStore(const std::string& path);

    // Translations as {"<language code>": {"<key>": "<text>", ...}, ...}. A file that
    // cannot be read or parsed leaves the current translations and returns false.
    bool loadTranslationsFile(const std::string& path);
    bool loadTranslationsText(const std::string& text);

    // The simulated motion sensor.
    void setOrientation(const std::array<float, 3>& yawPitchRoll);
    void setQuaternion(const std::array<float, 4>& wxyz);
    // An absent sensor answers "not available".
    void setMotionSensorAvailable(bool available);

    // Appends each event as one JSON line to path (in addition to the in-memory list).
    void setAnalyticsFile(const std::string& path);
    std::vector<RecordedEvent> recordedEvents() const;
    void clearRecordedEvents();
    // One event as the JSON line written to the analytics file.
    static std::string eventToJsonLine(const std::string& name, const HostParameters& parameters);

    std::optional<std::string> getUserDefaultString(const std::string& key, const std::string& defaultValue) override;
    std::optional<std::string> setUserDefaultString(const std::string& key, const std::string& value) override;
    std::optional<std::string> getLocalizedStringWithSpecifiedLanguage(const std::string& key,
                                                                       const std::string& languageCode) override;
    std::optional<std::array<float, 3>> getOrientation() override;
    std::optional<std::array<float, 4>> getQuaternion() override;
    bool logEvent(const std::string& eventName, const HostParameters& parameters) override;

private:
    mutable std::mutex mutex_;
    std::unique_ptr<Platform::KeyValueStore> store_;
    std::map<std::string, std::string> memoryStore_;
    bool translationsLoaded_ = false;
    std::map<std::string, std::map<std::string, std::string>> translations_;
    bool sensorAvailable_ = true;
    std::array<float, 3> orientation_{0.0f, 0.0f, 0.0f};
    std::array<float, 4> quaternion_{1.0f, 0.0f, 0.0f, 0.0f};
    std::string analyticsPath_;
    std::vector<RecordedEvent> events_;
};

} // namespace Velm::Host
