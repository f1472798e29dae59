/*
 * Keeps one list of running actions and steps it each frame, while letting actions start or remove
 * others from inside their own callbacks. Removal therefore has two halves: remove() marks the
 * entry and stops the action at once, and compact() erases marked entries when no update() is
 * running. Loops that call stop() or step() walk a copy of the list or of its matches, and lookups
 * skip marked entries.
 */
#include "platform/ActionManager.h"

#include <algorithm>

#include "platform/Node.h"

namespace Velm::Platform {

void ActionManager::addAction(std::shared_ptr<Action> action, Node* target, bool paused) {
    if (!action || !target) {
        return;
    }
    // An action object holds a single target, so one that is already running is ignored even when
    // this call names another node.
    for (const auto& e : entries_) {
        if (!e->removed && e->action == action) {
            return; // already running
        }
    }
    auto e = std::make_shared<Entry>();
    e->action = std::move(action);
    e->target = target;
    e->paused = paused;
    e->action->startWithTarget(target);
    entries_.push_back(std::move(e));
}

void ActionManager::remove(const std::shared_ptr<Entry>& e) {
    if (e->removed) {
        return;
    }
    // Marked before stop(), so a nested removal started from stop() finds the entry already
    // removed and does not stop the action twice.
    e->removed = true;
    e->action->stop();
}

void ActionManager::compact() {
    // Inside update() marked entries stay listed until the outermost call ends and compacts.
    if (updating_) {
        return;
    }
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->removed; }),
                   entries_.end());
}

void ActionManager::removeAction(const std::shared_ptr<Action>& action) {
    const auto snapshot = entries_;
    for (const auto& e : snapshot) {
        if (!e->removed && e->action == action) {
            remove(e);
        }
    }
    compact();
}

// Stops only the first match, the one started earliest, because entries_ keeps the starting order.
void ActionManager::removeActionByTag(int tag, Node* target) {
    const auto snapshot = entries_;
    for (const auto& e : snapshot) {
        if (!e->removed && e->target == target && e->action->getTag() == tag) {
            remove(e);
            break;
        }
    }
    compact();
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    const auto snapshot = entries_;
    for (const auto& e : snapshot) {
        if (!e->removed && e->target == target && e->action->getTag() == tag) {
            remove(e);
        }
    }
    compact();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    // Runs for every node that is destroyed: collect the few matches rather than copying all.
    std::vector<std::shared_ptr<Entry>> matches;
    for (const auto& e : entries_) {
        if (!e->removed && e->target == target) {
            matches.push_back(e);
        }
    }
    if (matches.empty()) {
        return;
    }
    for (const auto& e : matches) {
        remove(e); // stop() may run user code that changes entries_
    }
    compact();
}

void ActionManager::removeAllActions() {
    const auto snapshot = entries_;
    for (const auto& e : snapshot) {
        remove(e);
    }
    compact();
}

std::shared_ptr<Action> ActionManager::getActionByTag(int tag, const Node* target) const {
    for (const auto& e : entries_) {
        if (!e->removed && e->target == target && e->action->getTag() == tag) {
            return e->action;
        }
    }
    return nullptr;
}

std::size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(),
                                                  [&](const auto& e) { return !e->removed && e->target == target; }));
}

std::size_t ActionManager::getNumberOfRunningActions() const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->removed; }));
}

void ActionManager::pauseTarget(const Node* target) {
    for (auto& e : entries_) {
        if (e->target == target) {
            e->paused = true;
        }
    }
}

void ActionManager::resumeTarget(const Node* target) {
    for (auto& e : entries_) {
        if (e->target == target) {
            e->paused = false;
        }
    }
}

void ActionManager::update(float dt) {
    // A nested call leaves the flag set, so the list is not compacted while the outer pass is
    // still going.
    const bool outer = !updating_;
    updating_ = true;
    // Actions added during this pass are not in the copy and get their first step on the next
    // update(). Removals and pauses made by an earlier action still take effect, because the copy
    // shares the entries.
    const auto snapshot = entries_;
    for (const auto& e : snapshot) {
        if (e->removed || e->paused) {
            continue;
        }
        // Keep the target alive for this step: a completion function may remove it from its parent.
        std::shared_ptr<Node> keep = e->target->weak_from_this().lock();
        auto action = e->action;
        action->step(dt);
        if (!e->removed && action->isDone()) {
            remove(e);
        }
    }
    if (outer) {
        updating_ = false;
        compact();
    }
}

} // namespace Velm::Platform
