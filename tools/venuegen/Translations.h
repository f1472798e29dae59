#pragma once
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace VenueGen {

// Interface texts by key, in the interface languages en, zh-hk, zh-cn, jp, ko.
// Texts that take a floor name are printf templates with one %s.
const std::vector<std::pair<std::string, std::array<std::string, 5>>>& interfaceTexts();
const std::array<const char*, 5>& interfaceLanguageCodes();

// {"<code>": {"<key>": "<text>", ...}, ...}, keys in ascending order.
std::string translationsJson();

} // namespace VenueGen
