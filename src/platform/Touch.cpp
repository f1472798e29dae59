/*
 * Converts the stored view points to world coordinates on each call, so results follow the Stage's
 * conversion at that moment.
 */
#include "platform/Touch.h"

#include "platform/Stage.h"

namespace Velm::Platform {

Vec2 Touch::getLocation() const { return Stage::getInstance().convertViewToWorld(current_); }
Vec2 Touch::getPreviousLocation() const { return Stage::getInstance().convertViewToWorld(previous_); }
Vec2 Touch::getStartLocation() const { return Stage::getInstance().convertViewToWorld(start_); }

} // namespace Velm::Platform
