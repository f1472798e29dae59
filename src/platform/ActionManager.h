/*
 * Declares the runner that owns the list of started actions. Targets are plain pointers that it
 * does not own, so a node's actions have to be removed before the node dies, while the entries
 * keep the actions themselves alive.
 */
#pragma once
// Runs the actions of every node, once per frame, in the order they were started.
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/Action.h"

namespace Velm::Platform {

class Node;

class ActionManager {
public:
    void addAction(std::shared_ptr<Action> action, Node* target, bool paused);
    void removeAction(const std::shared_ptr<Action>& action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);
    void removeAllActionsFromTarget(Node* target);
    void removeAllActions();
    std::shared_ptr<Action> getActionByTag(int tag, const Node* target) const;
    std::size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    std::size_t getNumberOfRunningActions() const;

    void pauseTarget(const Node* target);
    void resumeTarget(const Node* target);

    void update(float dt);

private:
    // Held by shared pointer so that a copied list sees changes to paused and removed made
    // mid-frame.
    struct Entry {
        std::shared_ptr<Action> action;
        Node* target = nullptr;
        bool paused = false;
        bool removed = false;
    };
    void remove(const std::shared_ptr<Entry>& e);
    void compact();

    std::vector<std::shared_ptr<Entry>> entries_;
    // Holds back compact() while a pass is running.
    bool updating_ = false;
};

} // namespace Velm::Platform
