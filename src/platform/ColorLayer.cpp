/*
 * Fills the layer's content rectangle with one colour, split at construction into node colour and
 * opacity and read back from the render context when drawing.
 */
#include "platform/ColorLayer.h"

#include "platform/RenderContext.h"

namespace Velm::Platform {

std::shared_ptr<ColorLayer> ColorLayer::create(const Color4B& color) { return std::make_shared<ColorLayer>(color); }

std::shared_ptr<ColorLayer> ColorLayer::create(const Color4B& color, float width, float height) {
    auto layer = std::make_shared<ColorLayer>(color);
    layer->setContentSize(Size(width, height));
    return layer;
}

ColorLayer::ColorLayer(const Color4B& color) {
    setColor(Color3B(color.r, color.g, color.b));
    setOpacity(color.a);
}

void ColorLayer::draw(RenderContext& ctx) {
    const Size s = getContentSize();
    const Color3B c = ctx.color;
    // Channels run from 0 to 255 and are scaled for cairo, while the context's opacity is used
    // directly as alpha.
    cairo_set_source_rgba(ctx.cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, ctx.opacity);
    cairo_rectangle(ctx.cr, 0, 0, s.width, s.height);
    cairo_fill(ctx.cr);
}

} // namespace Velm::Platform
