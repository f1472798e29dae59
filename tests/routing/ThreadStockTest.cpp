// The per-thread stocks of large arrays: both kinds together stay under the
// one byte cap, and releaseAll empties both.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "routing/ksp/CleanStock.h"
#include "routing/ksp/RecycledBuffers.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Runs f on a thread of its own, so that it starts and ends with an empty stock.
template <class F>
void onFreshThread(F f) {
    std::thread t(f);
    t.join();
}

TEST(ThreadStockTest, CleanAndRecycledArraysShareOneCapAndOneRelease) {
    onFreshThread([] {
        const size_t cap = RecycledStock::kCapBytes;
        // Each a quarter of the cap: a thread of a request on a huge venue
        // offers more of them than the cap holds, of both kinds.
        const size_t doubles = cap / 4 / sizeof(double);
        const size_t words = cap / 4 / sizeof(uint32_t);
        // Taken as a request takes them (an empty stock hands out new ones), then given back.
        std::vector<std::vector<uint32_t>> recycled(3);
        for (auto& v : recycled) RecycledBuffers<uint32_t>::takeForOverwrite(v, words);
        for (auto& v : recycled) RecycledBuffers<uint32_t>::give(v);
        EXPECT_EQ(RecycledStock::bytes(), 3 * words * sizeof(uint32_t));
        std::vector<std::vector<double>> clean(3);
        std::vector<std::vector<int32_t>> marks(3);
        for (auto& v : clean) CleanStock<double>::take(v, doubles, kInf);
        for (auto& v : marks) CleanStock<int32_t>::take(v, words, -1);
        for (int i = 0; i < 3; ++i) {
            CleanStock<double>::give(clean[i]);
            CleanStock<int32_t>::give(marks[i]);
        }
        EXPECT_LE(RecycledStock::bytes(), cap);
        EXPECT_GE(RecycledStock::bytes(), cap - cap / 4); // full up to what one more would overrun

        // What is kept still comes back clean, and taking it lowers the count.
        const size_t before = RecycledStock::bytes();
        std::vector<double> taken;
        CleanStock<double>::take(taken, doubles, kInf);
        EXPECT_EQ(RecycledStock::bytes(), before - taken.capacity() * sizeof(double));
        for (size_t i = 0; i < taken.size(); i += 4099) ASSERT_EQ(taken[i], kInf);
        CleanStock<double>::give(taken);

        RecycledStock::releaseAll();
        EXPECT_EQ(RecycledStock::bytes(), 0u);
        // Nothing stocked is left to hand out: a take gets a new array.
        std::vector<double> fresh;
        CleanStock<double>::take(fresh, 16, kInf);
        EXPECT_LT(fresh.capacity(), doubles);
        std::vector<uint32_t> reused;
        RecycledBuffers<uint32_t>::take(reused, 16);
        EXPECT_LT(reused.capacity(), words);
    });
}

} // namespace
