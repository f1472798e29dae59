#include "util/MapScaleSeam.h"

#include <atomic>

namespace Velm::Util {
namespace {
// Read on every distance: a plain atomic pointer, no lock.
std::atomic<MapScaleReader> reader{nullptr};
} // namespace

double venueMapScale() {
    const MapScaleReader r = reader.load(std::memory_order_acquire);
    return r ? r() : 0.0;
}

void setMapScaleReader(MapScaleReader r) { reader.store(r, std::memory_order_release); }

} // namespace Velm::Util
