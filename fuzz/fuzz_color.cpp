// Venue colour texts: any bytes give four channels in 0..255 and never crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mapview/widgets/ColorUtils.h"
#include "platform/Log.h"

// Feeds arbitrary bytes to getRGBAFromHexString, first with four outputs and then with only green
// requested, and aborts if a channel leaves 0..255.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        Velm::Platform::Log::setEchoToStderr(false);
        return true;
    }();
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Starting at -1 makes an output that was never written fail the range check.
    int r = -1, g = -1, b = -1, a = -1;
    Velm::MapView::ColorUtils::getRGBAFromHexString(text, &r, &g, &b, &a);
    for (int v : {r, g, b, a}) {
        if (v < 0 || v > 255) std::abort();
    }
    Velm::MapView::ColorUtils::getRGBAFromHexString(text, nullptr, &g, nullptr, nullptr);
    return 0;
}
