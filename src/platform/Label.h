#pragma once
// Text in a system font (see FontRegistry for the name mapping) or a font file.
// Content size comes from the text's real metrics: the width of the widest line
// and the height of all lines, or the fixed dimensions where given (a width of
// 0 lets the text run on one line; a height of 0 lets it grow). The layout is
// redone only when text, font, size, dimensions or alignment change; the drawn
// raster is kept until those, the colours or the on-screen scale change.
#include <pango/pangocairo.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Node.h"

namespace Velm::Platform {

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

class Label : public Node {
public:
    static std::shared_ptr<Label> create();
    static std::shared_ptr<Label> createWithSystemFont(const std::string& text, const std::string& fontName,
                                                       float fontSize, const Size& dimensions = Size(),
                                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    // A font file; an unreadable file falls back to the system font "Arial" (logged).
    static std::shared_ptr<Label> createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                                const Size& dimensions = Size(),
                                                TextHAlignment hAlignment = TextHAlignment::LEFT,
                                                TextVAlignment vAlignment = TextVAlignment::TOP);
    Label();
    ~Label() override;

    // Text that is not valid UTF-8 is shown with replacement characters.
    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setSystemFontName(const std::string& fontName);
    const std::string& getSystemFontName() const { return fontName_; }
    void setSystemFontSize(float size);
    float getSystemFontSize() const { return fontSize_; }

    void setDimensions(float width, float height);
    Size getDimensions() const { return dimensions_; }
    void setWidth(float width) { setDimensions(width, dimensions_.height); }
    void setAlignment(TextHAlignment h);
    void setAlignment(TextHAlignment h, TextVAlignment v);
    void setHorizontalAlignment(TextHAlignment h) { setAlignment(h, vAlign_); }
    void setVerticalAlignment(TextVAlignment v) { setAlignment(hAlign_, v); }
    TextHAlignment getHorizontalAlignment() const { return hAlign_; }
    TextVAlignment getVerticalAlignment() const { return vAlign_; }

    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return textColor_; }
    // A stroke of `size` points around the glyphs.
    void enableOutline(const Color4B& color, int size);
    void disableEffect();
    int getOutlineSize() const { return outlineSize_; }

    const Size& getContentSize() const override;
    void setContentSize(const Size& size) override;
    int getStringNumLines() const;

    void draw(RenderContext& context) override;
    bool hasContent() const override { return !text_.empty(); }

    // How many times the text was laid out / rasterised (for cache checks).
    std::uint64_t getLayoutCount() const { return layoutCount_; }
    std::uint64_t getRasterCount() const { return rasterCount_; }

private:
    void ensureLayout() const;
    void invalidateLayout();
    void dropRaster();
    void paintText(cairo_t* cr, const Color4B& fill) const;

    std::string text_;
    std::string fontName_ = "Arial";
    std::string fileFamily_; // set when the font came from a file
    float fontSize_ = 12.0f;
    Size dimensions_;
    TextHAlignment hAlign_ = TextHAlignment::LEFT;
    TextVAlignment vAlign_ = TextVAlignment::TOP;
    Color4B textColor_{255, 255, 255, 255};
    Color4B outlineColor_{0, 0, 0, 0};
    int outlineSize_ = 0;

    mutable PangoLayout* layout_ = nullptr;
    mutable bool layoutDirty_ = true;
    mutable Size measured_;
    mutable double textHeight_ = 0.0;
    mutable std::uint64_t layoutCount_ = 0;

    cairo_surface_t* raster_ = nullptr;
    double rasterScale_ = 0.0;
    Color3B rasterTint_;
    std::uint64_t rasterCount_ = 0;
};

} // namespace Velm::Platform
