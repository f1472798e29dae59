/*
 * Draws a placeholder PNG for each image name a venue refers to. imageNames gathers the names into
 * a sorted set, and writeImages picks a size and a drawing function from each name's prefix, draws
 * on a fresh surface, encodes it in memory and hands the bytes to FileUtils. Colours, glyphs and
 * stripe lengths come from a hash of the name and not from random numbers, so a name gives the
 * same picture on each run.
 */
#include "ImageRenderer.h"

#include <cairo.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>
#include <vector>

#include "platform/FileUtils.h"

namespace VenueGen {
namespace {

void collectCategory(const Category& c, std::set<std::string>& out) {
    if (!c.image.empty()) out.insert(c.image);
    for (const auto& child : c.children) collectCategory(child, out);
}

// 32-bit FNV-1a: xor in a byte, then multiply, relying on unsigned wrap-around. The unsigned char
// keeps bytes above 127 from being sign-extended, which would make the hash depend on the
// platform's char.
std::uint32_t fnv(const std::string& s) {
    std::uint32_t h = 2166136261u;
    for (unsigned char ch : s) {
        h ^= ch;
        h *= 16777619u;
    }
    return h;
}

void rgb(cairo_t* cr, std::uint32_t c, double alpha = 1.0) {
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, alpha);
}

// A colour of a small fixed palette, picked by the name.
std::uint32_t paletteColour(const std::string& name) {
    static const std::uint32_t palette[] = {0x1F77B4, 0x2CA02C, 0xD62728, 0x9467BD, 0xE377C2,
                                            0x17BECF, 0xFF7F0E, 0x8C564B, 0x3B6EA8, 0x4E9A06};
    // The remainder depends on the palette's length, so adding or removing an entry recolours most
    // names, not just the new ones.
    return palette[fnv(name) % (sizeof palette / sizeof palette[0])];
}

// Builds the path only; the caller fills it. The arcs run clockwise from the top right corner and
// cairo joins them with the straight sides. The new sub-path prevents a line from an earlier
// current point to the first arc. r should be at most half the shorter side.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// A white glyph of simple strokes, one of a few shapes chosen by the name.
void glyph(cairo_t* cr, const std::string& name, double cx, double cy, double size) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, size * 0.12);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Hashes the name with a "#" added, so the shape is taken from another hash value than the
    // colour. The callers fill just before this, which empties the path; a leftover point would be
    // joined to the ring by a line.
    switch (fnv(name + "#") % 4) {
    case 0: // a ring
        cairo_arc(cr, cx, cy, size * 0.32, 0, 2 * M_PI);
        cairo_stroke(cr);
        break;
    case 1: // a plus
        cairo_move_to(cr, cx - size * 0.32, cy);
        cairo_line_to(cr, cx + size * 0.32, cy);
        cairo_move_to(cr, cx, cy - size * 0.32);
        cairo_line_to(cr, cx, cy + size * 0.32);
        cairo_stroke(cr);
        break;
    case 2: // a triangle
        cairo_move_to(cr, cx, cy - size * 0.34);
        cairo_line_to(cr, cx + size * 0.34, cy + size * 0.28);
        cairo_line_to(cr, cx - size * 0.34, cy + size * 0.28);
        cairo_close_path(cr);
        cairo_stroke(cr);
        break;
    default: // three bars
        for (int i = -1; i <= 1; ++i) {
            cairo_move_to(cr, cx - size * 0.3, cy + i * size * 0.22);
            cairo_line_to(cr, cx + size * 0.3, cy + i * size * 0.22);
        }
        cairo_stroke(cr);
        break;
    }
}

// Category icon: a coloured rounded square with a glyph.
void drawCategory(cairo_t* cr, const std::string& name, int w, int h) {
    roundedRect(cr, 2, 2, w - 4, h - 4, w * 0.2);
    rgb(cr, paletteColour(name));
    cairo_fill(cr);
    glyph(cr, name, w / 2.0, h / 2.0, w * 0.7);
}

