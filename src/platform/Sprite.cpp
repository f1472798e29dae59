/*
 * Draws a texture as a tinted, flipped, optionally nine-patch image. draw() first asks
 * tintedSurface() for pixels in the node's colour, then stretches nine pieces or goes to
 * drawCached(), which hands images without rotation to drawOnWholePixels(); when these decline by
 * returning false, draw() paints the image directly. Two Cairo surfaces are kept between frames,
 * one tinted and one resampled, and both are dropped when the texture changes. The resampled one
 * is shared by the rotated and unrotated paths, each with its own key layout.
 */
#include "platform/Sprite.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/RenderContext.h"
#include "platform/Stage.h"
#include "platform/TextureCache.h"

namespace Velm::Platform {

Sprite::Sprite() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

Sprite::~Sprite() {
    dropTint();
    dropTransformed();
}

std::shared_ptr<Sprite> Sprite::create() { return std::make_shared<Sprite>(); }

std::shared_ptr<Sprite> Sprite::create(const std::string& filename) {
    auto sprite = std::make_shared<Sprite>();
    sprite->setTexture(filename);
    return sprite;
}

std::shared_ptr<Sprite> Sprite::createWithTexture(const std::shared_ptr<Texture>& texture) {
    auto sprite = std::make_shared<Sprite>();
    sprite->setTexture(texture);
    return sprite;
}

std::shared_ptr<Sprite> Sprite::createNinePatch(const std::string& filename, const Rect& capInsets) {
    auto sprite = create(filename);
    sprite->setCapInsets(capInsets);
    return sprite;
}

void Sprite::setTexture(const std::string& filename) {
    auto texture = Stage::getInstance().getTextureCache().addImage(filename);
    if (!texture) {
        Log::write(LogPriority::Warn, "Sprite", "image \"%s\" unavailable; the sprite stays empty", filename.c_str());
    }
    setTexture(texture);
}

void Sprite::setTexture(const std::shared_ptr<Texture>& texture) {
    // Setting the same texture again keeps a content size the caller has changed; a new texture
    // resets it.
    if (texture == texture_) {
        return;
    }
    texture_ = texture;
    dropTint();
    dropTransformed();
    lastSource_ = nullptr;
    setContentSize(getTextureSize());
}

Size Sprite::getTextureSize() const {
    if (!texture_) {
        return Size();
    }
    const float s = Stage::getInstance().getContentScaleFactor();
    return Size(texture_->getPixelsWide() / s, texture_->getPixelsHigh() / s);
}

void Sprite::setCapInsets(const Rect& capInsets) {
    capInsets_ = capInsets;
    ninePatch_ = true;
}

void Sprite::dropTint() {
    if (tinted_) {
        cairo_surface_destroy(tinted_);
        tinted_ = nullptr;
    }
}

// Needs a texture. The returned surface is borrowed, from the texture or from tinted_, so callers
// must not destroy it. Only one tint is kept: drawing with another colour rebuilds it pixel by
// pixel.
cairo_surface_t* Sprite::tintedSurface(const Color3B& color) {
    cairo_surface_t* source = texture_->getSurface();
    if (color == Color3B::WHITE || !source) {
        return source;
    }
    if (tinted_ && tintedColor_ == color) {
        return tinted_;
    }
    dropTint();
    const int w = texture_->getPixelsWide();
    const int h = texture_->getPixelsHigh();
    tinted_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // If the copy can't be created the image is drawn untinted.
    if (cairo_surface_status(tinted_) != CAIRO_STATUS_SUCCESS) {
        dropTint();
        return source;
    }
    cairo_surface_flush(tinted_);
    auto* dst = cairo_image_surface_get_data(tinted_);
    const int stride = cairo_image_surface_get_stride(tinted_);
    const std::uint32_t* src = texture_->getPixels();
    for (int y = 0; y < h; ++y) {
        // Cairo may pad its rows, so the target advances by stride; the source is read as w pixels
        // per row with no padding.
        auto* row = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            // Premultiplied: scaling the colour channels keeps them within alpha.
            const std::uint32_t p = src[static_cast<std::size_t>(y) * w + x];
            const std::uint32_t a = p >> 24;
            // A channel of 200 tinted by 128 becomes 200 * 128 / 255 = 100; alpha stays as it was.
            const std::uint32_t r = ((p >> 16) & 0xff) * color.r / 255;
            const std::uint32_t g = ((p >> 8) & 0xff) * color.g / 255;
            const std::uint32_t b = (p & 0xff) * color.b / 255;
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(tinted_);
    tintedColor_ = color;
    return tinted_;
}

void Sprite::draw(RenderContext& ctx) {
    if (!texture_) {
        return;
    }
    cairo_surface_t* source = tintedSurface(ctx.color);
    const Size s = getContentSize();
    if (flippedX_ || flippedY_) {
        // The translation must come before the mirroring: together they map x to width - x, so in
        // a 100 point sprite x = 10 lands at 90 and the image stays inside its box.
        cairo_translate(ctx.cr, flippedX_ ? s.width : 0.0, flippedY_ ? s.height : 0.0);
        cairo_scale(ctx.cr, flippedX_ ? -1.0 : 1.0, flippedY_ ? -1.0 : 1.0);
    }
    if (ninePatch_) {
        drawNinePatch(ctx, source);
    } else {
        if (!drawCached(ctx, source)) {
            paintSurface(ctx, source, s.width, s.height, ctx.opacity);
        }
    }
}

void Sprite::dropTransformed() {
    if (transformed_) {
        cairo_surface_destroy(transformed_);
        transformed_ = nullptr;
    }
}

// An image that is not rotated covers whole device pixels: it is placed on the
// pixel grid and resampled to fill that rectangle with opaque edges, so images
// that share an edge (the tiles of a map) meet without a seam at any scale.
// The resampled pixels are kept while the scale stays the same.
bool Sprite::drawOnWholePixels(RenderContext& ctx, cairo_surface_t* source, const cairo_matrix_t& full, int sw,
                               int sh) {
    // The size is rounded up and depends on the scale alone: a neighbour starting
    // at the rounded exact edge is then never more than a pixel away, so there is
    // no gap, and moving the image never resamples it again.
    const double exactW = std::fabs(full.xx) * sw, exactH = std::fabs(full.yy) * sh;
    // A mirrored axis has its origin on the right or bottom edge, so the smaller end is taken.
    const double left = std::round(std::min(full.x0, full.x0 + full.xx * sw));
    const double top = std::round(std::min(full.y0, full.y0 + full.yy * sh));
    // A matrix that isn't finite draws nothing; it must be caught before the casts to int, which
    // are undefined for such values.
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(exactW) || !std::isfinite(exactH)) {
        return true;
    }
    if (exactW > 16384.0 || exactH > 16384.0) {
        return false;
    }
    // The small allowance stops rounding noise from adding a pixel: 100.0000001 gives 100, while
    // 100.2 gives 101.
    const int w = static_cast<int>(std::ceil(exactW - 1e-6)), h = static_cast<int>(std::ceil(exactH - 1e-6));
    if (w <= 0 || h <= 0) {
        return true; // collapsed: nothing to cover
    }
    const bool flipX = full.xx < 0, flipY = full.yy < 0;
    cairo_surface_t* pixels = source;
    // At natural size and unmirrored the source is copied as it is and the cache is left alone.
    if (w != sw || h != sh || flipX || flipY) {
        const double key[4] = {double(w), flipX ? -1.0 : 1.0, double(h), flipY ? -1.0 : 1.0};
        const bool valid = transformed_ && transformedSource_ == source && std::equal(key, key + 4, transformedKey_);
        if (!valid) {
            // Checked before the old pixels are dropped; larger results are painted directly
            // instead of being kept.
            if (double(w) * h > 4096.0 * 4096.0) {
                return false;
            }
            dropTransformed();
            transformed_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
            cairo_t* tc = cairo_create(transformed_);
            cairo_matrix_t place;
            // Stretches the source to exactly w by h. Mirrored in x, a 50 pixel source and w = 101
            // send column 0 to 101 and column 50 to 0.
            cairo_matrix_init(&place, (flipX ? -1.0 : 1.0) * w / sw, 0, 0, (flipY ? -1.0 : 1.0) * h / sh, flipX ? w : 0,
                              flipY ? h : 0);
            cairo_set_matrix(tc, &place);
            cairo_set_source_surface(tc, source, 0, 0);
            // Padding repeats the border pixels; without it the filter would blend in transparency
            // at the edges and show seams.
            cairo_pattern_set_extend(cairo_get_source(tc), CAIRO_EXTEND_PAD);
            // The square root of the area ratio is the mean scale per axis: 100 x 100 shrunk to 50
            // x 50 gives 0.5 and takes the better filter, as bilinear sampling skips source pixels
            // at such sizes.
            const double shrink = std::sqrt(double(w) * h / (double(sw) * sh));
            cairo_pattern_set_filter(cairo_get_source(tc), shrink < 0.6 ? CAIRO_FILTER_GOOD : CAIRO_FILTER_BILINEAR);
            cairo_paint(tc);
            cairo_destroy(tc);
            cairo_surface_flush(transformed_);
            std::copy(key, key + 4, transformedKey_);
            transformedSource_ = source;
            transformedOrigin_[0] = 0;
            transformedOrigin_[1] = 0;
        }
        pixels = transformed_;
    }
    cairo_t* cr = ctx.cr;
    cairo_save(cr);
    // left and top are already device pixels, so the node's matrix is replaced for the copy. With
    // one source pixel per device pixel the fast filter loses nothing.
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, pixels, left, top);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_FAST);
    cairo_rectangle(cr, left, top, w, h);
    if (ctx.opacity >= 1.0) {
        cairo_fill(cr);
    } else {
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, ctx.opacity);
    }
    cairo_restore(cr);
    return true;
}

