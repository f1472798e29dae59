// Map exports hop from host threads to the engine thread: posted calls keep
// their order, questions get their answer from the engine thread, and a
// question nobody drains answers the neutral value instead of hanging.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "jni/EngineThread.h"
#include "platform/TaskQueue.h"
#include "support/LogCapture.h"

namespace Velm::Testing {
namespace {

using Platform::TaskQueue;

// Makes the test's own thread the engine thread, so nothing posted from other threads runs until
// the test drains the queue. The queue is shared by the whole process; TearDown empties it so that
// no leftover task reaches the next test.
class EngineThreadTest : public ::testing::Test {
protected:
    void SetUp() override { TaskQueue::engine().setEngineThread(std::this_thread::get_id()); }
    void TearDown() override { TaskQueue::engine().clear(); }
};

TEST_F(EngineThreadTest, HostThreadsCallsRunOnTheEngineThreadInTheirOrder) {
    constexpr int kHosts = 4;
    constexpr int kCalls = 50;
    const std::thread::id engineId = std::this_thread::get_id();
    std::mutex seenMutex;
    // Sized up front and never resized, so each host thread can write its own answer slot below
    // without a lock.
    std::vector<std::vector<int>> seen(kHosts);
    std::atomic<int> wrongThread{0};
    std::atomic<int> finished{0};
    std::vector<int> answers(kHosts, -1);
    std::vector<std::thread> hosts;
    for (int h = 0; h < kHosts; ++h) {
        hosts.emplace_back([&, h] {
            for (int i = 0; i < kCalls; ++i) {
                Jni::runOnEngineThread("test", [&, h, i] {
                    if (std::this_thread::get_id() != engineId) ++wrongThread;
                    std::lock_guard<std::mutex> lock(seenMutex);
                    seen[h].push_back(i);
                });
            }
            // Answered after every call this thread posted before it.
            answers[h] = Jni::askEngineThread<int>("test", -1, [&, h] {
                std::lock_guard<std::mutex> lock(seenMutex);
                return static_cast<int>(seen[h].size());
            });
            // Counted after the answer has arrived, so a full count means that no host still waits
            // for this thread.
            ++finished;
        });
    }
    // Draining must come before the joins, since the hosts wait for answers that only this thread
    // gives. The 20 ms limit lets the loop look at the count again even when no further task
    // arrives.
    while (finished < kHosts) {
        TaskQueue::engine().drainUntil([&] { return finished.load() == kHosts; }, std::chrono::milliseconds(20));
    }
    for (std::thread& t : hosts) t.join();
    EXPECT_EQ(wrongThread, 0);
    for (int h = 0; h < kHosts; ++h) {
        // The answer is the number of calls seen when the question ran: 50 shows that it did not
        // overtake the posts before it.
        EXPECT_EQ(answers[h], kCalls) << h;
        ASSERT_EQ(seen[h].size(), static_cast<size_t>(kCalls));
        for (int i = 0; i < kCalls; ++i) EXPECT_EQ(seen[h][i], i);
    }
}

TEST_F(EngineThreadTest, OnTheEngineThreadEverythingRunsAtOnce) {
    int ran = 0;
    Jni::runOnEngineThread("test", [&] { ++ran; });
    // No drain has happened yet, so the call must have run directly and not through the queue.
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(Jni::askEngineThread<int>("test", 0, [] { return 5; }), 5);
    EXPECT_EQ(TaskQueue::engine().pendingCount(), 0u);
}

TEST_F(EngineThreadTest, AQuestionNoFrameAnswersIsNeutral) {
    LogCapture log;
    int answer = 0;
    std::thread host([&] {
        answer = Jni::askEngineThread<int>(
            "nativeGetCurrentFloorId", -7, [] { return 3; }, std::chrono::milliseconds(50));
    });
    // The test thread joins without draining, so the question runs into its 50 ms limit and gives
    // -7, not the 3 its function would return.
    host.join();
    EXPECT_EQ(answer, -7);
    EXPECT_TRUE(log.contains("nativeGetCurrentFloorId: no frame ran; neutral answer"));
    // The late frame still runs the question harmlessly.
    EXPECT_EQ(TaskQueue::engine().drain(), 1u);
}

} // namespace
} // namespace Velm::Testing
