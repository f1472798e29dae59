/*
 * Draws a venue's floors with cairo and cuts the drawings into PNG tiles. renderFloorLevel paints
 * one floor at one zoom level in layers, from background and neighbouring outlines through areas
 * and corridors to connectors and POIs, so later layers cover earlier ones. writeTiles renders
 * each level once, cuts it row by row, encodes each tile in memory and hands the bytes to
 * FileUtils; renderTile takes the same steps for one tile without writing it. A returned surface
 * belongs to the caller.
 */
#include "FloorPlanRenderer.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <cstdint>
#include <vector>

#include "platform/FileUtils.h"

namespace VenueGen {
namespace {

struct Rgb {
    double r, g, b;
};

// Splits 0xRRGGBB into cairo's 0 to 1 channels: 0xF5A623 gives 245/255, 166/255 and 35/255, about
// 0.96, 0.65 and 0.14.
Rgb hex(unsigned v) { return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0}; }

void setColor(cairo_t* cr, Rgb c, double a = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, a); }

// Only adds a closed polygon to the current path; the caller then fills, strokes or clips with it.
// An empty list adds nothing.
void polygonPath(cairo_t* cr, const std::vector<std::array<int, 2>>& pts) {
    if (pts.empty()) return;
    cairo_move_to(cr, pts[0][0], pts[0][1]);
    for (std::size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i][0], pts[i][1]);
    cairo_close_path(cr);
}

Rgb areaColor(int kind) {
    switch (kind) {
    case 1:
        return hex(0xF7F2E4); // landside
    case 2:
        return hex(0xE6F0FA); // airside
    case 3:
        return hex(0xF8DEDE); // control halls
    default:
        return hex(0xFBFBFB);
    }
}

void drawArea(cairo_t* cr, const Area& a) {
    polygonPath(cr, a.polygon);
    setColor(cr, areaColor(a.kind));
    cairo_fill(cr);
    // Sub-areas come after their parent's fill so that they lie on top of it. Their own mapId is
    // not looked at; the caller checks only the outermost area.
    for (const auto& s : a.subAreas) drawArea(cr, s);
}

// The listed two-digit categories share the colour of their first digit, so 31 to 35 look like 3.
// Unlisted codes, and the 0 passed for a POI without categories, fall to the default grey.
Rgb poiColor(int category) {
    switch (category) {
    case 1:
    case 11:
        return hex(0x9B9B9B);
    case 2:
        return hex(0x4A90D9);
    case 3:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
        return hex(0xF5A623);
    case 4:
    case 41:
    case 42:
    case 43:
        return hex(0xE86A5B);
    case 5:
    case 51:
    case 52:
    case 53:
    case 54:
        return hex(0x7ED321);
    case 6:
    case 61:
    case 62:
    case 63:
        return hex(0x417505);
    case 7:
        return hex(0xD0021B);
    default:
        return hex(0xB8B8B8);
    }
}

// Creates each prefix that ends before a slash, then the whole path: "a/b" makes "a", then "a/b".
// Starting at 1 keeps the leading slash of an absolute path from yielding an empty name. EEXIST
// counts as success, since tiles share their parent directories; after a failure errno still tells
// the reason.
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

// The halving truncates: a larger side of 5000 with 512-pixel tiles goes 2500, 1250, 625, 312,
// which gives depth 4. A side that already fits gives 0.
int tileDepth(int width, int height, int tileSize) {
    int depth = 0;
    int c = std::max(width, height);
    while (tileSize < c) {
        c = static_cast<int>(c * 0.5);
        ++depth;
    }
    return depth;
}

