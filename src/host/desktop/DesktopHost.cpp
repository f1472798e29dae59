/*
 * Answers the host calls from members guarded by one mutex: strings go to an opened store or a
 * map, translations come from a parsed table, and events go to a list and, when a path is set, to
 * a file. Opening a store and loading translations do their work before taking the lock and swap
 * the result in only on success. The mutex is not recursive, so a method that holds it must not
 * call another one that locks.
 */
#include "host/desktop/DesktopHost.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "data/JsonText.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"

namespace Velm::Host {

using Platform::Log;
using Platform::LogPriority;

namespace {
constexpr const char* kTag = "DesktopHost";
}

DesktopHost::DesktopHost() = default;
// Defined here because the header only forward-declares KeyValueStore, and unique_ptr needs the
// complete type to delete it.
DesktopHost::~DesktopHost() = default;

bool DesktopHost::openKeyValueStore(const std::string& path) {
    auto store = std::make_unique<Platform::KeyValueStore>();
    if (!store->open(path)) {
        Log::write(LogPriority::Warn, kTag, "cannot open the key/value store %s; keeping the current one",
                   path.c_str());
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // From here on reads and writes go to this store; strings set in memory earlier are not copied
    // into it.
    store_ = std::move(store);
    return true;
}

std::optional<std::string> DesktopHost::getUserDefaultString(const std::string& key, const std::string& defaultValue) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (store_) return store_->getString(key, defaultValue);
    auto it = memoryStore_.find(key);
    return it == memoryStore_.end() ? defaultValue : it->second;
}

std::optional<std::string> DesktopHost::setUserDefaultString(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!store_) {
        memoryStore_[key] = value;
        return value;
    }
    // Committed at once: what the core has stored survives a crash right after.
    if (!store_->setString(key, value) || !store_->flush()) {
        Log::write(LogPriority::Warn, kTag, "could not store the value for key %s", key.c_str());
        // The host exists but the write failed, so the answer is empty text and not "not
        // available".
        return std::string();
    }
    return value;
}

bool DesktopHost::loadTranslationsFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::write(LogPriority::Warn, kTag, "cannot read the translations file %s", path.c_str());
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return loadTranslationsText(text.str());
}

bool DesktopHost::loadTranslationsText(const std::string& text) {
    rapidjson::Document doc;
    if (!Data::parseJsonText(text, doc) || !doc.IsObject()) {
        Log::write(LogPriority::Warn, kTag, "the translations are not a JSON object of languages; ignored");
        return false;
    }
    std::map<std::string, std::map<std::string, std::string>> tables;
    size_t skipped = 0;
    for (const auto& language : doc.GetObject()) {
        // The table is created before its value is checked, so a language whose value is not an
        // object gets an empty one and its lookups go on to English.
        auto& table = tables[std::string(language.name.GetString(), language.name.GetStringLength())];
        if (!language.value.IsObject()) {
            ++skipped;
            continue;
        }
        for (const auto& entry : language.value.GetObject()) {
            if (!entry.value.IsString()) {
                ++skipped;
                continue;
            }
            // Lengths are passed explicitly so that a text with an embedded NUL is kept whole.
            // When a key is repeated, the later text wins.
            table[std::string(entry.name.GetString(), entry.name.GetStringLength())] =
                std::string(entry.value.GetString(), entry.value.GetStringLength());
        }
    }
    // A language that is not an object counts once, like a single bad entry: {"en": {"a": "x",
    // "b": 1}, "fr": 5} loads one text and reports 2 skipped.
    if (skipped) Log::write(LogPriority::Warn, kTag, "%zu translation entries are not texts; skipped", skipped);
    std::lock_guard<std::mutex> lock(mutex_);
    translations_ = std::move(tables);
    translationsLoaded_ = true;
    return true;
}

std::optional<std::string> DesktopHost::getLocalizedStringWithSpecifiedLanguage(const std::string& key,
                                                                                const std::string& languageCode) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Before the first successful load the answer is "not available"; after it, a missing key
    // gives empty text.
    if (!translationsLoaded_) return std::nullopt;
    // Like the platform's resources: the language's text, else the English one, else "".
    for (const std::string& code : {languageCode, std::string("en")}) {
        // Codes are compared exactly, so "zh-HK" does not find a table named "zh-hk" and falls
        // back to English.
        auto table = translations_.find(code);
        if (table == translations_.end()) continue;
        auto text = table->second.find(key);
        // A key that is present with an empty text counts as found and stops the fallback.
        if (text != table->second.end()) return text->second;
    }
    return std::string();
}

