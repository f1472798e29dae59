#pragma once
// What desktop tools and tests put behind the AR overlay where a phone shows
// its camera picture: a neutral grey gradient covering the window. The scene
// itself draws no background.
#include <memory>

#include "platform/Sprite.h"

namespace Velm::AR {

// Covers the window at its current size; light at the top, darker below.
std::shared_ptr<Platform::Sprite> createCameraStandIn();

} // namespace Velm::AR
