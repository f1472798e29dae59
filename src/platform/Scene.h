#pragma once
// The root of a drawn tree. Starts with a default camera covering the window;
// other cameras anywhere in the tree draw the nodes whose mask has their flag.
#include <memory>
#include <vector>

#include "platform/Camera.h"
#include "platform/Node.h"

namespace Velm::Platform {

class Scene : public Node {
public:
    static std::shared_ptr<Scene> create();
    Scene();

    const std::shared_ptr<Camera>& getDefaultCamera() const { return defaultCamera_; }
    // Every camera in the tree, in drawing order (ascending depth, then tree order).
    std::vector<Camera*> getCameras();

private:
    std::shared_ptr<Camera> defaultCamera_;
};

} // namespace Velm::Platform
