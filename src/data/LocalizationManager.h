#pragma once
// Interface texts come from the host's translations by key; venue texts are
// resolved against the venue's language table with a fallback to English.
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "data/LocalizedText.h"

namespace Velm {

class LocalizationManager {
public:
    using Table = std::map<std::string, std::string>;

    static LocalizationManager* getInstance();

    std::string getLanguage() const;
    std::string getDefaultLanguage() const;
    // Sets the interface language and always tells the change callback, even for the same code.
    void setLanguage(const std::string& code);
    void setDefaultLanguage(const std::string& code);
    void loadTableNamedIfNeeded(const std::string& name);
    // Names registered so far; their tables stay empty (texts live with the host).
    std::map<std::string, Table> getTables() const;

    // The map scene sets this while it exists and clears it (empty function) when it goes.
    void setLanguageChangedCallback(std::function<void()> callback);

    // The host's translation of key in code; "" when the host has none.
    std::string getLocalizedString(const std::string& key, const std::string& code);
    std::string getLocalizedString(const std::string& key);

    // Replaces the first occurrence of search; false and text unchanged when there is none.
    static bool replaceString(std::string& text, const std::string& search, const std::string& replacement);

    // The text for code, else for English, else "".
    std::string getServerLocalizedString(const Data::LocalizedText& text, const std::string& code);
    // The same for the engine's stored language id.
    std::string getServerLocalizedString(const Data::LocalizedText& text);

    // The engine's language codes by numeric id; any unknown id is English.
    static std::string languageCodeForId(int languageId);

    LocalizationManager();
    LocalizationManager(const LocalizationManager&) = delete;
    LocalizationManager& operator=(const LocalizationManager&) = delete;

private:
    void registerTableLocked(const std::string& name);

    mutable std::mutex mutex_;
    std::map<std::string, Table> tables_;
    std::string language_ = "en";
    std::string defaultLanguage_ = "en";
    std::function<void()> languageChangedCallback_;
};

} // namespace Velm
