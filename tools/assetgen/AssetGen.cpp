// Draws the host application's images that the map and AR views name, at
// content scale 2 (pixels = 2 x points). Deterministic: the same Cairo gives the
// same pixels, so the committed assets/ can be checked against a fresh drawing.
//
//   assetgen <dir>           writes every image into dir
//   assetgen --check <dir>   compares dir with a fresh drawing; exit 1 on a difference
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Components run from 0 to 1 and are not multiplied by alpha; set() passes the alpha separately.
struct Rgb {
    double r, g, b;
};
constexpr Rgb kWhite{1, 1, 1};
constexpr Rgb kBlue{0.0, 0.48, 1.0}; // the position dot
constexpr Rgb kSignBlue{0.09, 0.36, 0.75}; // AR signs
constexpr Rgb kRed{0.90, 0.16, 0.16};
constexpr Rgb kOrange{0.98, 0.55, 0.10};
constexpr Rgb kTeal{0.0, 0.55, 0.58};
constexpr Rgb kGrey{0.45, 0.49, 0.55};
constexpr Rgb kDark{0.13, 0.15, 0.18};
constexpr Rgb kYellow{1.0, 0.80, 0.05};

// Replaces the current source, so it also ends the use of a gradient left behind by softShadow.
void set(cairo_t* cr, Rgb c, double a = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, a); }

// Only adds to the path; the caller fills or strokes. The new sub-path keeps cairo_arc from
// drawing a line from the current point to the circle's start, which lets several circles share
// one fill.
void circle(cairo_t* cr, double x, double y, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
}

// Adds four quarter arcs, clockwise from the top right corner; cairo_arc joins each to the one
// before with a straight edge, and closing the path draws the top edge. The radius must be at most
// half the shorter side. At exactly half, as with height 40 and radius 20, the ends become half
// circles.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// The gradient holds alpha out to 0.6 r, because cairo extends the first stop inwards, then fades
// to nothing at r. The gradient stays the current source afterwards, so a caller must set a colour
// before drawing on.
void softShadow(cairo_t* cr, double x, double y, double r, double alpha) {
    cairo_pattern_t* p = cairo_pattern_create_radial(x, y, r * 0.6, x, y, r);
    cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, alpha);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0);
    cairo_set_source(cr, p);
    circle(cr, x, y, r);
    cairo_fill(cr);
    // Drops only this function's reference; the context keeps its own while the pattern is its
    // source.
    cairo_pattern_destroy(p);
}

// A round badge with a white ring, for icons drawn on the map.
void badge(cairo_t* cr, double size, Rgb fill) {
    // For size 56 the centre is 28, the white disc has radius 25 and the coloured one 21, which
    // leaves a ring 4 pixels wide. The shadow reaches radius 28, so only its rim shows around the
    // white. The source is left at the fill colour, so callers set white again before drawing an
    // icon on top.
    const double c = size / 2;
    softShadow(cr, c, c + 1, c, 0.35);
    set(cr, kWhite);
    circle(cr, c, c, c - 3);
    cairo_fill(cr);
    set(cr, fill);
    circle(cr, c, c, c - 7);
    cairo_fill(cr);
}

// ---- glyphs, drawn in a 48 x 48 box, white unless set otherwise ----

