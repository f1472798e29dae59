/*
 * Lays out text with Pango and draws it through a cached Cairo bitmap. Setters that can change the
 * measurements mark the layout dirty and drop the bitmap, while colour and outline setters drop
 * only the bitmap. Size, line count and drawing go through ensureLayout(), which rebuilds a dirty
 * layout and stores the measured size. draw() then reuses the bitmap, rebuilds it when scale or
 * tint has changed, or paints straight from the layout when the bitmap would be too large.
 * paintText() serves both routes and relies on an up-to-date layout.
 */
#include "platform/Label.h"

#include <glib.h>

#include <algorithm>
#include <cmath>

#include "platform/FontRegistry.h"
#include "platform/Log.h"
#include "platform/RenderContext.h"

namespace Velm::Platform {

namespace {
// Rasters larger than this are drawn straight from the layout instead of cached.
constexpr double kMaxRasterPixels = 4096.0 * 4096.0;

// Valid text comes back unchanged. Otherwise GLib returns a newly allocated repaired copy, which
// is freed here after being copied into the string.
std::string validUtf8(const std::string& text) {
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        return text;
    }
    gchar* fixed = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string out = fixed ? fixed : "";
    g_free(fixed);
    return out;
}
} // namespace

std::shared_ptr<Label> Label::create() { return std::make_shared<Label>(); }

// A size that is not positive becomes 12, and negative box sides become 0, which means unbounded.
// The fields can be set directly because a new label has a dirty layout and no raster yet.
std::shared_ptr<Label> Label::createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                                   const Size& dimensions, TextHAlignment h, TextVAlignment v) {
    auto label = std::make_shared<Label>();
    label->fontName_ = fontName;
    label->fontSize_ = fontSize > 0.0f ? fontSize : 12.0f;
    label->dimensions_ = Size(std::max(0.0f, dimensions.width), std::max(0.0f, dimensions.height));
    label->hAlign_ = h;
    label->vAlign_ = v;
    label->setString(text);
    return label;
}

// Starts as an Arial label, so a failed registration still leaves one that can be drawn. On
// success fontName_ holds the file path for the getter, while fileFamily_ is what the layout uses.
std::shared_ptr<Label> Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                            const Size& dimensions, TextHAlignment h, TextVAlignment v) {
    auto label = createWithSystemFont(text, "Arial", fontSize, dimensions, h, v);
    const std::string family = FontRegistry::getInstance().registerFontFile(fontFile);
    if (!family.empty()) {
        label->fontName_ = fontFile;
        label->fileFamily_ = family;
        label->invalidateLayout();
    }
    return label;
}

Label::Label() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setCascadeOpacityEnabled(true);
}

Label::~Label() {
    dropRaster();
    if (layout_) {
        g_object_unref(layout_);
    }
}

// Keeps the layout object for reuse. The raster goes too, since its size and content come from the
// layout.
void Label::invalidateLayout() {
    layoutDirty_ = true;
    dropRaster();
}

void Label::dropRaster() {
    if (raster_) {
        cairo_surface_destroy(raster_);
        raster_ = nullptr;
    }
}

void Label::setString(const std::string& text) {
    const std::string valid = validUtf8(text);
    if (valid.size() != text.size() || valid != text) {
        Log::write(LogPriority::Warn, "Label", "text is not valid UTF-8; shown with replacement characters");
    }
    // Compares the repaired text, so setting the same invalid string again logs again but does not
    // redo the layout.
    if (valid == text_) {
        return;
    }
    text_ = valid;
    invalidateLayout();
}

void Label::setSystemFontName(const std::string& fontName) {
    // With a file font even an equal name is a change, because fileFamily_ still has to be
    // cleared.
    if (fontName == fontName_ && fileFamily_.empty()) {
        return;
    }
    fontName_ = fontName;
    fileFamily_.clear();
    invalidateLayout();
}

void Label::setSystemFontSize(float size) {
    // Written as a negated comparison so that NaN is rejected too.
    if (!(size > 0.0f) || size == fontSize_) {
        return;
    }
    fontSize_ = size;
    invalidateLayout();
}

void Label::setDimensions(float width, float height) {
    const Size d(std::max(0.0f, width), std::max(0.0f, height));
    if (d == dimensions_) {
        return;
    }
    dimensions_ = d;
    invalidateLayout();
}

void Label::setAlignment(TextHAlignment h) { setAlignment(h, vAlign_); }

void Label::setAlignment(TextHAlignment h, TextVAlignment v) {
    if (h == hAlign_ && v == vAlign_) {
        return;
    }
    hAlign_ = h;
    vAlign_ = v;
    invalidateLayout();
}

