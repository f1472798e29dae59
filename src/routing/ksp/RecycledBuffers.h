#pragma once
// Large per-request arrays go back to a per-thread stock when their owner is
// destroyed and are handed to the next request on the same thread, so that
// repeated route requests reuse mapped pages instead of faulting in new ones.
//
// A thread's stock, all element types together and the clean arrays of
// CleanStock with them, holds at most kCapBytes: on a large venue the arrays
// beyond it are freed when their request ends rather than kept for the
// thread's lifetime.
#include <cstddef>
#include <vector>

namespace RecycledStock {
// Bytes stocked on this thread, over every element type and both kinds of stock.
inline size_t& bytes() {
    thread_local size_t value = 0;
    return value;
}
constexpr size_t kCapBytes = size_t(48) << 20;
// Frees what this thread has stocked (every element type, both kinds).
void releaseAll();
void registerRelease(void (*release)());
} // namespace RecycledStock

template <class T>
class RecycledBuffers {
public:
    // Replaces v by a stocked vector (cleared), preferring the smallest one that holds `needed`.
    static void take(std::vector<T>& v, size_t needed) {
        if (takeStocked(v, needed)) v.clear();
    }
    // Makes v hold `size` elements whose values are unspecified (what an
    // earlier owner left): for arrays the caller overwrites entirely, so that
    // reuse costs no fill pass. Only elements beyond the stocked size are
    // value-initialised.
    static void takeForOverwrite(std::vector<T>& v, size_t size) {
        takeStocked(v, size);
        v.resize(size);
    }
    // Keeps v's storage for a later take; small vectors are not worth keeping.
    static void give(std::vector<T>& v) {
        if (v.capacity() < kWorthKeeping) return;
        // Owners may die after this thread's stock (static objects at exit):
        // then the storage is simply freed.
        Stock* stock = current(false);
        if (!stock) return;
        auto& s = stock->s;
        const size_t size = v.capacity() * sizeof(T);
        if (s.size() >= kStock || RecycledStock::bytes() + size > RecycledStock::kCapBytes) return;
        RecycledStock::bytes() += size;
        s.emplace_back();
        s.back().swap(v);
    }
    // Frees this thread's stock of this element type.
    static void release() {
        Stock* stock = current(false);
        if (!stock) return;
        for (auto& v : stock->s) RecycledStock::bytes() -= v.capacity() * sizeof(T);
        stock->s.clear();
        stock->s.shrink_to_fit();
    }

private:
    // Swaps a stocked vector into v when v cannot hold `needed`; true when it did.
    static bool takeStocked(std::vector<T>& v, size_t needed) {
        Stock* stock = current(true);
        if (!stock || stock->s.empty() || v.capacity() >= needed) return false;
        auto& s = stock->s;
        size_t best = 0;
        for (size_t i = 1; i < s.size(); ++i) {
            bool fits = s[i].capacity() >= needed, bestFits = s[best].capacity() >= needed;
            if ((fits && (!bestFits || s[i].capacity() < s[best].capacity())) ||
                (!fits && !bestFits && s[i].capacity() > s[best].capacity()))
                best = i;
        }
        RecycledStock::bytes() -= s[best].capacity() * sizeof(T);
        v.swap(s[best]);
        s[best].swap(s.back());
        s.pop_back();
        return true;
    }
    static constexpr size_t kWorthKeeping = 16384;
    static constexpr size_t kStock = 16;
    struct Stock {
        std::vector<std::vector<T>> s;
        Stock() {
            state() = kLive;
            RecycledStock::registerRelease(&RecycledBuffers::release);
        }
        ~Stock() {
            for (auto& v : s) RecycledStock::bytes() -= v.capacity() * sizeof(T);
            state() = kGone;
        }
    };
    enum : unsigned char { kUnused, kLive, kGone };
    // Trivially destructible, so it can still be read while the thread (or the process) ends.
    static unsigned char& state() {
        thread_local unsigned char value = kUnused;
        return value;
    }
    static Stock* current(bool create) {
        if (state() == kGone || (state() == kUnused && !create)) return nullptr;
        thread_local Stock stock;
        return &stock;
    }
};