// POI marker: a coloured disc with a white rim and a glyph.
void drawMarker(cairo_t* cr, const std::string& name, int w, int h) {
    // For a 48-pixel marker the white disc has radius 22 and the coloured one 19, which leaves a
    // rim 3 pixels wide.
    cairo_arc(cr, w / 2.0, h / 2.0, w / 2.0 - 2, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
    cairo_arc(cr, w / 2.0, h / 2.0, w / 2.0 - 5, 0, 2 * M_PI);
    rgb(cr, paletteColour(name));
    cairo_fill(cr);
    glyph(cr, name, w / 2.0, h / 2.0, w * 0.55);
}

// Pin: a teardrop pointing down at the bottom centre.
void drawPin(cairo_t* cr, const std::string& name, int w, int h) {
    const double r = w * 0.38, cx = w / 2.0, cy = r + 3;
    cairo_move_to(cr, cx, h - 2);
    // With y pointing down, the arc runs from 144 to 396 degrees: from the lower left over the top
    // to the lower right. cairo adds the line from the tip to the arc's start, and closing the
    // path adds the one back.
    cairo_arc(cr, cx, cy, r, M_PI * 0.8, M_PI * 2.2);
    cairo_close_path(cr);
    rgb(cr, paletteColour(name));
    cairo_fill(cr);
    cairo_arc(cr, cx, cy, r * 0.42, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
}

// Wayfinding sign or banner: a dark plate with an arrow and stripes for the text.
void drawSign(cairo_t* cr, const std::string& name, int w, int h) {
    roundedRect(cr, 1, 1, w - 2, h - 2, 6);
    rgb(cr, 0x203040);
    cairo_fill(cr);
    rgb(cr, 0xF2C230);
    cairo_move_to(cr, 10, h / 2.0);
    // The triangle's tip is at x = 10 and its base to the right of it, so the arrow points left.
    cairo_line_to(cr, 10 + h * 0.4, h * 0.2);
    cairo_line_to(cr, 10 + h * 0.4, h * 0.8);
    cairo_close_path(cr);
    cairo_fill(cr);
    const int stripes = 1 + static_cast<int>(fnv(name) % 2);
    for (int i = 0; i < stripes; ++i) {
        // Each stripe takes its own bits of the hash, giving 0 to 7 and a factor from 0.55 to 0.9.
        // On a 192 by 48 sign that is 124 * 0.55 = 68 to 124 * 0.9 = 112 pixels, starting at x =
        // 52, so it stays inside the plate.
        const double len = (w - h - 20) * (0.55 + 0.4 * ((fnv(name) >> (4 * i)) % 8) / 8.0);
        roundedRect(cr, h + 4, h * (0.3 + 0.28 * i) - 3, len, 6, 3);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill(cr);
    }
}

// Detail picture: a soft gradient with a shop front of simple blocks.
void drawPicture(cairo_t* cr, const std::string& name, int w, int h) {
    const std::uint32_t c = paletteColour(name);
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.93, 0.95, 0.98);
    // Dividing by 400 and adding 0.3 gives a pale form of the colour: each channel lies between
    // 0.3 and about 0.94, so the bottom of the gradient stays lighter than the shop front drawn in
    // c.
    cairo_pattern_add_color_stop_rgb(sky, 1, ((c >> 16) & 0xFF) / 400.0 + 0.3, ((c >> 8) & 0xFF) / 400.0 + 0.3,
                                     (c & 0xFF) / 400.0 + 0.3);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    // The context holds its own reference to its source, so the pattern can be released here.
    cairo_pattern_destroy(sky);
    rgb(cr, c);
    cairo_rectangle(cr, w * 0.1, h * 0.35, w * 0.8, h * 0.55);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.95, 0.97, 1.0);
    for (int i = 0; i < 3; ++i) {
        cairo_rectangle(cr, w * (0.16 + 0.25 * i), h * 0.5, w * 0.18, h * 0.3);
        cairo_fill(cr);
    }
    rgb(cr, 0x333333);
    // The dark band reaches from 0.28 to 0.36 of the height and overlaps the wall's top at 0.35,
    // so no gap shows between them.
    cairo_rectangle(cr, w * 0.1, h * 0.28, w * 0.8, h * 0.08);
    cairo_fill(cr);
}

// rfind with position 0 can only match at the start, so the rest of the string is not searched.
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// cairo calls this repeatedly with pieces of the PNG; closure is the vector that collects them in
// order.
cairo_status_t appendPng(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

bool makeDirs(const std::string& path) {
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string p = path.substr(0, i);
            if (::mkdir(p.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

} // namespace

std::vector<std::string> imageNames(const Venue& v) {
    std::set<std::string> names;
    for (const auto& c : v.categories) collectCategory(c, names);
    for (const auto& p : v.pois) {
        if (!p.markerImage.empty()) names.insert(p.markerImage);
        if (!p.image.empty()) names.insert(p.image);
    }
    // The shared pin is not named by any single POI, so it is added once when there are POIs at
    // all.
    if (!v.pois.empty()) names.insert(kPoiPinImage);
    for (const auto& m : v.markers)
        for (const auto& i : m.images)
            if (!i.empty()) names.insert(i);
    for (const auto& p : v.promotions) {
        if (!p.pinImage.empty()) names.insert(p.pinImage);
        if (!p.bannerIcon.empty()) names.insert(p.bannerIcon);
    }
    return {names.begin(), names.end()};
}

// Stops at the first failure; images written before it stay on disk.
long writeImages(const Venue& venue, const std::string& dir, std::string& error) {
    long written = 0;
    for (const auto& name : imageNames(venue)) {
        // Sizes in pixels at content scale 2.
        int w = 64, h = 64;
        void (*draw)(cairo_t*, const std::string&, int, int) = drawCategory;
        // The wayfinding prefix must be tested before the plain "markers/", which would match it
        // too and draw a disc. A name that matches no prefix keeps the 64 by 64 category icon.
        if (startsWith(name, "markers/wayfinding_")) {
            w = 192, h = 48, draw = drawSign;
        } else if (startsWith(name, "markers/")) {
            w = 48, h = 48, draw = drawMarker;
        } else if (startsWith(name, "pins/") || startsWith(name, "promotions/pin_")) {
            w = 48, h = 64, draw = drawPin;
        } else if (startsWith(name, "promotions/banner_")) {
            w = 256, h = 64, draw = drawSign;
        } else if (startsWith(name, "details/")) {
            w = 320, h = 200, draw = drawPicture;
        }
        const std::string path = dir + "/" + name;
        // Names may contain directories, so the parent is taken from the full path. The slash
        // added above means rfind finds one.
        const std::size_t slash = path.rfind('/');
        if (!makeDirs(path.substr(0, slash))) {
            error = "cannot create " + path.substr(0, slash);
            return -1;
        }
        // A new ARGB32 surface starts fully transparent, so whatever the shape leaves uncovered,
        // such as the corners around a disc, stays see-through.
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(surface);
        draw(cr, name, w, h);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        std::vector<std::uint8_t> png;
        const bool ok = cairo_surface_write_to_png_stream(surface, appendPng, &png) == CAIRO_STATUS_SUCCESS &&
                        Velm::Platform::FileUtils::getInstance().writeDataToFile(png, path);
        cairo_surface_destroy(surface);
        if (!ok) {
            error = "cannot write " + path;
            return -1;
        }
        ++written;
    }
    return written;
}

} // namespace VenueGen
