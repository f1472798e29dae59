#pragma once
// A layer filled with one colour (node colour and opacity).
#include <memory>

#include "platform/Layer.h"

namespace Velm::Platform {

class ColorLayer : public Layer {
public:
    static std::shared_ptr<ColorLayer> create(const Color4B& color);
    static std::shared_ptr<ColorLayer> create(const Color4B& color, float width, float height);
    explicit ColorLayer(const Color4B& color);

    void draw(RenderContext& context) override;
    bool hasContent() const override { return true; }
};

} // namespace Velm::Platform
