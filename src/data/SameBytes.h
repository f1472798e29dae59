#pragma once
// Equality of two short byte runs of the same length, such as member names,
// without a library call: a venue's loader compares millions of them.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Velm::Data {

inline bool sameBytes(const char* a, const char* b, std::size_t n) {
    const auto word = [](const char* p) {
        uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    const auto half = [](const char* p) {
        uint32_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            if (word(a + i) != word(b + i)) return false;
        }
        return word(a + n - 8) == word(b + n - 8); // overlaps the last full word
    }
    if (n >= 4) return half(a) == half(b) && half(a + n - 4) == half(b + n - 4);
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

} // namespace Velm::Data
