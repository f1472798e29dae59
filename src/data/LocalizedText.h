#pragma once
// A venue text in every language the document gives: language id -> text.
#include <map>
#include <string>

namespace Velm::Data {

using LocalizedText = std::map<int, std::string>;

// Text stored for exactly this language id, or "" (no fallback).
inline std::string exactLocalizedText(const LocalizedText& texts, int languageId) {
    auto it = texts.find(languageId);
    return it == texts.end() ? std::string() : it->second;
}

} // namespace Velm::Data
