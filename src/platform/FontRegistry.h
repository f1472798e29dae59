#pragma once
// Fonts for labels, through Pango with fontconfig. Host font names map to
// metric-compatible free families: "Arial", "Helvetica" and "HelveticaNeue"
// (any "-Bold", "-Medium", "-Italic" suffix kept as weight and style) to
// Liberation Sans; "Times"/"Times New Roman" to Liberation Serif; "Courier"
// and "Courier New" to Liberation Mono. Other names go to fontconfig as
// families, which falls back to an installed font; characters none of those
// have (Chinese, Japanese, Korean) come from kCJKFamily. Hinting and subpixel
// rendering are off, so metrics and pixels do not depend on the machine's
// font settings. Engine thread only.
#include <pango/pangocairo.h>

#include <string>

struct _FcConfig;

namespace Velm::Platform {

class FontRegistry {
public:
    static FontRegistry& getInstance();

    // The family for Han, kana and Hangul (the fonts-wqy-zenhei package).
    static const char* const kCJKFamily;

    // A layout context measuring in points (1 unit = 1 point). Owned by the registry.
    PangoContext* getContext() const { return context_; }
    const cairo_font_options_t* getFontOptions() const { return options_; }

    // A new description for the font name at the size in points; the caller frees it.
    PangoFontDescription* describe(const std::string& fontName, float size) const;
    // The family used for a host font name (after mapping).
    std::string familyFor(const std::string& fontName) const;

    // Makes a font file usable by family name; returns the family or empty (logged) when unreadable.
    std::string registerFontFile(const std::string& path);

private:
    FontRegistry();
    PangoFontMap* fontMap_ = nullptr;
    ::_FcConfig* config_ = nullptr;
    PangoContext* context_ = nullptr;
    cairo_font_options_t* options_ = nullptr;
};

} // namespace Velm::Platform