// A rotated image costs a resampling pass per frame; when the same on-screen
// shape repeats (only the position moves) the resampled pixels are kept and
// copied, placed on the nearest whole pixel.
bool Sprite::drawCached(RenderContext& ctx, cairo_surface_t* source) {
    const Size s = getContentSize();
    const int sw = cairo_image_surface_get_width(source);
    const int sh = cairo_image_surface_get_height(source);
    if (sw <= 0 || sh <= 0 || s.width <= 0 || s.height <= 0) {
        return true;
    }
    cairo_t* cr = ctx.cr;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_matrix_t image;
    // Maps source pixels, with y down from the top, to node points with y up. For 100 rows on a
    // height of 50, row 20 lands at 50 - 20 * 0.5 = 40. The product with m then leads on to device
    // pixels.
    cairo_matrix_init(&image, s.width / sw, 0, 0, -s.height / sh, 0, s.height);
    cairo_matrix_t full;
    cairo_matrix_multiply(&full, &image, &m);
    if (std::fabs(full.xy) < 1e-9 && std::fabs(full.yx) < 1e-9) {
        return drawOnWholePixels(ctx, source, full, sw, sh);
    }
    // Position is left out of the key, so a moving image still matches.
    const double key[4] = {full.xx, full.yx, full.xy, full.yy};
    auto same = [](const double* a, const double* b) {
        for (int i = 0; i < 4; ++i) {
            if (std::fabs(a[i] - b[i]) > 1e-6 * (1.0 + std::fabs(b[i]))) {
                return false;
            }
        }
        return true;
    };
    // An unfamiliar shape is drawn directly once; if the next call brings the same shape, it is
    // resampled and kept, and later calls only copy. The last key must be compared before it is
    // overwritten.
    const bool cacheValid = transformed_ && transformedSource_ == source && same(key, transformedKey_);
    const bool repeated = lastSource_ == source && same(key, lastKey_);
    std::copy(key, key + 4, lastKey_);
    lastSource_ = source;
    if (!cacheValid) {
        dropTransformed();
        if (!repeated) {
            return false; // the shape is changing: draw directly until it settles
        }
        double xs[4] = {0, double(sw), 0, double(sw)}, ys[4] = {0, 0, double(sh), double(sh)};
        double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
        for (int i = 0; i < 4; ++i) {
            double x = xs[i], y = ys[i];
            cairo_matrix_transform_distance(&full, &x, &y);
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
        // One spare pixel on each side leaves room for smoothed edges. A 100 x 100 image turned 45
        // degrees spans -70.7 to 70.7 in x, giving ox = -72 and w = 144.
        const int ox = static_cast<int>(std::floor(minX)) - 1, oy = static_cast<int>(std::floor(minY)) - 1;
        const int w = static_cast<int>(std::ceil(maxX)) + 1 - ox, h = static_cast<int>(std::ceil(maxY)) + 1 - oy;
        if (w <= 0 || h <= 0 || double(w) * h > 1024.0 * 1024.0) {
            return false;
        }
        transformed_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* tc = cairo_create(transformed_);
        cairo_matrix_t place = full;
        // Shifts the box's top-left corner to pixel (0, 0) of the new surface; the same offsets
        // are added back when it is copied.
        place.x0 = -ox;
        place.y0 = -oy;
        cairo_set_matrix(tc, &place);
        cairo_set_source_surface(tc, source, 0, 0);
        const double shrink = std::sqrt(std::fabs(full.xx * full.yy - full.xy * full.yx));
        cairo_pattern_set_filter(cairo_get_source(tc), shrink < 0.6 ? CAIRO_FILTER_GOOD : CAIRO_FILTER_BILINEAR);
        cairo_paint(tc);
        cairo_destroy(tc);
        cairo_surface_flush(transformed_);
        std::copy(key, key + 4, transformedKey_);
        transformedSource_ = source;
        transformedOrigin_[0] = ox;
        transformedOrigin_[1] = oy;
    }
    cairo_save(cr);
    cairo_identity_matrix(cr);
    // The rounded origin keeps the copy on whole pixels, at most half a pixel off per axis.
    cairo_set_source_surface(cr, transformed_, std::round(full.x0) + transformedOrigin_[0],
                             std::round(full.y0) + transformedOrigin_[1]);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_FAST);
    if (ctx.opacity >= 1.0) {
        cairo_paint(cr);
    } else {
        cairo_paint_with_alpha(cr, ctx.opacity);
    }
    cairo_restore(cr);
    return true;
}

