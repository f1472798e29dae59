/*
 * Builds a scene around a camera of its own and lists the cameras that draw it, walking the tree
 * afresh on each call. The returned pointers are borrowed from the tree.
 */
#include "platform/Scene.h"

#include <algorithm>

#include "platform/Stage.h"

namespace Velm::Platform {

std::shared_ptr<Scene> Scene::create() { return std::make_shared<Scene>(); }

Scene::Scene() {
    setContentSize(Stage::getInstance().getWinSize());
    defaultCamera_ = Camera::createDefault();
    addChild(defaultCamera_);
}

namespace {
void collectCameras(Node* node, std::vector<Camera*>& out) {
    if (auto* c = dynamic_cast<Camera*>(node)) {
        out.push_back(c);
    }
    for (const auto& child : node->getChildren()) {
        collectCameras(child.get(), out);
    }
}
} // namespace

std::vector<Camera*> Scene::getCameras() {
    std::vector<Camera*> cameras;
    collectCameras(this, cameras);
    // Removing every child of a scene must not leave it without its 2D view.
    if (defaultCamera_ && std::find(cameras.begin(), cameras.end(), defaultCamera_.get()) == cameras.end()) {
        cameras.push_back(defaultCamera_.get());
    }
    // A stable sort keeps cameras of equal depth in the order they were collected: parents before
    // children, and a detached default camera after the rest.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->getDepth() < b->getDepth(); });
    return cameras;
}

} // namespace Velm::Platform
