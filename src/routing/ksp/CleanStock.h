#pragma once
// Arrays as large as a venue whose every entry holds one known value, kept per
// thread: an owner restores the few entries it changed and hands the array
// back, and the next request takes it without a fill. Each element type has
// one such value wherever it is used: 0 for uint32_t, -1 for int32_t and
// +infinity for double.
//
// These arrays count towards the thread's one byte cap (RecycledStock), and
// RecycledStock::releaseAll frees them too: at a million vertices each is
// several megabytes.
#include <cstddef>
#include <vector>

#include "routing/ksp/RecycledBuffers.h"

template <class T>
class CleanStock {
public:
    // v holds `size` entries equal to `value` (the type's one value).
    static void take(std::vector<T>& v, size_t size, T value) {
        if (v.empty()) {
            if (Stock* stock = current(true); stock && !stock->s.empty()) {
                // The smallest that holds size, else the largest: a request
                // takes arrays of several sizes (vertices, arcs), and one that
                // must grow pays a copy and a fill.
                auto& s = stock->s;
                size_t best = 0;
                auto fits = [&](size_t i) { return s[i].capacity() >= size; };
                for (size_t i = 1; i < s.size(); ++i) {
                    const bool better = fits(i) ? !fits(best) || s[i].capacity() < s[best].capacity()
                                                : !fits(best) && s[i].capacity() > s[best].capacity();
                    if (better) best = i;
                }
                RecycledStock::bytes() -= s[best].capacity() * sizeof(T);
                v.swap(s[best]);
                s[best].swap(s.back());
                s.pop_back();
            }
        }
        v.resize(size, value); // entries beyond the old size get the value, those within have it
    }
    // v must hold nothing but the value again.
    static void give(std::vector<T>& v) {
        Stock* stock = current(false);
        if (!stock || stock->s.size() >= kStock || v.capacity() < kWorthKeeping) return;
        const size_t size = v.capacity() * sizeof(T);
        if (RecycledStock::bytes() + size > RecycledStock::kCapBytes) return;
        RecycledStock::bytes() += size;
        stock->s.emplace_back();
        stock->s.back().swap(v);
    }
    // Frees this thread's stock of this element type.
    static void release() {
        Stock* stock = current(false);
        if (!stock) return;
        stock->drop();
    }

private:
    static constexpr size_t kStock = 4;
    static constexpr size_t kWorthKeeping = 16384;
    struct Stock {
        std::vector<std::vector<T>> s;
        Stock() {
            state() = 1;
            RecycledStock::registerRelease(&CleanStock::release);
        }
        ~Stock() {
            drop();
            state() = 2;
        }
        void drop() {
            for (auto& v : s) RecycledStock::bytes() -= v.capacity() * sizeof(T);
            s.clear();
            s.shrink_to_fit();
        }
    };
    // 0 unused, 1 live, 2 gone (owners held by static objects end after it).
    static unsigned char& state() {
        thread_local unsigned char value = 0;
        return value;
    }
    static Stock* current(bool create) {
        if (state() == 2 || (state() == 0 && !create)) return nullptr;
        thread_local Stock stock;
        return &stock;
    }
};
