#include "GuidancePanel.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>

namespace Velm::Viewer {

Platform::Image GuidancePanel::render(const std::vector<PanelLine>& lines, const Platform::Size& points,
                                      float contentScale) {
    const int w = static_cast<int>(std::lround(points.width * contentScale));
    const int h = static_cast<int>(std::lround(points.height * contentScale));
    Platform::Image out;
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
    pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    for (const PanelLine& line : lines) {
        const char* font = "Sans 11";
        double r = 0.92, g = 0.93, b = 0.95, gapBefore = 0.0;
        switch (line.style) {
        case PanelLine::Style::Heading:
            font = "Sans Bold 14";
            gapBefore = y > margin ? 10.0 : 0.0;
            break;
        case PanelLine::Style::Label:
            font = "Sans Bold 9";
            r = 0.55, g = 0.70, b = 0.95;
            gapBefore = 6.0;
            break;
        case PanelLine::Style::Text:
            break;
        case PanelLine::Style::Hint:
            font = "Sans 9";
            r = g = b = 0.62;
            break;
        }
        PangoFontDescription* description = pango_font_description_from_string(font);
        pango_layout_set_font_description(layout, description);
        pango_font_description_free(description);
        pango_layout_set_text(layout, line.text.empty() ? " " : line.text.c_str(), -1);
        int lw = 0, lh = 0;
        pango_layout_get_pixel_size(layout, &lw, &lh);
        y += gapBefore;
        if (y + lh > points.height - margin) break;
        cairo_set_source_rgb(cr, r, g, b);
        cairo_move_to(cr, margin, y);
        pango_cairo_show_layout(cr, layout);
        y += lh + 2.0;
    }
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    out.initWithPremultipliedARGB32(cairo_image_surface_get_data(surface), w, h, cairo_image_surface_get_stride(surface));
    cairo_surface_destroy(surface);
    return out;
}

} // namespace Velm::Viewer
