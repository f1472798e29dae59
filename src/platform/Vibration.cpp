/*
 * Keeps one mutex-guarded record of vibration requests for the whole process and passes each
 * request on to the installed handler, if there is one.
 */
#include "platform/Vibration.h"

#include <cmath>

namespace Velm::Platform {
namespace {
struct State {
    std::mutex mutex;
    int count = 0;
    float last = 0.0f;
    Vibration::Handler handler;
};
State& state() {
    static State s;
    return s;
}
} // namespace

void Vibration::vibrate(float seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0f) seconds = 0.0f;
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        ++state().count;
        state().last = seconds;
        handler = state().handler;
    }
    // The handler is a copy called after the lock is released, so it may call back into Vibration
    // without deadlocking on the non-recursive mutex.
    if (handler) handler(seconds);
}

int Vibration::getCount() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().count;
}

float Vibration::getLastDuration() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().last;
}

// The installed handler stays in place.
void Vibration::reset() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().count = 0;
    state().last = 0.0f;
}

Vibration::Handler Vibration::setHandler(Handler handler) {
    std::lock_guard<std::mutex> lock(state().mutex);
    Handler old = std::move(state().handler);
    state().handler = std::move(handler);
    return old;
}

} // namespace Velm::Platform
