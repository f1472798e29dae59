#pragma once
// A window-sized grouping node.
#include <memory>

#include "platform/Node.h"

namespace Velm::Platform {

class Layer : public Node {
public:
    static std::shared_ptr<Layer> create();
    Layer();
};

} // namespace Velm::Platform
