/*
 * Runs per-frame callbacks and then timers, both kept as shared entries looked up by target
 * (timers also by key). Removal only marks an entry; compact() erases the marked ones, and waits
 * while update() is running so that a callback can unschedule anything, itself included. Pausing
 * is held both on the entries and in a list of targets, so that entries added to a paused target
 * start paused too.
 */
#include "platform/Scheduler.h"

#include <algorithm>
#include <cmath>

namespace Velm::Platform {

std::shared_ptr<Scheduler::Timer> Scheduler::findTimer(const std::string& key, const void* target) const {
    for (const auto& t : timers_) {
        if (!t->removed && t->target == target && t->key == key) {
            return t;
        }
    }
    return nullptr;
}

std::shared_ptr<Scheduler::Update> Scheduler::findUpdate(const void* target) const {
    for (const auto& u : updates_) {
        if (!u->removed && u->target == target) {
            return u;
        }
    }
    return nullptr;
}

void Scheduler::schedule(Callback callback, const void* target, float interval, unsigned repeat, float delay,
                         bool paused, const std::string& key) {
    if (!callback) {
        return;
    }
    interval = std::max(0.0f, interval);
    // An existing timer keeps its phase, firing count, repeat, delay and paused state; the new
    // values passed for the last three are ignored.
    if (auto existing = findTimer(key, target)) {
        existing->interval = interval;
        existing->callback = std::move(callback);
        return;
    }
    auto t = std::make_shared<Timer>();
    t->callback = std::move(callback);
    t->target = target;
    t->key = key;
    t->interval = interval;
    t->repeat = repeat;
    t->delay = std::max(0.0f, delay);
    // With no delay the first firing comes after one full interval; with a delay it comes when the
    // delay ends.
    t->delayDone = t->delay <= 0.0f;
    t->paused = paused || isTargetPaused(target);
    timers_.push_back(std::move(t));
}

void Scheduler::unschedule(const std::string& key, const void* target) {
    if (auto t = findTimer(key, target)) {
        t->removed = true;
    }
    compact();
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    return findTimer(key, target) != nullptr;
}

void Scheduler::scheduleUpdate(Callback callback, const void* target, int priority, bool paused) {
    if (!callback) {
        return;
    }
    if (auto existing = findUpdate(target)) {
        existing->callback = std::move(callback);
        existing->priority = priority;
        return;
    }
    auto u = std::make_shared<Update>();
    u->callback = std::move(callback);
    u->target = target;
    u->priority = priority;
    u->order = nextOrder_++;
    u->paused = paused || isTargetPaused(target);
    updates_.push_back(std::move(u));
    // Stable, so updates of equal priority keep the order they already have.
    std::stable_sort(updates_.begin(), updates_.end(),
                     [](const auto& a, const auto& b) { return a->priority < b->priority; });
}

void Scheduler::unscheduleUpdate(const void* target) {
    if (auto u = findUpdate(target)) {
        u->removed = true;
    }
    compact();
}

bool Scheduler::isUpdateScheduled(const void* target) const { return findUpdate(target) != nullptr; }

void Scheduler::unscheduleAllForTarget(const void* target) {
    for (auto& t : timers_) {
        if (t->target == target) {
            t->removed = true;
        }
    }
    for (auto& u : updates_) {
        if (u->target == target) {
            u->removed = true;
        }
    }
    // Forgetting the pause lets later entries for this address start running.
    pausedTargets_.erase(std::remove(pausedTargets_.begin(), pausedTargets_.end(), target), pausedTargets_.end());
    compact();
}

void Scheduler::unscheduleAll() {
    for (auto& t : timers_) {
        t->removed = true;
    }
    for (auto& u : updates_) {
        u->removed = true;
    }
    pausedTargets_.clear();
    compact();
}

void Scheduler::pauseTarget(const void* target) {
    if (!isTargetPaused(target)) {
        pausedTargets_.push_back(target);
    }
    for (auto& t : timers_) {
        if (t->target == target) {
            t->paused = true;
        }
    }
    for (auto& u : updates_) {
        if (u->target == target) {
            u->paused = true;
        }
    }
}

void Scheduler::resumeTarget(const void* target) {
    // Clears the pause on the target's entries, including those scheduled with paused set to true.
    pausedTargets_.erase(std::remove(pausedTargets_.begin(), pausedTargets_.end(), target), pausedTargets_.end());
    for (auto& t : timers_) {
        if (t->target == target) {
            t->paused = false;
        }
    }
    for (auto& u : updates_) {
        if (u->target == target) {
            u->paused = false;
        }
    }
}

bool Scheduler::isTargetPaused(const void* target) const {
    return std::find(pausedTargets_.begin(), pausedTargets_.end(), target) != pausedTargets_.end();
}

void Scheduler::compact() {
    // Entries removed while a frame runs are dropped once it finishes.
    if (updating_) {
        return;
    }
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const auto& t) { return t->removed; }),
                  timers_.end());
    updates_.erase(std::remove_if(updates_.begin(), updates_.end(), [](const auto& u) { return u->removed; }),
                   updates_.end());
}

void Scheduler::update(float dt) {
    dt *= timeScale_;
    // Only the outermost call clears the flag and compacts; a nested update() from a callback must
    // leave the entries to the outer loop.
    const bool outer = !updating_;
    updating_ = true;
    // Snapshots: callbacks may schedule or unschedule freely; new entries start next frame.
    const auto updates = updates_;
    for (const auto& u : updates) {
        if (!u->removed && !u->paused) {
            u->callback(dt);
        }
    }
    // Copied after the updates have run, so a timer that one of them schedules already counts this
    // frame's dt.
    const auto timers = timers_;
    for (const auto& t : timers) {
        // Neither counter grows while paused, so the time handed to the callback leaves the pause
        // out.
        if (t->removed || t->paused) {
            continue;
        }
        t->elapsed += dt;
        t->sinceFired += dt;
        if (!t->delayDone) {
            if (t->elapsed < t->delay) {
                continue;
            }
            t->delayDone = true;
            // The end of the delay counts as the first firing, and the interval is measured from
            // this frame.
            t->elapsed = 0.0f;
        } else if (t->elapsed < t->interval) {
            continue;
        } else {
            // Keep the phase so that the long-run rate matches the interval.
            t->elapsed = t->interval > 0.0f ? std::fmod(t->elapsed, t->interval) : 0.0f;
        }
        // With interval 0.5 and a single dt of 1.7 the timer fires once, gets 1.7 and keeps a
        // phase of 0.2; the two other whole intervals are not made up.
        const float passed = t->sinceFired;
        t->sinceFired = 0.0f;
        ++t->timesFired;
        auto callback = t->callback; // the callback may unschedule its own timer
        callback(passed);
        // A repeat of 2 removes the timer after its third firing.
        if (t->repeat != kRepeatForever && t->timesFired > t->repeat) {
            t->removed = true;
        }
    }
    if (outer) {
        updating_ = false;
        compact();
    }
}

} // namespace Velm::Platform
