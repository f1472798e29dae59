/*
 * Checks the queue across threads: several may post at once, while the tasks run on the one that
 * drains. Which thread counts as the engine thread is not fixed. It starts as the creating thread,
 * moves to whichever thread drains and can also be set by hand.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/TaskQueue.h"

using namespace std::chrono_literals;
using Velm::Platform::TaskQueue;

TEST(TaskQueueThreadsTest, TasksFromManyThreadsRunOnTheDrainingThreadInPerThreadOrder) {
    TaskQueue queue;
    constexpr int kThreads = 4, kPerThread = 200;
    std::vector<std::vector<int>> seen(kThreads);
    std::atomic<int> offEngine{0};
    // A plain int will do, since it changes only inside tasks and those run on this thread.
    int total = 0;
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        producers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                queue.post([&, t, i] {
                    if (!queue.isEngineThread()) offEngine.fetch_add(1);
                    seen[t].push_back(i);
                    ++total;
                });
        });
    }
    EXPECT_TRUE(queue.drainUntil([&] { return total == kThreads * kPerThread; }, 5s));
    for (auto& p : producers) p.join();
    queue.drain();
    EXPECT_EQ(total, kThreads * kPerThread);
    EXPECT_EQ(offEngine.load(), 0);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(kPerThread));
        // Only the order within one producer is checked; how the producers interleave may differ
        // from run to run.
        for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(seen[t][i], i);
    }
}

TEST(TaskQueueThreadsTest, TheEngineThreadIsWhoeverDrains) {
    TaskQueue queue;
    EXPECT_TRUE(queue.isEngineThread()); // the creating thread until someone drains
    bool workerIsEngine = false;
    std::thread engine([&] {
        queue.drain();
        workerIsEngine = queue.isEngineThread();
    });
    engine.join();
    EXPECT_TRUE(workerIsEngine);
    EXPECT_FALSE(queue.isEngineThread());
    queue.setEngineThread(std::this_thread::get_id());
    EXPECT_TRUE(queue.isEngineThread());

    std::thread late([&] {
        std::this_thread::sleep_for(20ms);
        queue.post([] {});
    });
    EXPECT_TRUE(queue.waitForPending(2s));
    late.join();
    // With nothing posted, the wait gives up after its time and returns false.
    EXPECT_FALSE(TaskQueue().waitForPending(1ms));
}