cairo_surface_t* renderFloorLevel(const Venue& v, const Floor& floor, int zoomLevel) {
    // Everything below is drawn in full-size map coordinates and scaled by cairo, line widths
    // included: at zoom 2 the factor is 0.25, so an 11-unit line is 2.75 pixels wide.
    const double s = 1.0 / (1 << zoomLevel);
    int w = v.width >> zoomLevel, h = v.height >> zoomLevel;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, s, s);
    setColor(cr, hex(0xE3E7EC));
    cairo_paint(cr);

    // Other buildings as grey footprints, so the floor sits in its surroundings.
    for (std::size_t bi = 0; bi < v.buildings.size(); ++bi) {
        if (static_cast<int>(bi) == floor.building) continue;
        polygonPath(cr, v.buildings[bi].outline);
        setColor(cr, hex(0xD3D8DF));
        cairo_fill(cr);
    }
    // floor.building must be a valid index into v.buildings; it is not checked here.
    const Building& b = v.buildings[static_cast<std::size_t>(floor.building)];
    // Areas are rectangles; the building's own outline trims them.
    cairo_save(cr);
    polygonPath(cr, b.outline);
    cairo_clip(cr);
    for (const auto& a : v.areas)
        if (a.mapId == floor.mapId) drawArea(cr, a);
    cairo_restore(cr);
    // cairo_clip consumed the path, so the outline is built again. It is stroked after the restore
    // because the clip would cut off the outer half of the line, and the corridors below must not
    // be clipped either.
    polygonPath(cr, b.outline);
    setColor(cr, hex(0x5A6470));
    cairo_set_line_width(cr, 3.0);
    cairo_stroke(cr);

    // Corridors: a pale border under a white walking surface, travelators tinted.
    std::map<int, const Node*> nodes;
    for (const auto& n : v.nodes)
        if (n.mapId == floor.mapId) nodes[n.id] = &n;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // All borders are drawn before any surface; in a single pass the border of one corridor would
    // cut across the white of another where they meet. Widths 11 and 7 leave 2 units of border on
    // each side.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& p : v.paths) {
            // Skipping start > end means a link stored in both directions is stroked once. A path
            // with an end on another floor is dropped by the lookups below.
            if (p.start > p.end || (p.type != 1 && p.type != 8 && p.type != 12)) continue;
            auto a = nodes.find(p.start), c = nodes.find(p.end);
            if (a == nodes.end() || c == nodes.end()) continue;
            cairo_move_to(cr, a->second->x, a->second->y);
            cairo_line_to(cr, c->second->x, c->second->y);
            if (pass == 0) {
                cairo_set_line_width(cr, 11.0);
                setColor(cr, hex(0xC9D1DB));
            } else {
                cairo_set_line_width(cr, 7.0);
                setColor(cr, p.type == 12 ? hex(0xBDEBE0) : hex(0xFFFFFF));
            }
            cairo_stroke(cr);
        }
    }
    // Vertical connectors and transit stops at their nodes, in their path type's colour.
    std::map<int, int> transitAt;
    // emplace keeps the first type found, so a node where several such paths start gets the colour
    // of the earliest in v.paths. The count check also ensures that nodes[id] below finds an entry
    // instead of inserting a null pointer.
    for (const auto& p : v.paths)
        if (p.type >= 2 && p.type != 8 && p.type != 12 && nodes.count(p.start)) transitAt.emplace(p.start, p.type);
    for (const auto& [id, type] : transitAt) {
        const Node* n = nodes[id];
        // Indexed by path type. Types 8 and 12 were filtered out above, and types from 16 up use
        // entry 0, black.
        unsigned colors[] = {0, 0,        0xF5A623, 0xF5A623, 0x8B572A, 0x8B572A, 0x7ED321, 0x7ED321,
                             0, 0xD0021B, 0x9013FE, 0x417505, 0,        0xD0021B, 0xD0021B, 0xD0021B};
        setColor(cr, hex(colors[type < 16 ? type : 0]));
        cairo_rectangle(cr, n->x - 5, n->y - 5, 10, 10);
        cairo_fill(cr);
    }
    for (const auto& p : v.pois) {
        if (p.mapId != floor.mapId) continue;
        setColor(cr, poiColor(p.categories.empty() ? 0 : p.categories.front()), 0.85);
        cairo_rectangle(cr, p.x - p.w / 2, p.y - p.h / 2, p.w, p.h);
        // The preserved path is stroked next as the border; a plain fill would clear it.
        cairo_fill_preserve(cr);
        setColor(cr, hex(0x3C4650), 0.6);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}

static cairo_status_t appendPng(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// Copies one tile out of a level by shifting the level left and up under it. Edge tiles shrink: a
// level 1300 wide with 512-pixel tiles leaves 1300 - 1024 = 276 for column 2. A row or column past
// the right or bottom edge gives null.
static cairo_surface_t* cut(cairo_surface_t* level, int tileSize, int row, int column) {
    int w = cairo_image_surface_get_width(level), h = cairo_image_surface_get_height(level);
    int tw = std::min(tileSize, w - column * tileSize), th = std::min(tileSize, h - row * tileSize);
    if (tw <= 0 || th <= 0) return nullptr;
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_RGB24, tw, th);
    cairo_t* cr = cairo_create(tile);
    cairo_set_source_surface(cr, level, -column * tileSize, -row * tileSize);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(tile);
    return tile;
}

cairo_surface_t* renderTile(const Venue& venue, const Floor& floor, int zoomLevel, int row, int column) {
    cairo_surface_t* level = renderFloorLevel(venue, floor, zoomLevel);
    cairo_surface_t* tile = cut(level, venue.tileSize, row, column);
    cairo_surface_destroy(level);
    return tile;
}

// Stops at the first failure and leaves the tiles already written in place.
long writeTiles(const Venue& venue, const std::string& dir, std::string& error,
                const std::function<void(const std::string&)>& progress) {
    long count = 0;
    for (const auto& floor : venue.floors) {
        if (progress) progress("tiles for map " + std::to_string(floor.mapId) + " (" + floor.name + ")");
        for (const auto& image : floor.images) {
            cairo_surface_t* level = renderFloorLevel(venue, floor, image.zoomLevel);
            int depth = tileDepth(image.width, image.height, venue.tileSize);
            // Rounds up so that a partial last row counts: height 1000 with 512-pixel tiles gives
            // 1511 / 512 = 2 rows. The image's size must agree with the level's, venue size >>
            // zoomLevel; a tile wholly outside the level comes back null and ends the run as a
            // write error.
            int rows = (image.height + venue.tileSize - 1) / venue.tileSize;
            int cols = (image.width + venue.tileSize - 1) / venue.tileSize;
            for (int r = 0; r < rows; ++r) {
                std::string rowDir = dir + "/" + std::to_string(floor.mapId) + "/" + std::to_string(image.zoomLevel) +
                                     "/" + image.version + "/" + std::to_string(depth) + "/" + std::to_string(r);
                if (!makeDirs(rowDir)) {
                    error = "cannot create " + rowDir + ": " + std::strerror(errno);
                    cairo_surface_destroy(level);
                    return -1;
                }
                for (int c = 0; c < cols; ++c) {
                    cairo_surface_t* tile = cut(level, venue.tileSize, r, c);
                    std::string path = rowDir + "/" + std::to_string(c) + ".png";
                    std::vector<std::uint8_t> png;
                    bool ok = tile &&
                              cairo_surface_write_to_png_stream(tile, appendPng, &png) == CAIRO_STATUS_SUCCESS &&
                              Velm::Platform::FileUtils::getInstance().writeDataToFile(png, path);
                    if (tile) cairo_surface_destroy(tile);
                    if (!ok) {
                        error = "cannot write " + path;
                        cairo_surface_destroy(level);
                        return -1;
                    }
                    ++count;
                }
            }
            cairo_surface_destroy(level);
        }
    }
    return count;
}

} // namespace VenueGen
