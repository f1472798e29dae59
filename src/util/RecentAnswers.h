#pragma once
// The last few answers of a lookup that is asked the same few questions over
// and over, most recent first. The caller owns the key and when it goes stale.
//
// Slots stay where they are (only their order moves), so a found value can be
// updated in place, and a remembered one reuses the storage of the slot it
// replaces. find takes anything Same compares with a Key, so a probe need not
// copy what it is compared with.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

namespace Velm::Util {

template <class Key, class Value, std::size_t N, class Same = std::equal_to<>>
class RecentAnswers {
    static_assert(N > 0 && N <= 255, "a few answers");

public:
    // The value remembered for probe, now the most recent; nullptr when none is.
    template <class Probe>
    Value* find(const Probe& probe) {
        for (std::size_t k = 0; k < count; ++k) {
            Slot& s = slots[order[k]];
            if (Same()(s.key, probe)) {
                moveToFront(k);
                return &s.value;
            }
        }
        return nullptr;
    }

    // Remembers value for key as the most recent, in place of the least recent
    // when all N are taken. key need only assign to a Key.
    template <class K, class V>
    Value& remember(const K& key, V&& value) {
        if (count < N) {
            order[count] = static_cast<std::uint8_t>(count);
            ++count;
        }
        moveToFront(count - 1);
        Slot& s = slots[order[0]];
        s.key = key;
        s.value = std::forward<V>(value);
        return s.value;
    }

    void clear() { count = 0; }

    std::size_t size() const { return count; }

private:
    struct Slot {
        Key key{};
        Value value{};
    };

    void moveToFront(std::size_t k) {
        const std::uint8_t slot = order[k];
        for (; k > 0; --k) order[k] = order[k - 1];
        order[0] = slot;
    }

    std::array<Slot, N> slots{};
    std::array<std::uint8_t, N> order{}; // slot indices, most recent first
    std::size_t count = 0;
};

} // namespace Velm::Util