void glyphLocation(cairo_t* cr) {
    // Runs from the tip up the left side to (9, 18), over the top half of a circle of radius 15,
    // and back down the right side.
    cairo_move_to(cr, 24, 44);
    cairo_curve_to(cr, 14, 31, 9, 24, 9, 18);
    cairo_arc(cr, 24, 18, 15, kPi, 2 * kPi);
    cairo_curve_to(cr, 39, 24, 34, 31, 24, 44);
    cairo_close_path(cr);
    circle(cr, 24, 18, 6);
    // The outline and the inner circle run the same way round, so the winding rule would fill
    // both. Even-odd turns the inner circle into a hole that shows the background.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

void glyphStairs(cairo_t* cr) {
    cairo_move_to(cr, 6, 42);
    // Each step goes up 8 and then right 9: the first from (6, 42) to (6, 34) and (15, 34), the
    // last ending at (42, 10). The line after the loop drops from there to the base.
    for (int i = 0; i < 4; ++i) {
        cairo_line_to(cr, 6 + i * 9, 42 - (i + 1) * 8);
        cairo_line_to(cr, 6 + (i + 1) * 9, 42 - (i + 1) * 8);
    }
    cairo_line_to(cr, 42, 42);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void glyphEscalator(cairo_t* cr) {
    // Line widths are in box units and scale with the glyph. Round caps add half the width, 2.5,
    // at each end, so the line spans x 3.5 to 44.5.
    cairo_set_line_width(cr, 5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 6, 40);
    cairo_line_to(cr, 16, 40);
    cairo_line_to(cr, 32, 16);
    cairo_line_to(cr, 42, 16);
    cairo_stroke(cr);
    circle(cr, 20, 14, 4);
    cairo_fill(cr);
    cairo_move_to(cr, 17, 22);
    cairo_line_to(cr, 24, 22);
    cairo_line_to(cr, 17, 32);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void glyphLift(cairo_t* cr) {
    cairo_set_line_width(cr, 3);
    roundedRect(cr, 8, 6, 32, 36, 4);
    cairo_stroke(cr);
    // The up and down triangles are two sub-paths of one fill, mirrored about y = 24, the middle
    // of the frame: tips at 11 and 37, bases at 20 and 28.
    cairo_move_to(cr, 24, 11);
    cairo_line_to(cr, 31, 20);
    cairo_line_to(cr, 17, 20);
    cairo_close_path(cr);
    cairo_move_to(cr, 24, 37);
    cairo_line_to(cr, 31, 28);
    cairo_line_to(cr, 17, 28);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// The outline is symmetric about x = 24, so each point on the right has a partner at 48 - x, such
// as 44 and 4 for the wing tips. Moving one side means moving the other.
void glyphPlane(cairo_t* cr) {
    cairo_move_to(cr, 24, 4);
    cairo_curve_to(cr, 27, 4, 27, 8, 27, 12);
    cairo_line_to(cr, 27, 20);
    cairo_line_to(cr, 44, 30);
    cairo_line_to(cr, 44, 34);
    cairo_line_to(cr, 27, 28);
    cairo_line_to(cr, 27, 38);
    cairo_line_to(cr, 32, 42);
    cairo_line_to(cr, 32, 45);
    cairo_line_to(cr, 24, 43);
    cairo_line_to(cr, 16, 45);
    cairo_line_to(cr, 16, 42);
    cairo_line_to(cr, 21, 38);
    cairo_line_to(cr, 21, 28);
    cairo_line_to(cr, 4, 34);
    cairo_line_to(cr, 4, 30);
    cairo_line_to(cr, 21, 20);
    cairo_line_to(cr, 21, 12);
    cairo_curve_to(cr, 21, 8, 21, 4, 24, 4);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// The body takes the caller's colour, while the legs are set to white below, so the caller should
// have white set. Passing the colour behind the glyph as windows makes the windows and lamps look
// cut out.
void glyphTrain(cairo_t* cr, Rgb windows) {
    roundedRect(cr, 10, 6, 28, 30, 7);
    cairo_fill(cr);
    set(cr, windows);
    roundedRect(cr, 14, 11, 20, 10, 2);
    cairo_fill(cr);
    circle(cr, 17, 29, 2.5);
    circle(cr, 31, 29, 2.5);
    cairo_fill(cr);
    set(cr, kWhite);
    cairo_set_line_width(cr, 3);
    // Each move starts a separate segment, so one stroke draws both legs without joining them.
    cairo_move_to(cr, 15, 37);
    cairo_line_to(cr, 11, 44);
    cairo_move_to(cr, 33, 37);
    cairo_line_to(cr, 37, 44);
    cairo_stroke(cr);
}

// Works like glyphTrain: the body uses the caller's source, windows should match the background,
// and the wheels are set to white here.
void glyphBus(cairo_t* cr, Rgb windows) {
    roundedRect(cr, 8, 8, 32, 30, 5);
    cairo_fill(cr);
    set(cr, windows);
    cairo_rectangle(cr, 12, 12, 24, 11);
    cairo_fill(cr);
    circle(cr, 15, 31, 2.5);
    circle(cr, 33, 31, 2.5);
    cairo_fill(cr);
    set(cr, kWhite);
    // The wheels start at y = 38, exactly the lower edge of the body (8 + 30).
    cairo_rectangle(cr, 11, 38, 6, 5);
    cairo_rectangle(cr, 31, 38, 6, 5);
    cairo_fill(cr);
}

// The cover takes the caller's colour; the ring and bar are then drawn over it in inner, which
// looks cut out when it matches the background.
void glyphPassport(cairo_t* cr, Rgb inner) {
    roundedRect(cr, 11, 5, 26, 38, 3);
    cairo_fill(cr);
    set(cr, inner);
    cairo_set_line_width(cr, 2.5);
    circle(cr, 24, 20, 7);
    cairo_stroke(cr);
    cairo_rectangle(cr, 16, 33, 16, 3);
    cairo_fill(cr);
}

void glyphCustoms(cairo_t* cr, Rgb inner) {
    roundedRect(cr, 6, 14, 36, 26, 4);
    cairo_fill(cr);
    cairo_set_line_width(cr, 3);
    // The handle reaches down to y = 17, past the top of the case at 14, so the two join without a
    // gap. It must be stroked before the source changes to inner.
    roundedRect(cr, 17, 7, 14, 10, 3);
    cairo_stroke(cr);
    set(cr, inner);
    cairo_rectangle(cr, 6, 24, 36, 3);
    cairo_fill(cr);
}

void glyphTurn(cairo_t* cr, bool left) {
    if (left) {
        // Points are scaled first and then moved, so x becomes 48 - x: the arrow tip at 42 lands
        // at 6. The mirroring stays on the context after return; the save and restore in glyphInto
        // undo it.
        cairo_translate(cr, 48, 0);
        cairo_scale(cr, -1, 1);
    }
    cairo_set_line_width(cr, 6);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, 14, 44);
    cairo_line_to(cr, 14, 24);
    // The quarter turn leads from (14, 24) up to (22, 16), where the shaft goes on to the right.
    cairo_arc(cr, 22, 24, 8, kPi, 3 * kPi / 2);
    cairo_line_to(cr, 30, 16);
    cairo_stroke(cr);
    // The head starts at x = 28, before the shaft's end at 30, so they overlap and no gap shows.
    cairo_move_to(cr, 28, 6);
    cairo_line_to(cr, 42, 16);
    cairo_line_to(cr, 28, 26);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// Draws a glyph scaled into a size x size image, centred.
void glyphInto(cairo_t* cr, double size, double glyphSize, const std::function<void(cairo_t*)>& glyph) {
    // Save and restore confine whatever the glyph changes, including transform, colour, line style
    // and fill rule. The glyph starts with the caller's colour.
    cairo_save(cr);
    // For size 64 and glyphSize 34 the scale is about 0.71 and the margin 15 on each side.
    const double k = glyphSize / 48.0;
    cairo_translate(cr, (size - glyphSize) / 2, (size - glyphSize) / 2);
    cairo_scale(cr, k, k);
    glyph(cr);
    cairo_restore(cr);
}

// One image: its file name inside the output directory, its size in pixels, and the function that
// draws it on a new, transparent surface of that size.
struct Asset {
    std::string name;
    int width, height;
    std::function<void(cairo_t*)> draw;
};

// Builds the whole list anew on each call, without drawing anything. Names must be unique, because
// main writes each image to a path made from its name and a repeated one would overwrite the
// earlier image. The draw functions run after this returns, so they may capture by value but not
// refer to locals here.
std::vector<Asset> assets() {
    std::vector<Asset> a;

    // ---- the position dot and its arrows ----
    a.push_back({"map_dot@2x.png", 44, 44, [](cairo_t* cr) {
                     // The shadow sits one pixel below the dot and shows only beyond the white
                     // disc's radius of 18.
                     softShadow(cr, 22, 23, 22, 0.35);
                     set(cr, kWhite);
                     circle(cr, 22, 22, 18);
                     cairo_fill(cr);
                     set(cr, kBlue);
                     circle(cr, 22, 22, 13.5);
                     cairo_fill(cr);
                 }});
    // The heading beam: a fan opening upwards from the centre, fading outwards.
    a.push_back({"compass_arrow.png", 160, 160, [](cairo_t* cr) {
                     // The stops are spread between radius 10 and 78, so the one at 0.6 falls at
                     // about 10 + 0.6 x 68 = 51 pixels from the centre.
                     cairo_pattern_t* p = cairo_pattern_create_radial(80, 80, 10, 80, 80, 78);
                     cairo_pattern_add_color_stop_rgba(p, 0, kBlue.r, kBlue.g, kBlue.b, 0.85);
                     cairo_pattern_add_color_stop_rgba(p, 0.6, kBlue.r, kBlue.g, kBlue.b, 0.35);
                     cairo_pattern_add_color_stop_rgba(p, 1, kBlue.r, kBlue.g, kBlue.b, 0.0);
                     cairo_set_source(cr, p);
                     cairo_move_to(cr, 80, 80);
                     // Angles grow clockwise from the right because y points down, so -kPi / 2 is
                     // straight up; 0.55 radians to each side gives a fan of about 63 degrees. The
                     // arc call also draws the first edge from the centre.
                     cairo_arc(cr, 80, 80, 78, -kPi / 2 - 0.55, -kPi / 2 + 0.55);
                     cairo_close_path(cr);
                     cairo_fill(cr);
                     cairo_pattern_destroy(p);
                 }});
    // A plain arrow pointing up through the centre (white, so a tint shows as its colour).
    a.push_back({"arrow@2x.png", 24, 72, [](cairo_t* cr) {
                     set(cr, kWhite);
                     // The shaft and head overlap between y = 20 and 22. Both run clockwise, so
                     // the winding rule fills the overlap as well.
                     cairo_rectangle(cr, 10, 20, 4, 50);
                     cairo_move_to(cr, 12, 2);
                     cairo_line_to(cr, 22, 22);
                     cairo_line_to(cr, 2, 22);
                     cairo_close_path(cr);
                     // Keeps the path so that the outline below follows the same shape; a plain
                     // fill would clear it.
                     cairo_fill_preserve(cr);
                     set(cr, kDark, 0.6);
                     cairo_set_line_width(cr, 1);
                     cairo_stroke(cr);
                 }});
    a.push_back({"Circle.png", 256, 256, [](cairo_t* cr) {
                     set(cr, kWhite);
                     // Radius 127 leaves one clear pixel on each side for the smoothed edge.
                     circle(cr, 128, 128, 127);
                     cairo_fill(cr);
                 }});

    // ---- markers ----
    a.push_back({"icon_poi_blank@2x.png", 56, 56, [](cairo_t* cr) {
                     // The badge leaves grey as the source, hence the white set before the centre
                     // dot.
                     badge(cr, 56, kGrey);
                     set(cr, kWhite);
                     circle(cr, 28, 28, 6);
                     cairo_fill(cr);
                 }});
    a.push_back({"icon_red_dot@2x.png", 16, 16, [](cairo_t* cr) {
                     set(cr, kWhite);
                     circle(cr, 8, 8, 7.5);
                     cairo_fill(cr);
                     set(cr, kRed);
                     circle(cr, 8, 8, 5);
                     cairo_fill(cr);
                 }});
    // A drop pin whose tip is the bottom centre of the image.
    a.push_back({"pin.png", 60, 84, [](cairo_t* cr) {
                     cairo_move_to(cr, 30, 83);
                     // The control point (4, 46) lies straight below the curve's end at (4, 30),
                     // so the side runs smoothly into the arc. The right side mirrors this about x
                     // = 30.
                     cairo_curve_to(cr, 16, 62, 4, 46, 4, 30);
                     cairo_arc(cr, 30, 30, 26, kPi, 2 * kPi);
                     cairo_curve_to(cr, 56, 46, 44, 62, 30, 83);
                     cairo_close_path(cr);
                     set(cr, kRed);
                     cairo_fill_preserve(cr);
                     set(cr, {0.6, 0.08, 0.08});
                     cairo_set_line_width(cr, 2);
                     cairo_stroke(cr);
                     set(cr, kWhite);
                     circle(cr, 30, 30, 10);
                     cairo_fill(cr);
                 }});
    // The route step bubble, a nine-patch: the stretchable centre is x 30..172, y 30..72.
    a.push_back({"img_route_pop.png", 202, 130, [](cairo_t* cr) {
                     // A faint dark copy goes first, moved down 3 pixels, so an edge shows under
                     // the white box. Restoring removes the shift before the white copy is drawn.
                     cairo_save(cr);
                     cairo_translate(cr, 0, 3);
                     // The box spans x 6 to 196 and y 4 to 96. With radius 22 the corners end at x
                     // 28 and 174 and y 26 and 74, outside the stretchable centre, so stretching
                     // does not distort them. A larger radius or a moved box must keep to that.
                     roundedRect(cr, 6, 4, 190, 92, 22);
                     cairo_move_to(cr, 86, 95);
                     cairo_line_to(cr, 101, 120);
                     cairo_line_to(cr, 116, 95);
                     cairo_close_path(cr);
                     set(cr, kDark, 0.18);
                     cairo_fill(cr);
                     cairo_restore(cr);
                     roundedRect(cr, 6, 4, 190, 92, 22);
                     cairo_move_to(cr, 86, 94);
                     cairo_line_to(cr, 101, 118);
                     cairo_line_to(cr, 116, 94);
                     cairo_close_path(cr);
                     set(cr, kWhite);
                     cairo_fill(cr);
                 }});
    // A route arrow pointing up (the route turns it along each leg).
    a.push_back({"map_path_arrow_yellow@2x.png", 28, 28, [](cairo_t* cr) {
                     // Two chevrons, one above the other, form separate closed sub-paths, so a
                     // single fill and a single stroke cover both.
                     cairo_move_to(cr, 14, 3);
                     cairo_line_to(cr, 25, 17);
                     cairo_line_to(cr, 19, 17);
                     cairo_line_to(cr, 14, 11);
                     cairo_line_to(cr, 9, 17);
                     cairo_line_to(cr, 3, 17);
                     cairo_close_path(cr);
                     cairo_move_to(cr, 14, 14);
                     cairo_line_to(cr, 25, 26);
                     cairo_line_to(cr, 19, 26);
                     cairo_line_to(cr, 14, 21);
                     cairo_line_to(cr, 9, 26);
                     cairo_line_to(cr, 3, 26);
                     cairo_close_path(cr);
                     set(cr, kYellow);
                     cairo_fill_preserve(cr);
                     set(cr, {0.55, 0.40, 0.0});
                     cairo_set_line_width(cr, 1.2);
                     cairo_stroke(cr);
                 }});
    a.push_back({"icon_automated_people_mover@2x.png", 64, 64, [](cairo_t* cr) {
                     badge(cr, 64, kTeal);
                     set(cr, kWhite);
                     // The windows get the badge's own colour and so look cut through. The 34
                     // pixel box has a half diagonal of about 24, which fits inside the coloured
                     // disc of radius 25.
                     glyphInto(cr, 64, 34, [](cairo_t* g) { glyphTrain(g, kTeal); });
                 }});
    a.push_back({"icon_tour_hotel_coach@2x.png", 64, 64, [](cairo_t* cr) {
                     badge(cr, 64, kOrange);
                     set(cr, kWhite);
                     glyphInto(cr, 64, 34, [](cairo_t* g) { glyphBus(g, kOrange); });
                 }});

    // ---- AR signs: a left cap holding the icon, repeated centre pieces, a right cap ----
    // Opaque, so that the seams between pieces do not show.
    a.push_back({"pin_checkpoint_left.png", 88, 88, [](cairo_t* cr) {
                     set(cr, kSignBlue);
                     cairo_move_to(cr, 88, 4);
                     cairo_line_to(cr, 40, 4);
                     // The negative direction takes the arc round the left side, through x = 0;
                     // cairo_arc with the same angles would bulge right. The band from y = 4 to 84
                     // must be the same in all three sign pieces, or the joined sign would show
                     // steps.
                     cairo_arc_negative(cr, 40, 44, 40, -kPi / 2, kPi / 2);
                     cairo_line_to(cr, 88, 84);
                     cairo_close_path(cr);
                     cairo_fill(cr);
                 }});
    // Twelve centre pieces make the widest line of a sign's text, so a piece is
    // wide enough for twelve of them to hold two words at 18 points.
    a.push_back({"pin_checkpoint_center.png", 32, 88, [](cairo_t* cr) {
                     set(cr, kSignBlue);
                     // Fills the full width, without a margin at the sides, so that repeated
                     // pieces meet; twelve of them span 384 pixels.
                     cairo_rectangle(cr, 0, 4, 32, 80);
                     cairo_fill(cr);
                 }});
    a.push_back({"pin_checkpoint_right.png", 24, 88, [](cairo_t* cr) {
                     set(cr, kSignBlue);
                     cairo_move_to(cr, 0, 4);
                     cairo_line_to(cr, 4, 4);
                     // A curve does not reach its control points: halfway along, x is (4 + 3 x 24
                     // + 3 x 24 + 4) / 8 = 19, so the cap ends 5 pixels inside the image.
                     cairo_curve_to(cr, 24, 4, 24, 84, 4, 84);
                     cairo_line_to(cr, 0, 84);
                     cairo_close_path(cr);
                     cairo_fill(cr);
                 }});
    // Narrow enough to sit in the three spare centre pieces after the sign's text.
    a.push_back({"frame_distance@2x.png", 88, 44, [](cairo_t* cr) {
                     set(cr, kWhite, 0.95);
                     // Radius 20 is half the height, which makes a pill shape.
                     roundedRect(cr, 2, 2, 84, 40, 20);
                     cairo_fill(cr);
                 }});
    a.push_back({"icon_location@2x.png", 40, 40, [](cairo_t* cr) {
                     set(cr, kWhite);
                     // The hole in the glyph stays transparent, so whatever lies under the image
                     // shows there.
                     glyphInto(cr, 40, 38, glyphLocation);
                 }});
    for (const bool left : {true, false}) {
        // The flag is captured by value because the drawing happens after the loop variable is
        // gone.
        a.push_back({left ? "left_visual_clue@2x.png" : "right_visual_clue@2x.png", 120, 160, [left](cairo_t* cr) {
                         if (left) {
                             // Mirrors x to 120 - x. The tab is symmetric, so only the chevron
                             // changes: its tip moves from 72 to 48. Nothing needs restoring,
                             // since each image gets a context of its own.
                             cairo_translate(cr, 120, 0);
                             cairo_scale(cr, -1, 1);
                         }
                         // A rounded tab with a chevron pointing out at the top; the
                         // lower half holds the target's icon, which the view adds.
                         set(cr, kSignBlue, 0.9);
                         roundedRect(cr, 8, 8, 104, 144, 36);
                         cairo_fill(cr);
                         set(cr, kWhite);
                         cairo_set_line_width(cr, 8);
                         cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                         cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                         cairo_move_to(cr, 50, 30);
                         cairo_line_to(cr, 72, 52);
                         cairo_line_to(cr, 50, 74);
                         cairo_stroke(cr);
                     }});
    }
    a.push_back({"junction_frame_orange@2x.png", 360, 100, [](cairo_t* cr) {
                     set(cr, kOrange, 0.95);
                     roundedRect(cr, 2, 2, 356, 96, 48);
                     cairo_fill(cr);
                 }});
    for (const bool left : {true, false}) {
        a.push_back({left ? "icon_turn_left@2x.png" : "icon_turn_right@2x.png", 60, 60, [left](cairo_t* cr) {
                         set(cr, kWhite);
                         // The flag is captured again for the inner function; glyphInto then
                         // undoes the mirroring that glyphTurn applies for the left arrow.
                         glyphInto(cr, 60, 54, [left](cairo_t* g) { glyphTurn(g, left); });
                     }});
    }
    // The view centres its warning text across the whole plate: no icon, a yellow edge.
    a.push_back({"Rectangle_alert@2x.png", 600, 120, [](cairo_t* cr) {
                     set(cr, kDark, 0.82);
                     roundedRect(cr, 2, 2, 596, 116, 20);
                     cairo_fill(cr);
                     set(cr, kYellow);
                     roundedRect(cr, 2, 2, 596, 10, 5);
                     cairo_fill(cr);
                 }});
    a.push_back({"walk_here_blue_square@2x.png", 240, 240, [](cairo_t* cr) {
                     set(cr, kSignBlue, 0.25);
                     roundedRect(cr, 6, 6, 228, 228, 28);
                     // Keeps the path for the border. The stroke is centred on it, 4 pixels to
                     // each side, so its outer edge is at 6 - 4 = 2 and stays within the image.
                     cairo_fill_preserve(cr);
                     set(cr, kSignBlue, 0.9);
                     cairo_set_line_width(cr, 8);
                     cairo_stroke(cr);
                 }});

    // ---- checkpoint kind icons for the AR signs ----
    struct Kind {
        const char* name;
        std::function<void(cairo_t*)> glyph;
    };
    const Kind kinds[] = {
        {"ar_icon_escalators@2x.png", glyphEscalator},
        {"ar_icon_lift@2x.png", glyphLift},
        {"ar_icon_departures@2x.png", glyphPlane},
        {"ar_icon_apm@2x.png", [](cairo_t* cr) { glyphTrain(cr, kSignBlue); }},
        {"ar_icon_shuttle@2x.png", [](cairo_t* cr) { glyphBus(cr, kSignBlue); }},
        {"ar_icon_immi@2x.png", [](cairo_t* cr) { glyphPassport(cr, kSignBlue); }},
        {"ar_icon_customs@2x.png", [](cairo_t* cr) { glyphCustoms(cr, kSignBlue); }},
    };
    for (const auto& k : kinds) {
        // Copies the function into the closure, because kinds is a local array and is gone by the
        // time the image is drawn.
        auto glyph = k.glyph;
        a.push_back({k.name, 48, 48, [glyph](cairo_t* cr) {
                         set(cr, kWhite);
                         glyphInto(cr, 48, 44, glyph);
                     }});
    }
    // Blue stairs on a white disc (the one kind icon that is not white).
    a.push_back({"icon_stair_blue@2x.png", 48, 48, [](cairo_t* cr) {
                     set(cr, kWhite);
                     circle(cr, 24, 24, 23);
                     cairo_fill(cr);
                     set(cr, kSignBlue);
                     // The stairs take the current source, so blue must be set first. Their 32
                     // pixel box has a half diagonal of about 22.6, just inside the disc's radius
                     // of 23.
                     glyphInto(cr, 48, 32, glyphStairs);
                 }});
    return a;
}

// Draws one asset on a new surface, which the caller owns and must destroy. The antialiasing mode
// is fixed rather than left to the default, and the flush finishes pending drawing before
// difference reads the pixels directly.
cairo_surface_t* render(const Asset& asset) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, asset.width, asset.height);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
    asset.draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return s;
}

// Largest channel difference, or -1 when the sizes differ or the file cannot be read.
int difference(cairo_surface_t* fresh, const std::string& path) {
    // On failure cairo returns a surface in an error state rather than null, so the status check
    // decides and the destroy at the end is valid either way.
    cairo_surface_t* stored = cairo_image_surface_create_from_png(path.c_str());
    int worst = -1;
    if (cairo_surface_status(stored) == CAIRO_STATUS_SUCCESS &&
        cairo_image_surface_get_width(stored) == cairo_image_surface_get_width(fresh) &&
        cairo_image_surface_get_height(stored) == cairo_image_surface_get_height(fresh)) {
        cairo_surface_t* a = fresh;
        // A PNG can load in a pixel format without alpha. Painting it onto an ARGB32 surface gives
        // both images the same layout, so their bytes can be compared one to one.
        cairo_surface_t* b = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(fresh),
                                                        cairo_image_surface_get_height(fresh));
        cairo_t* cr = cairo_create(b);
        cairo_set_source_surface(cr, stored, 0, 0);
        // The source operator copies colour and alpha as they are instead of blending them with
        // the target.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(b);
        worst = 0;
        const int h = cairo_image_surface_get_height(a);
        const int w = cairo_image_surface_get_width(a);
        for (int y = 0; y < h; ++y) {
            // Rows are found by stride, which may be larger than width x 4; the padding is not
            // compared.
            const unsigned char* ra = cairo_image_surface_get_data(a) + y * cairo_image_surface_get_stride(a);
            const unsigned char* rb = cairo_image_surface_get_data(b) + y * cairo_image_surface_get_stride(b);
            // Four bytes per pixel, each compared with its counterpart, so the channel order in
            // memory does not matter. A single byte of 10 against 14 anywhere makes the result at
            // least 4.
            for (int x = 0; x < w * 4; ++x) worst = std::max(worst, std::abs(int(ra[x]) - int(rb[x])));
        }
        cairo_surface_destroy(b);
    }
    cairo_surface_destroy(stored);
    return worst;
}

} // namespace

// Draws each asset once and either writes or compares it. Returns 0 when all went well, 1 when at
// least one image failed, and 2 for wrong arguments.
int main(int argc, char** argv) {
    const bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (!(argc == 2 || check)) {
        std::fprintf(stderr, "usage: assetgen <dir> | assetgen --check <dir>\n");
        return 2;
    }
    // The directory is the last argument in both forms. It must already exist for writing, since
    // writing a PNG creates no directories.
    const std::string dir = std::string(argv[argc - 1]) + "/";
    int failures = 0;
    // A failure is counted and the loop goes on, so one run reports all the images concerned.
    for (const Asset& asset : assets()) {
        cairo_surface_t* s = render(asset);
        const std::string path = dir + asset.name;
        if (check) {
            // A result of -1 means there was nothing comparable; 0 to 2 passes and 3 or more
            // counts as a changed drawing.
            const int d = difference(s, path);
            // A rounding step of a different Cairo build is tolerated; a changed drawing is not.
            if (d < 0 || d > 2) {
                std::fprintf(stderr, "%s: %s\n", asset.name.c_str(),
                             d < 0 ? "missing or of another size" : "differs from a fresh drawing");
                ++failures;
            }
        } else if (cairo_surface_write_to_png(s, path.c_str()) != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "%s: cannot write\n", path.c_str());
            ++failures;
        }
        // Releases the surface from render on each pass, whether the image succeeded or failed.
        cairo_surface_destroy(s);
    }
    if (check) {
        if (failures)
            std::fprintf(stderr, "assets out of date: run assetgen %s\n", argv[2]);
        else
            std::printf("%zu assets current\n", assets().size());
    }
    return failures ? 1 : 0;
}
