#pragma once
// Screen figures the host passes in before the view starts; the application
// shell reads them once when it sets up the view. Written on the host's thread
// before start-up, hence plain atomics and no lock.
#include <atomic>

namespace Velm::App {

// Screen density; becomes the content scale factor.
extern std::atomic<float> androidDensity;
// Design size in points.
extern std::atomic<float> androidScreenWidth;
extern std::atomic<float> androidScreenHeight;

} // namespace Velm::App
