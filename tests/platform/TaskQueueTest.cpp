/*
 * Checks a task queue on a single thread. Tasks are lambdas that write to locals of the test, so
 * after a drain the locals and the returned counts show what ran. A drain takes the batch that was
 * waiting when it began, and a task posted from inside a task stays pending for the next run.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/TaskQueue.h"
#include "support/LogCapture.h"

using Velm::Platform::TaskQueue;
using Velm::Testing::LogCapture;

TEST(TaskQueueTest, DrainRunsInPostingOrderAndDefersTasksPostedMeanwhile) {
    TaskQueue queue;
    std::vector<std::string> ran;
    queue.post([&] { ran.push_back("a"); });
    queue.post([&] {
        ran.push_back("b");
        queue.post([&] { ran.push_back("posted by b"); });
    });
    queue.post([&] { ran.push_back("c"); });
    queue.post({}); // ignored
    EXPECT_EQ(queue.pendingCount(), 3u);

    EXPECT_EQ(queue.drain(), 3u);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(queue.pendingCount(), 1u);
    EXPECT_EQ(queue.runPending(), 1u);
    EXPECT_EQ(ran.back(), "posted by b");
    EXPECT_EQ(queue.drain(), 0u);
}

TEST(TaskQueueTest, AThrowingTaskIsLoggedAndTheRestStillRun) {
    TaskQueue queue;
    LogCapture log;
    int after = 0;
    queue.post([] { throw std::runtime_error("bad tile"); });
    queue.post([] { throw 7; });
    queue.post([&] { ++after; });
    // The count includes the two tasks that threw: it tells how many tasks ran, not how many
    // succeeded.
    EXPECT_EQ(queue.drain(), 3u);
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(log.contains("task threw: bad tile"));
    EXPECT_TRUE(log.contains("task threw a non-standard exception"));
}

TEST(TaskQueueTest, ClearDropsPendingTasks) {
    TaskQueue queue;
    int ran = 0;
    queue.post([&] { ++ran; });
    queue.clear();
    EXPECT_EQ(queue.drain(), 0u);
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(queue.isEngineThread());
}
