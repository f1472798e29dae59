/*
 * Gives each new layer the stage's window size, read once at construction.
 */
#include "platform/Layer.h"

#include "platform/Stage.h"

namespace Velm::Platform {

std::shared_ptr<Layer> Layer::create() { return std::make_shared<Layer>(); }

Layer::Layer() { setContentSize(Stage::getInstance().getWinSize()); }

} // namespace Velm::Platform
