#include "data/JSONMemberTable.h"

#include <algorithm>
#include <cstring>

#include "data/SameBytes.h"

namespace Velm {

JSONMemberTable::JSONMemberTable(std::initializer_list<const char*> keys) {
    for (const char* name : keys) add(name);
}

void JSONMemberTable::add(const char* name) {
    const auto length = static_cast<uint32_t>(std::strlen(name));
    // Keys longer than the table allows are never bound; ours are all short.
    if (length < kMaxLength) byLength_[length].push_back(static_cast<uint8_t>(keys_.size()));
    keys_.push_back({name, length});
}

void JSONMemberTable::bind(const Value& object, const Value** slots) const {
    std::fill(slots, slots + keys_.size(), nullptr);
    if (!object.IsObject()) return;
    for (const auto& member : object.GetObject()) {
        const uint32_t length = member.name.GetStringLength();
        if (length >= kMaxLength) continue;
        const char* name = member.name.GetString();
        for (uint8_t index : byLength_[length]) {
            // A name the document shares with the key table is the same text.
            if (name == keys_[index].name || Data::sameBytes(name, keys_[index].name, length)) {
                if (!slots[index]) slots[index] = &member.value;
                break;
            }
        }
    }
}

} // namespace Velm