void Sprite::drawNinePatch(RenderContext& ctx, cairo_surface_t* source) {
    const float scale = Stage::getInstance().getContentScaleFactor();
    const double tw = texture_->getPixelsWide() / scale;
    const double th = texture_->getPixelsHigh() / scale;
    Rect c = capInsets_;
    if (c.size.width <= 0 || c.size.height <= 0) {
        c = Rect(static_cast<float>(tw / 3), static_cast<float>(th / 3), static_cast<float>(tw / 3),
                 static_cast<float>(th / 3));
    }
    // Source columns and rows in image points (top-left origin), clamped into the image.
    const double sx[4] = {0, std::clamp<double>(c.getMinX(), 0, tw), std::clamp<double>(c.getMaxX(), 0, tw), tw};
    const double sy[4] = {0, std::clamp<double>(c.getMinY(), 0, th), std::clamp<double>(c.getMaxY(), 0, th), th};
    const Size size = getContentSize();
    // Destination: caps keep their size, shrunk in proportion when the node is smaller than both caps.
    auto split = [](double total, double a, double b, double out[4]) {
        // With caps of 20 and 20, a total of 100 gives 0, 20, 80, 100; a total of 30 gives k =
        // 0.75 and 0, 15, 15, 30, leaving no middle.
        double k = (a + b > total && a + b > 0) ? total / (a + b) : 1.0;
        out[0] = 0;
        out[1] = a * k;
        out[2] = total - b * k;
        out[3] = total;
    };
    double dx[4], dyTop[4];
    split(size.width, sx[1] - sx[0], sx[3] - sx[2], dx);
    split(size.height, sy[1] - sy[0], sy[3] - sy[2], dyTop);
    cairo_t* cr = ctx.cr;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const double sw = sx[col + 1] - sx[col], sh = sy[row + 1] - sy[row];
            const double dw = dx[col + 1] - dx[col], dh = dyTop[row + 1] - dyTop[row];
            if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) {
                continue;
            }
            const int px = static_cast<int>(std::lround(sx[col] * scale));
            const int py = static_cast<int>(std::lround(sy[row] * scale));
            // Widths come from rounded shared edges: a 10 pixel image in thirds at scale 1 splits
            // into 3, 4 and 3. The minimum of 1 keeps the divisions by pw and ph valid.
            const int pw = std::max(1, static_cast<int>(std::lround(sx[col + 1] * scale)) - px);
            const int ph = std::max(1, static_cast<int>(std::lround(sy[row + 1] * scale)) - py);
            // A surface of its own lets the padding below stop at the piece's border, so a
            // stretched piece doesn't pick up its neighbours' pixels.
            cairo_surface_t* piece = cairo_surface_create_for_rectangle(source, px, py, pw, ph);
            // Node space is y up: row 0 (top of the image) sits at the top of the node.
            const double top = size.height - dyTop[row];
            // Clips only ever intersect, so without a save and restore per piece the later ones
            // would be clipped away.
            cairo_save(cr);
            cairo_translate(cr, dx[col], top);
            cairo_scale(cr, dw / pw, -dh / ph);
            cairo_set_source_surface(cr, piece, 0, 0);
            cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
            cairo_rectangle(cr, 0, 0, pw, ph);
            cairo_clip(cr);
            cairo_paint_with_alpha(cr, ctx.opacity);
            cairo_restore(cr);
            cairo_surface_destroy(piece);
        }
    }
}

} // namespace Velm::Platform
