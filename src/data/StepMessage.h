/*
 * Carries an id and localised text through Message and adds just its own NONE value.
 */
#pragma once
#include <utility>

#include "data/Message.h"

namespace Velm::Data {

class StepMessage : public Message {
public:
    StepMessage() = default;
    StepMessage(int id, LocalizedText message) : Message(id, std::move(message)) {}

    static const StepMessage NONE;
};

} // namespace Velm::Data
