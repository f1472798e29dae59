#pragma once
// Per-frame updates and keyed timers, advanced by Stage::step on the engine thread.
// A target is any object address; nodes pause their entries while off stage.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace Velm::Platform {

class Scheduler {
public:
    using Callback = std::function<void(float)>;
    static constexpr unsigned kRepeatForever = std::numeric_limits<unsigned>::max();

    // Calls `callback` every `interval` seconds (0: every frame) after an initial
    // `delay`, `repeat` + 1 times in all (kRepeatForever: until unscheduled).
    // A timer fires at most once per frame, when a whole interval has passed on
    // its own phase (which keeps the remainder), and receives the real time since
    // it last fired (or since it was scheduled). Re-scheduling an existing key for the
    // same target changes its interval and keeps it running.
    void schedule(Callback callback, const void* target, float interval, unsigned repeat, float delay, bool paused,
                  const std::string& key);
    void schedule(Callback callback, const void* target, float interval, bool paused, const std::string& key) {
        schedule(std::move(callback), target, interval, kRepeatForever, 0.0f, paused, key);
    }
    void unschedule(const std::string& key, const void* target);
    bool isScheduled(const std::string& key, const void* target) const;

    // One per-frame update per target, run before the timers, lower priority first.
    void scheduleUpdate(Callback callback, const void* target, int priority, bool paused);
    void unscheduleUpdate(const void* target);
    bool isUpdateScheduled(const void* target) const;

    void unscheduleAllForTarget(const void* target);
    void unscheduleAll();
    void pauseTarget(const void* target);
    void resumeTarget(const void* target);
    bool isTargetPaused(const void* target) const;

    // Scales every dt passed to callbacks (1 by default).
    void setTimeScale(float scale) { timeScale_ = scale; }
    float getTimeScale() const { return timeScale_; }

    void update(float dt);

private:
    struct Timer {
        Callback callback;
        const void* target = nullptr;
        std::string key;
        float interval = 0.0f;
        float delay = 0.0f;
        unsigned repeat = kRepeatForever;
        unsigned timesFired = 0;
        float elapsed = 0.0f; // phase within the interval (or time into the delay)
        float sinceFired = 0.0f; // handed to the callback
        bool delayDone = false;
        bool paused = false;
        bool removed = false;
    };
    struct Update {
        Callback callback;
        const void* target = nullptr;
        int priority = 0;
        std::uint64_t order = 0;
        bool paused = false;
        bool removed = false;
    };

    std::shared_ptr<Timer> findTimer(const std::string& key, const void* target) const;
    std::shared_ptr<Update> findUpdate(const void* target) const;
    void compact();

    std::vector<std::shared_ptr<Timer>> timers_;
    std::vector<std::shared_ptr<Update>> updates_;
    std::vector<const void*> pausedTargets_;
    std::uint64_t nextOrder_ = 0;
    float timeScale_ = 1.0f;
    bool updating_ = false;
};

} // namespace Velm::Platform
