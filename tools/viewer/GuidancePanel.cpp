/*
 * Draws styled text lines into one bitmap with cairo and Pango. The footer goes first, from the
 * bottom edge upward, and the height where it stops becomes the lower limit for the body lines,
 * which then run from the top down. Both passes share one Pango layout: measuring loads a line's
 * font and text into it, and drawing shows what it holds. Positions are in points throughout, and
 * the cairo context scales them to pixels.
 */
#include "GuidancePanel.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <iterator>

namespace Velm::Viewer {

Platform::Image GuidancePanel::render(const std::vector<PanelLine>& lines, const std::vector<PanelLine>& footer,
                                      const Platform::Size& points, float contentScale) {
    const int w = static_cast<int>(std::lround(points.width * contentScale));
    const int h = static_cast<int>(std::lround(points.height * contentScale));
    Platform::Image out;
    // An empty panel returns the blank image before any cairo object exists, so there is nothing
    // to free on this path.
    if (w <= 0 || h <= 0) return out;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, contentScale, contentScale);
    cairo_set_source_rgb(cr, 0.13, 0.15, 0.18);
    cairo_paint(cr);

    const double margin = 14.0;
    const double width = points.width - 2 * margin;
    double y = margin;
    PangoLayout* layout = pango_cairo_create_layout(cr);
    // Pango counts widths in units of 1/PANGO_SCALE of a point, unlike the cairo calls around it.
    pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    struct Look {
        const char* font;
        double r, g, b, gapBefore;
    };
    auto lookOf = [](PanelLine::Style style) -> Look {
        switch (style) {
        case PanelLine::Style::Heading:
            return {"Sans Bold 14", 0.92, 0.93, 0.95, 10.0};
        case PanelLine::Style::Label:
            return {"Sans Bold 9", 0.55, 0.70, 0.95, 6.0};
        case PanelLine::Style::Hint:
            return {"Sans 9", 0.62, 0.62, 0.62, 0.0};
        case PanelLine::Style::Text:
            break;
        }
        return {"Sans 11", 0.92, 0.93, 0.95, 0.0};
    };
    // Lays a line out; its height in points.
    auto measure = [&](const PanelLine& line) {
        PangoFontDescription* description = pango_font_description_from_string(lookOf(line.style).font);
        pango_layout_set_font_description(layout, description);
        pango_font_description_free(description);
        // An empty line is laid out as one space, so it still takes a line's height in its own
        // font.
        pango_layout_set_text(layout, line.text.empty() ? " " : line.text.c_str(), -1);
        int lw = 0, lh = 0;
        pango_layout_get_pixel_size(layout, &lw, &lh);
        return static_cast<double>(lh);
    };
    auto draw = [&](const PanelLine& line, double at) {
        const Look look = lookOf(line.style);
        // The layout holds only the last line measured, so this loads the right text and font
        // whatever was measured before.
        measure(line);
        cairo_set_source_rgb(cr, look.r, look.g, look.b);
        cairo_move_to(cr, margin, at);
        pango_cairo_show_layout(cr, layout);
    };

    double footerTop = points.height - margin;
    for (auto it = footer.rbegin(); it != footer.rend(); ++it) {
        const double h = measure(*it);
        if (footerTop - h < margin) break;
        footerTop -= h + 2.0;
        draw(*it, footerTop);
        if (std::next(it) != footer.rend()) footerTop -= lookOf(it->style).gapBefore;
    }
    for (const PanelLine& line : lines) {
        const double gap = y > margin ? lookOf(line.style).gapBefore : 0.0;
        const double h = measure(line);
        // Stops at the first line that does not fit, even if a shorter one follows, so the text
        // never skips a line in the middle. Six points stay clear above the footer.
        if (y + gap + h > footerTop - 6.0) break;
        y += gap;
        draw(line, y);
        y += h + 2.0;
    }
    g_object_unref(layout);
    cairo_destroy(cr);
    // Drawing still pending must reach the surface's memory before the pixels are read directly.
    cairo_surface_flush(surface);
    out.initWithPremultipliedARGB32(cairo_image_surface_get_data(surface), w, h,
                                    cairo_image_surface_get_stride(surface));
    cairo_surface_destroy(surface);
    return out;
}

} // namespace Velm::Viewer
