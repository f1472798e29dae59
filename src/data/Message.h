#pragma once
#include <string>
#include <utility>

#include "data/LocalizedText.h"

namespace Velm::Data {

// A localised message record.
class Message {
public:
    Message() = default;
    Message(int id, LocalizedText message) : id(id), message(std::move(message)) {}

    int getId() const { return id; }
    // The text in the engine's current language, falling back to English; the
    // argument is kept for callers written against the older signature and not read.
    std::string getMessage(int languageId) const;
    // Every language's text, unresolved.
    const LocalizedText& getMessages() const { return message; }

    static const Message NONE;

protected:
    int id = 0;
    LocalizedText message;
};

} // namespace Velm::Data