void Label::setTextColor(const Color4B& color) {
    if (color != textColor_) {
        textColor_ = color;
        // Colour does not affect the metrics, so the layout stays valid.
        dropRaster();
    }
}

// The outline is not part of the content size; draw() adds room for it, so no new layout is
// needed.
void Label::enableOutline(const Color4B& color, int size) {
    outlineColor_ = color;
    outlineSize_ = std::max(0, size);
    dropRaster();
}

void Label::disableEffect() {
    outlineSize_ = 0;
    dropRaster();
}

void Label::setContentSize(const Size&) {
    // The text decides the size; fixed sizes go through setDimensions.
}

// Const because the size getter needs it; the layout and its measurements are mutable caches.
void Label::ensureLayout() const {
    if (!layoutDirty_ && layout_) {
        return;
    }
    FontRegistry& fonts = FontRegistry::getInstance();
    if (!layout_) {
        layout_ = pango_layout_new(fonts.getContext());
    } else {
        // Makes the reused layout drop what it computed from the context's earlier state.
        pango_layout_context_changed(layout_);
    }
    PangoFontDescription* desc = fileFamily_.empty() ? fonts.describe(fontName_, fontSize_) : nullptr;
    if (!desc) {
        desc = pango_font_description_new();
        pango_font_description_set_family(desc, fileFamily_.c_str());
        // Pango counts in 1/1024 units, so size 12 becomes 12288. An absolute size is not scaled
        // by the font resolution.
        pango_font_description_set_absolute_size(desc, static_cast<double>(fontSize_) * PANGO_SCALE);
    }
    pango_layout_set_font_description(layout_, desc);
    // The layout has made its own copy, so the description is freed here whichever way it was
    // obtained.
    pango_font_description_free(desc);
    pango_layout_set_text(layout_, text_.c_str(), static_cast<int>(text_.size()));
    if (dimensions_.width > 0.0f) {
        pango_layout_set_width(layout_, static_cast<int>(std::lround(dimensions_.width * PANGO_SCALE)));
        // Breaks between words, and inside a word only when it is too long for a line.
        pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
    } else {
        // Must be reset explicitly, since the reused layout may still hold an earlier width.
        pango_layout_set_width(layout_, -1);
    }
    pango_layout_set_alignment(layout_, hAlign_ == TextHAlignment::CENTER  ? PANGO_ALIGN_CENTER
                                        : hAlign_ == TextHAlignment::RIGHT ? PANGO_ALIGN_RIGHT
                                                                           : PANGO_ALIGN_LEFT);
    PangoRectangle logical;
    pango_layout_get_extents(layout_, nullptr, &logical);
    // Pango gives even empty text the height of a line, so zero is set by hand. Other sizes round
    // up: 10300 units are about 10.06, giving 11.
    const double w = text_.empty() ? 0.0 : std::ceil(logical.width / static_cast<double>(PANGO_SCALE));
    const double h = text_.empty() ? 0.0 : std::ceil(logical.height / static_cast<double>(PANGO_SCALE));
    textHeight_ = h;
    // A fixed side replaces the measured one, while textHeight_ keeps the real height that
    // paintText() needs for vertical alignment.
    measured_ = Size(dimensions_.width > 0.0f ? dimensions_.width : static_cast<float>(w),
                     dimensions_.height > 0.0f ? dimensions_.height : static_cast<float>(h));
    layoutDirty_ = false;
    ++layoutCount_;
}

const Size& Label::getContentSize() const {
    ensureLayout();
    return measured_;
}

int Label::getStringNumLines() const {
    ensureLayout();
    // Pango counts one line even for empty text.
    return text_.empty() ? 0 : pango_layout_get_line_count(layout_);
}