// The angles and the quaternion are stored independently and neither is derived from the other, so
// simulating a turn consistently takes both setters.
void DesktopHost::setOrientation(const std::array<float, 3>& yawPitchRoll) {
    std::lock_guard<std::mutex> lock(mutex_);
    orientation_ = yawPitchRoll;
}

void DesktopHost::setQuaternion(const std::array<float, 4>& wxyz) {
    std::lock_guard<std::mutex> lock(mutex_);
    quaternion_ = wxyz;
}

// Only switches the answers on or off; the stored readings are kept and come back when the sensor
// is available again.
void DesktopHost::setMotionSensorAvailable(bool available) {
    std::lock_guard<std::mutex> lock(mutex_);
    sensorAvailable_ = available;
}

std::optional<std::array<float, 3>> DesktopHost::getOrientation() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!sensorAvailable_) return std::nullopt;
    return orientation_;
}

std::optional<std::array<float, 4>> DesktopHost::getQuaternion() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!sensorAvailable_) return std::nullopt;
    return quaternion_;
}

void DesktopHost::setAnalyticsFile(const std::string& path) {
    // An empty path stops the file output. The file is not opened until the next event is logged.
    std::lock_guard<std::mutex> lock(mutex_);
    analyticsPath_ = path;
}

std::vector<DesktopHost::RecordedEvent> DesktopHost::recordedEvents() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
}

void DesktopHost::clearRecordedEvents() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
}

namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

void writeString(Writer& w, const std::string& s) { w.String(s.data(), static_cast<rapidjson::SizeType>(s.size())); }

// JSON has no NaN or infinity; those travel as text so the line stays valid.
void writeReal(Writer& w, double v) {
    if (std::isfinite(v)) {
        w.Double(v);
    } else {
        // NaN has to be tested first: v > 0 is false for it, so it would otherwise be written as
        // "-inf".
        w.String(std::isnan(v) ? "nan" : (v > 0 ? "inf" : "-inf"));
    }
}

// Finishes an object that eventToJsonLine has begun: the key "type" is already written, so each
// overload must first write the type name as its value and then the "value" pair.
struct ValueWriter {
    Writer& w;
    void operator()(int32_t v) const {
        w.String("int");
        w.Key("value");
        w.Int(v);
    }
    void operator()(int64_t v) const {
        w.String("long");
        w.Key("value");
        w.Int64(v);
    }
    void operator()(double v) const {
        w.String("double");
        w.Key("value");
        writeReal(w, v);
    }
    void operator()(float v) const {
        w.String("float");
        w.Key("value");
        // Widened to double, so 0.1f is written as 0.10000000149011612.
        writeReal(w, v);
    }
    void operator()(bool v) const {
        w.String("bool");
        w.Key("value");
        w.Bool(v);
    }
    void operator()(const std::string& v) const {
        w.String("string");
        w.Key("value");
        writeString(w, v);
    }
};

} // namespace

// An event "open" with an int32_t n of 5 gives
// {"event":"open","parameters":{"n":{"type":"int","value":5}}}. The writer adds no line breaks and
// escapes those inside texts, so one event stays on one line.
std::string DesktopHost::eventToJsonLine(const std::string& name, const HostParameters& parameters) {
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartObject();
    w.Key("event");
    writeString(w, name);
    w.Key("parameters");
    w.StartObject();
    for (const auto& [key, value] : parameters) {
        writeString(w, key);
        w.StartObject();
        w.Key("type");
        std::visit(ValueWriter{w}, value);
        w.EndObject();
    }
    w.EndObject();
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

bool DesktopHost::logEvent(const std::string& eventName, const HostParameters& parameters) {
    // Held through the file write as well, so that lines from several threads do not mix and the
    // file keeps the order of the list.
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back({eventName, parameters});
    if (!analyticsPath_.empty()) {
        std::ofstream out(analyticsPath_, std::ios::app | std::ios::binary);
        out << eventToJsonLine(eventName, parameters) << '\n';
        out.flush();
        // A failed append is only logged: the event is already in the list and still counts as
        // delivered.
        if (!out) Log::write(LogPriority::Warn, kTag, "cannot append to the analytics file %s", analyticsPath_.c_str());
    }
    return true;
}

} // namespace Velm::Host
