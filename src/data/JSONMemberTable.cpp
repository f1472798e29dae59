/*
 * Matches an object's members against a fixed key list in one pass. Each key's index is filed
 * under its length, so bind compares a member only with keys of equal length, after trying the key
 * remembered for that position. The table stores the key pointers, not copies, so the key text
 * must outlive it.
 */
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
    // A key too long to be filed still takes an index, which keeps slots in step with the list.
    keys_.push_back({name, length});
}

void JSONMemberTable::bind(const Value& object, const Value** slots, MemberOrder* order) const {
    std::fill(slots, slots + keys_.size(), nullptr);
    if (!object.IsObject()) return;
    std::size_t position = 0;
    for (const auto& member : object.GetObject()) {
        const uint32_t length = member.name.GetStringLength();
        const char* name = member.name.GetString();
        // A name the document shares with the key table is the same text.
        const auto is = [&](uint8_t index) {
            return keys_[index].length == length &&
                   (name == keys_[index].name || Data::sameBytes(name, keys_[index].name, length));
        };
        uint8_t found = MemberOrder::kNone;
        const bool remembered = order && position < order->keyAt.size();
        // The remembered index is checked against the name, but goes into keys_ unchecked, so an
        // order must stay with one table.
        if (remembered && order->keyAt[position] != MemberOrder::kNone && is(order->keyAt[position])) {
            found = order->keyAt[position];
        } else if (length < kMaxLength) {
            for (uint8_t index : byLength_[length]) {
                if (is(index)) {
                    found = index;
                    break;
                }
            }
        }
        if (remembered) order->keyAt[position] = found;
        ++position;
        if (found != MemberOrder::kNone && !slots[found]) slots[found] = &member.value;
    }
}

} // namespace Velm
