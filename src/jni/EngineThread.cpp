/*
 * Runs a task at once when already on the engine thread and queues it otherwise, logging any
 * exception instead of letting it escape into the queue.
 */
#include "jni/EngineThread.h"

namespace Velm::Jni {

void runOnEngineThread(const char* where, std::function<void()> task) {
    // Only the pointer where is captured, so its text must outlive a queued task, as a string
    // literal does.
    auto guardedTask = [where, task = std::move(task)] {
        try {
            task();
        } catch (const std::exception& e) {
            Platform::Log::write(Platform::LogPriority::Error, "JniBridge", "%s: %s", where, e.what());
        } catch (...) {
            Platform::Log::write(Platform::LogPriority::Error, "JniBridge", "%s: unknown exception", where);
        }
    };
    Platform::TaskQueue& queue = Platform::TaskQueue::engine();
    if (queue.isEngineThread()) {
        guardedTask();
    } else {
        queue.post(std::move(guardedTask));
    }
}

} // namespace Velm::Jni
