/*
 * Turns a decoded RGBA image into premultiplied pixels and wraps them in a Cairo surface. The
 * surface only points into pixels_, so the buffer must not be resized or freed while the surface
 * exists.
 */
#include "platform/Texture.h"

namespace Velm::Platform {

std::shared_ptr<Texture> Texture::createWithImage(const Image& image, const std::string& key) {
    if (!image.isValid()) return nullptr;
    std::shared_ptr<Texture> t(new Texture());
    t->width_ = image.getWidth();
    t->height_ = image.getHeight();
    t->key_ = key;
    const std::size_t count = static_cast<std::size_t>(t->width_) * t->height_;
    t->pixels_.resize(count);
    const std::uint8_t* in = image.getData().data();
    for (std::size_t i = 0; i < count; ++i, in += 4) {
        const std::uint32_t a = in[3];
        std::uint32_t r = in[0], g = in[1], b = in[2];
        // Opaque pixels need no scaling. Otherwise adding 127 rounds to the nearest: 200 at alpha
        // 200 gives 40127 / 255 = 157, where plain division would give 156.
        if (a != 255) {
            // Rounded multiply by a/255.
            r = (r * a + 127) / 255;
            g = (g * a + 127) / 255;
            b = (b * a + 127) / 255;
        }
        t->pixels_[i] = (a << 24) | (r << 16) | (g << 8) | b;
    }
    t->surface_ = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(t->pixels_.data()),
                                                      CAIRO_FORMAT_ARGB32, t->width_, t->height_, t->getStride());
    // Cairo reports failure through an error surface, not null. The texture is still returned
    // then, with getSurface() null.
    if (cairo_surface_status(t->surface_) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(t->surface_);
        t->surface_ = nullptr;
    }
    return t;
}

Texture::~Texture() {
    // Runs before pixels_ is destroyed, so the surface never outlasts its memory.
    if (surface_) cairo_surface_destroy(surface_);
}

Image Texture::toImage() const {
    Image image;
    image.initWithPremultipliedARGB32(reinterpret_cast<const std::uint8_t*>(pixels_.data()), width_, height_,
                                      getStride());
    return image;
}

} // namespace Velm::Platform
