/*
 * Defines the shared screen figures with their values before the host writes.
 */
#include "app/ScreenInfo.h"

namespace Velm::App {

std::atomic<float> androidDensity{2.0f};
std::atomic<float> androidScreenWidth{0.0f};
std::atomic<float> androidScreenHeight{0.0f};

} // namespace Velm::App
