#pragma once
// Closures posted from any thread and run on the engine thread. Worker threads
// (texture decoding, HTTP) hand their completions over through a queue so that
// scene code never runs concurrently with a frame. Stage::step drains
// TaskQueue::engine() once per frame; a host without a Stage drains it itself.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Velm::Platform {

class TaskQueue {
public:
    using Task = std::function<void()>;

    // The engine thread starts as the constructing thread; drain() claims the calling thread.
    TaskQueue();
    ~TaskQueue();
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    // The process-wide queue of the engine thread.
    static TaskQueue& engine();

    // Thread-safe. An empty task is ignored.
    void post(Task task);

    // Runs the tasks that were pending when the call began, in posting order;
    // tasks posted meanwhile wait for the next drain, so a task that re-posts
    // itself cannot starve the frame. An exception thrown by a task is logged
    // and the remaining tasks still run. Returns the number of tasks run.
    std::size_t drain();
    std::size_t runPending() { return drain(); }

    // Blocks until a task is pending or the timeout passes; true when one is.
    bool waitForPending(std::chrono::milliseconds timeout);
    // Drains, repeatedly waiting, until `done` holds or the timeout passes; true when done.
    bool drainUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

    std::size_t pendingCount() const;
    // Drops every pending task without running it.
    void clear();

    void setEngineThread(std::thread::id id);
    std::thread::id getEngineThread() const;
    bool isEngineThread() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Task> tasks_;
    std::thread::id engineThread_;
};

} // namespace Velm::Platform
