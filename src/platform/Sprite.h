#pragma once
// An image on a node. Content size starts as the texture's size in points
// (pixels / content scale factor); a different content size stretches the
// image, or, for a nine-patch, stretches only the centre and the edges.
// The node colour tints the image (multiplied per channel).
#include <memory>
#include <string>

#include "platform/Node.h"
#include "platform/Texture.h"

namespace Velm::Platform {

class Sprite : public Node {
public:
    // An empty sprite (no texture, size 0).
    static std::shared_ptr<Sprite> create();
    // Through the stage's texture cache. A file that cannot be read gives an
    // empty sprite and a log line, so callers never hold null.
    static std::shared_ptr<Sprite> create(const std::string& filename);
    static std::shared_ptr<Sprite> createWithTexture(const std::shared_ptr<Texture>& texture);
    // Nine-patch: `capInsets` is the stretchable centre, in points of the image,
    // origin at its top-left corner. An empty rectangle stands for the middle third.
    static std::shared_ptr<Sprite> createNinePatch(const std::string& filename, const Rect& capInsets);

    void setTexture(const std::string& filename);
    // Resets the content size to the texture's size.
    void setTexture(const std::shared_ptr<Texture>& texture);
    const std::shared_ptr<Texture>& getTexture() const { return texture_; }
    // The image's own size in points (zero without a texture).
    Size getTextureSize() const;

    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return capInsets_; }
    bool isNinePatch() const { return ninePatch_; }

    void setFlippedX(bool flipped) { flippedX_ = flipped; }
    void setFlippedY(bool flipped) { flippedY_ = flipped; }
    bool isFlippedX() const { return flippedX_; }
    bool isFlippedY() const { return flippedY_; }

    void draw(RenderContext& context) override;
    bool hasContent() const override { return texture_ != nullptr; }

    Sprite();
    ~Sprite() override;

private:
    cairo_surface_t* tintedSurface(const Color3B& color);
    void drawNinePatch(RenderContext& ctx, cairo_surface_t* source);
    void dropTint();
    bool drawCached(RenderContext& ctx, cairo_surface_t* source);
    bool drawOnWholePixels(RenderContext& ctx, cairo_surface_t* source, const cairo_matrix_t& full, int sw, int sh);
    void dropTransformed();

    std::shared_ptr<Texture> texture_;
    Rect capInsets_;
    bool ninePatch_ = false;
    bool flippedX_ = false;
    bool flippedY_ = false;
    cairo_surface_t* tinted_ = nullptr;
    Color3B tintedColor_;
    cairo_surface_t* transformed_ = nullptr;
    cairo_surface_t* transformedSource_ = nullptr;
    double transformedKey_[4] = {0, 0, 0, 0};
    int transformedOrigin_[2] = {0, 0};
    const cairo_surface_t* lastSource_ = nullptr;
    double lastKey_[4] = {0, 0, 0, 0};
};

} // namespace Velm::Platform
