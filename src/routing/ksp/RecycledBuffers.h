#pragma once
// Large per-request arrays go back to a per-thread stock when their owner is
// destroyed and are handed to the next request on the same thread, so that
// repeated route requests reuse mapped pages instead of faulting in new ones.
#include <cstddef>
#include <vector>

template <class T>
class RecycledBuffers {
public:
    // Replaces v by a stocked vector (cleared), preferring the smallest one that holds `needed`.
    static void take(std::vector<T>& v, size_t needed) {
        auto& s = stock();
        if (s.empty() || v.capacity() >= needed)
            return;
        size_t best = 0;
        for (size_t i = 1; i < s.size(); ++i) {
            bool fits = s[i].capacity() >= needed, bestFits = s[best].capacity() >= needed;
            if ((fits && (!bestFits || s[i].capacity() < s[best].capacity())) ||
                (!fits && !bestFits && s[i].capacity() > s[best].capacity()))
                best = i;
        }
        v.swap(s[best]);
        s[best].swap(s.back());
        s.pop_back();
        v.clear();
    }
    // Keeps v's storage for a later take; small vectors are not worth keeping.
    static void give(std::vector<T>& v) {
        if (v.capacity() < kWorthKeeping)
            return;
        auto& s = stock();
        if (s.size() >= kStock)
            return;
        s.emplace_back();
        s.back().swap(v);
    }

private:
    static constexpr size_t kWorthKeeping = 16384;
    static constexpr size_t kStock = 16;
    static std::vector<std::vector<T>>& stock() {
        thread_local std::vector<std::vector<T>> s;
        return s;
    }
};
