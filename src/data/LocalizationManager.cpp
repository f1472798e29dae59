/*
 * Keeps the interface language and finds texts in two ways: by key from the host, or by language
 * id in a venue text. Venue lookups turn a code into an id through the store's language table,
 * then search the text, with English as second choice. setLanguage changes only the interface
 * language; the one-argument venue lookup reads the engine's stored id instead. The manager's own
 * fields share one non-recursive mutex, while the language table is read under the store's.
 */
#include "data/LocalizationManager.h"

#include <cstdint>
#include <exception>
#include <new>
#include <optional>

#include "data/DataManager.h"
#include "host/GuardedHostCall.h"
#include "host/HostServices.h"
#include "platform/Log.h"
#include "platform/KeyValueStore.h"

namespace Velm {
namespace {

// Created with the library, before any host call.
LocalizationManager* const gInstanceAtLoad = LocalizationManager::getInstance();

const char* const kEnglish = "en";
// The engine keeps its numeric language under this key of its own store.
const char* const kLanguageIdKey = "LangId";

// A value outside int becomes 0, which languageCodeForId turns into "en". Without the check, a
// 64-bit 4294967298 would narrow to 2 and select "zh-hk".
int storedEngineLanguageId() {
    const auto id = Platform::KeyValueStore::getInstance().getInteger(kLanguageIdKey, 1);
    return (id < INT32_MIN || id > INT32_MAX) ? 0 : static_cast<int>(id);
}

// Call with the store mutex held. nullopt keeps an unknown code apart from a listed id of 0.
std::optional<int> venueLanguageId(const std::map<std::string, int>& languages, const std::string& code) {
    auto it = languages.find(code);
    if (it == languages.end()) {
        return std::nullopt;
    }
    return it->second;
}

} // namespace

// The static is initialised once, even when first calls run concurrently. If the allocation fails
// it stays null for good, hence the null test in Message::getMessage.
LocalizationManager* LocalizationManager::getInstance() {
    static LocalizationManager* instance = new (std::nothrow) LocalizationManager();
    return instance;
}

LocalizationManager::LocalizationManager() { registerTableLocked(kEnglish); }

std::string LocalizationManager::getLanguage() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return language_;
}

std::string LocalizationManager::getDefaultLanguage() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return defaultLanguage_;
}

void LocalizationManager::setLanguage(const std::string& code) {
    std::function<void()> callback;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        language_ = code;
        registerTableLocked(code);
        // Copying under the lock lets another thread, or the callback itself, replace the field
        // while the call runs.
        callback = languageChangedCallback_;
    }
    // Called outside the lock: the map scene reads the language back from it.
    if (callback) {
        callback();
    }
}

void LocalizationManager::setDefaultLanguage(const std::string& code) {
    std::lock_guard<std::mutex> lock(mutex_);
    defaultLanguage_ = code;
    registerTableLocked(code);
}

void LocalizationManager::loadTableNamedIfNeeded(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    registerTableLocked(name);
}

// Callers hold mutex_, except the constructor, whose object no other thread can see yet. A name
// already present keeps its table.
void LocalizationManager::registerTableLocked(const std::string& name) {
    if (!name.empty() && tables_.find(name) == tables_.end()) {
        tables_.emplace(name, Table{});
    }
}

std::map<std::string, LocalizationManager::Table> LocalizationManager::getTables() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tables_;
}

void LocalizationManager::setLanguageChangedCallback(std::function<void()> callback) {
    std::lock_guard<std::mutex> lock(mutex_);
    languageChangedCallback_ = std::move(callback);
}

std::string LocalizationManager::getLocalizedString(const std::string& key, const std::string& code) {
    // Takes and releases mutex_ before the host is called, so the lock is not held during that
    // call.
    loadTableNamedIfNeeded(code);
    return Host::guardedHostCall(
        "main", [&] { return "translation of " + key; }, "failed", std::string(),
        [&] {
            return Host::hostServices()->getLocalizedStringWithSpecifiedLanguage(key, code).value_or(std::string());
        });
}

std::string LocalizationManager::getLocalizedString(const std::string& key) {
    return getLocalizedString(key, getLanguage());
}

bool LocalizationManager::replaceString(std::string& text, const std::string& search, const std::string& replacement) {
    // find would match an empty search at 0, putting the replacement in front and reporting
    // success.
    if (search.empty()) {
        return false;
    }
    const auto at = text.find(search);
    if (at == std::string::npos) {
        return false;
    }
    text.replace(at, search.size(), replacement);
    return true;
}

// With languages en=1 and jp=4 and a text holding only id 1, "jp" misses on 4 and then returns the
// text under 1.
std::string LocalizationManager::getServerLocalizedString(const Data::LocalizedText& text, const std::string& code) {
    auto* store = DataManager::getInstance();
    if (store == nullptr) {
        return std::string();
    }
    std::optional<int> wantedId;
    std::optional<int> englishId;
    {
        // One lock covers both lookups, so the two ids come from the same state of the table.
        std::lock_guard<std::recursive_mutex> lock(store->getStoreMutex());
        wantedId = venueLanguageId(store->languages, code);
        englishId = venueLanguageId(store->languages, kEnglish);
    }
    // An unknown code is read as English; English never falls back further.
    const bool asEnglish = !wantedId || code == kEnglish;
    const std::optional<int> firstId = wantedId ? wantedId : englishId;
    if (!firstId) {
        return std::string();
    }
    auto found = text.find(*firstId);
    if (found != text.end()) {
        return found->second;
    }
    // Stops when the first search was already the English one or the venue lists no English id.
    if (asEnglish || !englishId) {
        return std::string();
    }
    found = text.find(*englishId);
    return found != text.end() ? found->second : std::string();
}

std::string LocalizationManager::getServerLocalizedString(const Data::LocalizedText& text) {
    return getServerLocalizedString(text, languageCodeForId(storedEngineLanguageId()));
}

std::string LocalizationManager::languageCodeForId(int languageId) {
    switch (languageId) {
    case 1:
        return "en";
    case 2:
        return "zh-hk";
    case 3:
        return "zh-cn";
    case 4:
        return "jp";
    case 5:
        return "ko";
    default:
        return "en";
    }
}

} // namespace Velm
