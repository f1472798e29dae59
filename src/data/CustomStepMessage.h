#pragma once
#include <string>
#include <utility>
#include <vector>

#include "data/LocalizedText.h"

namespace Velm::Data {

// A step text that replaces the generated one on the given paths.
class CustomStepMessage {
public:
    CustomStepMessage() = default;
    CustomStepMessage(int id, std::vector<int> paths, LocalizedText message)
        : id(id), paths(std::move(paths)), message(std::move(message)) {}

    int getId() const { return id; }
    const std::vector<int>& getPaths() const { return paths; }
    // Exactly this language's text, or "" (no fallback).
    std::string getMessage(int languageId) const { return exactLocalizedText(message, languageId); }
    const LocalizedText& getMessages() const { return message; }

    // id -1, no paths, no texts.
    static const CustomStepMessage NONE;

private:
    int id = 0;
    std::vector<int> paths;
    LocalizedText message;
};

} // namespace Velm::Data
