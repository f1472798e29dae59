#pragma once
// The last few answers of a lookup that is asked the same few questions over
// and over. The caller owns the key and decides when it goes stale.
//
// Slots stay where they are, so a found value can be updated in place, and a
// remembered one reuses the storage of the slot it takes. find takes anything
// Same compares with a Key, so a probe need not copy what it is compared with.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

namespace Velm::Util {

template <class Key, class Value, std::size_t N, class Same = std::equal_to<>>
class RecentAnswers {
    static_assert(N > 0, "room for one answer at least");

public:
    // The value remembered for probe, now the most recently used; nullptr when none is.
    template <class Probe>
    Value* find(const Probe& probe) {
        for (Slot& s : slots) {
            if (s.used != 0 && Same()(s.key, probe)) {
                s.used = ++uses;
                return &s.value;
            }
        }
        return nullptr;
    }

    // Remembers value for key as the most recently used, in an empty slot or
    // else in place of the answer used longest ago. key need only assign to a Key.
    template <class K, class V>
    Value& remember(const K& key, V&& value) {
        Slot* oldest = &slots[0];
        for (Slot& s : slots) {
            if (s.used < oldest->used) oldest = &s;
        }
        oldest->key = key;
        oldest->value = std::forward<V>(value);
        oldest->used = ++uses;
        return oldest->value;
    }

    void clear() {
        for (Slot& s : slots) s.used = 0;
    }

private:
    struct Slot {
        Key key{};
        Value value{};
        std::uint64_t used = 0; // when last found or remembered; 0: empty
    };

    std::array<Slot, N> slots{};
    std::uint64_t uses = 0;
};

} // namespace Velm::Util
