#pragma once
#include <string>
#include <utility>

#include "data/Message.h"

namespace Velm::Data {

// The kind of a passage: its localised name, drawing colour and step-free use.
class PathType : public Message {
public:
    PathType() = default;
    PathType(int id, LocalizedText message, std::string color, bool notForDisability)
        : Message(id, std::move(message)), color(std::move(color)), notForDisability(notForDisability) {}

    const std::string& getColor() const { return color; }
    bool isNotForDisability() const { return notForDisability; }

    // Returned when a path type is not found.
    static const PathType NONE;

private:
    std::string color = "#000000";
    bool notForDisability = false;
};

} // namespace Velm::Data
