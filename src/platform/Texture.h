#pragma once
// An image ready to draw: premultiplied ARGB32 in native byte order (Cairo's
// CAIRO_FORMAT_ARGB32), rows top to bottom, stride = width * 4. Immutable once
// made, so it may be built on a worker thread and drawn on the engine thread.
#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Image.h"

namespace Velm::Platform {

class Texture {
public:
    // Null when the image is empty.
    static std::shared_ptr<Texture> createWithImage(const Image& image, const std::string& key = {});
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    int getStride() const { return width_ * 4; }
    // The cache key (the resolved file path) or empty for a texture made from memory.
    const std::string& getKey() const { return key_; }
    const std::uint32_t* getPixels() const { return pixels_.data(); }
    bool hasPremultipliedAlpha() const { return true; }

    // A Cairo surface over the pixels, owned by the texture; use it as a source only.
    cairo_surface_t* getSurface() const { return surface_; }

    // Back to straight RGBA (for tests and PNG output).
    Image toImage() const;

private:
    Texture() = default;
    int width_ = 0;
    int height_ = 0;
    std::string key_;
    std::vector<std::uint32_t> pixels_;
    cairo_surface_t* surface_ = nullptr;
};

} // namespace Velm::Platform
