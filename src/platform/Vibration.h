#pragma once
// Device vibration. Every request is recorded so tests can see it; a host that
// can vibrate installs a handler (the desktop has none, so there it does nothing else).
#include <functional>
#include <mutex>

namespace Velm::Platform {

class Vibration {
public:
    using Handler = std::function<void(float seconds)>;

    // Negative or non-finite durations count as 0.
    static void vibrate(float seconds);
    static int getCount();
    static float getLastDuration();
    static void reset();
    // Returns the previous handler.
    static Handler setHandler(Handler handler);
};

} // namespace Velm::Platform
