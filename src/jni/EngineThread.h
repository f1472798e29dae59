#pragma once
// Map exports act on the scene graph, which only the engine thread (the one
// that steps frames) may touch. Called there they run at once; called from a
// host thread they are posted to the engine's task queue and run, in order,
// before the next frame. A question posted that way waits for its answer for a
// bounded time, and answers the neutral value when no frame comes (a paused
// or not yet started view).
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/Log.h"
#include "platform/TaskQueue.h"

namespace Velm::Jni {

inline constexpr std::chrono::milliseconds kEngineAnswerTimeout{2000};

// Runs task on the engine thread; C++ exceptions are logged there.
void runOnEngineThread(const char* where, std::function<void()> task);

template <typename R>
R askEngineThread(const char* where, R neutral, std::function<R()> question,
                  std::chrono::milliseconds timeout = kEngineAnswerTimeout) {
    Platform::TaskQueue& queue = Platform::TaskQueue::engine();
    if (queue.isEngineThread()) return question();
    struct Answer {
        std::mutex mutex;
        std::condition_variable ready;
        bool done = false;
        R value;
    };
    auto answer = std::make_shared<Answer>();
    answer->value = neutral;
    queue.post([answer, question = std::move(question), where] {
        R value = answer->value;
        try {
            value = question();
        } catch (const std::exception& e) {
            Platform::Log::write(Platform::LogPriority::Error, "JniBridge", "%s: %s", where, e.what());
        }
        std::lock_guard<std::mutex> lock(answer->mutex);
        answer->value = value;
        answer->done = true;
        answer->ready.notify_all();
    });
    std::unique_lock<std::mutex> lock(answer->mutex);
    if (!answer->ready.wait_for(lock, timeout, [&] { return answer->done; })) {
        Platform::Log::write(Platform::LogPriority::Warn, "JniBridge", "%s: no frame ran; neutral answer", where);
        return neutral;
    }
    return answer->value;
}

} // namespace Velm::Jni
