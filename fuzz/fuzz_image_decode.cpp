// Downloaded tiles and marker images are outside input: decoding must fail
// cleanly on any bytes, and whatever decodes must survive a PNG round trip.
#include <cstdint>
#include <cstdlib>

#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        Velm::Platform::Log::setEchoToStderr(false);
        return true;
    }();
    (void)quiet;
    Velm::Platform::Image image;
    if (!image.initWithImageData(data, size)) {
        if (image.isValid() || !image.getData().empty()) std::abort();
        return 0;
    }
    const auto expected = static_cast<std::size_t>(image.getWidth()) * image.getHeight() * 4;
    if (image.getData().size() != expected) std::abort();
    if (!Velm::Platform::Texture::createWithImage(image)) std::abort();
    const auto png = image.encodePng();
    Velm::Platform::Image again;
    if (!again.initWithImageData(png.data(), png.size()) || again.getData() != image.getData()) std::abort();
    return 0;
}