// Paints in label space with y down (top of the box at 0), one unit per point.
void Label::paintText(cairo_t* cr, const Color4B& fill) const {
    double y = 0.0;
    const double boxH = measured_.height;
    // In a box 50 high, text 20 high starts at 15 when centred and at 30 at the bottom. Text 60
    // high starts at -5 when centred, so the clip below trims both ends.
    if (vAlign_ == TextVAlignment::CENTER) {
        y = (boxH - textHeight_) / 2.0;
    } else if (vAlign_ == TextVAlignment::BOTTOM) {
        y = boxH - textHeight_;
    }
    cairo_set_font_options(cr, FontRegistry::getInstance().getFontOptions());
    // Only a fixed height can be smaller than the text. The clip stays on the context after
    // return, so the caller must restore or discard it.
    if (dimensions_.height > 0.0f) {
        cairo_rectangle(cr, -outlineSize_, -outlineSize_, measured_.width + 2.0 * outlineSize_,
                        boxH + 2.0 * outlineSize_);
        cairo_clip(cr);
    }
    // With no fixed width, Pango lines up the lines within the widest one.
    cairo_move_to(cr, 0.0, y);
    if (outlineSize_ > 0 && outlineColor_.a > 0) {
        pango_cairo_layout_path(cr, layout_);
        cairo_set_source_rgba(cr, outlineColor_.r / 255.0, outlineColor_.g / 255.0, outlineColor_.b / 255.0,
                              outlineColor_.a / 255.0);
        // A stroke is centred on the glyph edge, so size 2 needs width 4 to reach 2 points
        // outwards. The fill is painted afterwards over the inner half.
        cairo_set_line_width(cr, 2.0 * outlineSize_);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
        // Stroking clears the path and with it the current point, which the fill needs again.
        cairo_move_to(cr, 0.0, y);
    }
    cairo_set_source_rgba(cr, fill.r / 255.0, fill.g / 255.0, fill.b / 255.0, fill.a / 255.0);
    pango_cairo_show_layout(cr, layout_);
}

void Label::draw(RenderContext& ctx) {
    ensureLayout();
    if (text_.empty() || ctx.opacity <= 0.0) {
        return;
    }
    const Color3B tint = ctx.color;
    // The tint scales each channel and truncates: 200 under a tint of 128 gives 100. Opacity is
    // not mixed in here, so the cached raster survives fades.
    const Color4B fill(static_cast<std::uint8_t>(textColor_.r * tint.r / 255),
                       static_cast<std::uint8_t>(textColor_.g * tint.g / 255),
                       static_cast<std::uint8_t>(textColor_.b * tint.b / 255), textColor_.a);
    // The lower bound keeps the later divisions by k away from zero.
    const double k = std::max(1e-3, ctx.deviceScale);
    // Leaves room for the outline plus one point for soft glyph edges. With width 100, outline 2
    // and scale 2, the raster is (100 + 6) * 2 = 212 pixels wide.
    const double pad = outlineSize_ + 1.0;
    const double wPx = std::ceil((measured_.width + 2 * pad) * k);
    const double hPx = std::ceil((measured_.height + 2 * pad) * k);
    cairo_t* cr = ctx.cr;
    // Outside the usual scales the raster would be huge; draw from the layout then.
    if (wPx * hPx > kMaxRasterPixels) {
        cairo_save(cr);
        // Label space has y pointing up, while paintText() works down from the top, so the origin
        // moves to the top edge and y is flipped.
        cairo_translate(cr, 0, measured_.height);
        cairo_scale(cr, 1, -1);
        if (ctx.opacity < 1.0) {
            // The group fades outline and fill as one picture; fading them separately would let
            // the outline show through the fill.
            cairo_push_group(cr);
            paintText(cr, fill);
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, ctx.opacity);
        } else {
            paintText(cr, fill);
        }
        cairo_restore(cr);
        return;
    }
    // Scale changes within 0.1 percent keep the raster, so at scale 2 a drift of up to 0.002 is
    // ignored. Text and outline colours need no test because their setters drop the raster.
    if (!raster_ || std::fabs(rasterScale_ - k) > 1e-3 * k || rasterTint_ != tint) {
        dropRaster();
        raster_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(wPx), static_cast<int>(hPx));
        cairo_t* rc = cairo_create(raster_);
        cairo_scale(rc, k, k);
        // Follows the scaling, so the padding is given in points and not in pixels.
        cairo_translate(rc, pad, pad);
        paintText(rc, fill);
        cairo_destroy(rc);
        cairo_surface_flush(raster_);
        rasterScale_ = k;
        rasterTint_ = tint;
        ++rasterCount_;
    }
    // Pixel sizes were rounded up, so converting them back can give slightly more than the
    // measured size plus padding. Using the real size avoids stretching the raster, and
    // subtracting hPt below keeps its top edge in place.
    const double wPt = cairo_image_surface_get_width(raster_) / k;
    const double hPt = cairo_image_surface_get_height(raster_) / k;
    // The raster's top-left sits at (-pad, height + pad) in label space.
    cairo_translate(cr, -pad, measured_.height + pad - hPt);
    paintSurface(ctx, raster_, wPt, hPt, ctx.opacity);
}

} // namespace Velm::Platform
