/*
 * Collects closures from other threads and runs them in batches on whichever thread calls drain().
 * One mutex guards the task list and the engine thread id, and it is released before a task runs.
 * Waiters sleep on a condition variable that post() signals.
 */
#include "platform/TaskQueue.h"

#include <exception>

#include "platform/Log.h"

namespace Velm::Platform {

TaskQueue::TaskQueue() : engineThread_(std::this_thread::get_id()) {}

TaskQueue::~TaskQueue() = default;

TaskQueue& TaskQueue::engine() {
    // Made on first use, so the engine thread is at first whichever thread gets here first, until
    // drain() or setEngineThread() changes it.
    static TaskQueue queue;
    return queue;
}

void TaskQueue::post(Task task) {
    if (!task) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    posted_.notify_all();
}

std::size_t TaskQueue::drain() {
    std::deque<Task> batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        engineThread_ = std::this_thread::get_id();
        // Taking the whole list in one swap lets tasks call post() or clear() without deadlocking
        // on the mutex.
        batch.swap(tasks_);
    }
    std::size_t ran = 0;
    for (auto& task : batch) {
        try {
            task();
        } catch (const std::exception& e) {
            Log::write(LogPriority::Error, "TaskQueue", "task threw: %s", e.what());
        } catch (...) {
            Log::write(LogPriority::Error, "TaskQueue", "task threw a non-standard exception");
        }
        // Counts tasks that threw as well.
        ++ran;
    }
    return ran;
}

bool TaskQueue::waitForPending(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate covers a task posted before the wait began and wake-ups without a task.
    return posted_.wait_for(lock, timeout, [this] { return !tasks_.empty(); });
}

bool TaskQueue::drainUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        drain();
        if (done()) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        // The cast rounds down, so 0.4 ms left would become a wait of 0 and the loop would spin;
        // the extra millisecond prevents that.
        waitForPending(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) +
                       std::chrono::milliseconds(1));
    }
}

std::size_t TaskQueue::pendingCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tasks_.size();
}

void TaskQueue::clear() {
    // Declared outside the locked block so that it outlives the lock.
    std::deque<Task> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        dropped.swap(tasks_);
    }
    // Destroyed outside the lock: a captured object's destructor may post again.
}

void TaskQueue::setEngineThread(std::thread::id id) {
    std::lock_guard<std::mutex> lock(mutex_);
    engineThread_ = id;
}

std::thread::id TaskQueue::getEngineThread() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return engineThread_;
}

bool TaskQueue::isEngineThread() const { return getEngineThread() == std::this_thread::get_id(); }

} // namespace Velm::Platform
