/*
 * Draws primitives straight to cairo for the length of one draw call. Triangles gather in the
 * current cairo path and are filled together by flush, which runs on a colour change, before a
 * line or point, and on destruction. CustomDraw creates such a drawer on each draw and hands it to
 * onDraw, which calls the stored function if there is one.
 */
#include "platform/CustomDraw.h"

#include <cmath>

#include "platform/RenderContext.h"

namespace Velm::Platform {

// Starts from an empty path, so that leftovers on the context do not join the first fill.
ImmediateDraw::ImmediateDraw(RenderContext& context) : ctx_(context) { cairo_new_path(ctx_.cr); }

ImmediateDraw::~ImmediateDraw() { flush(); }

void ImmediateDraw::flush() {
    if (!pending_) {
        return;
    }
    cairo_set_fill_rule(ctx_.cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_source_rgba(ctx_.cr, color_.r, color_.g, color_.b, color_.a * ctx_.opacity);
    cairo_fill(ctx_.cr);
    pending_ = false;
}

void ImmediateDraw::setColor(const Color4F& color) {
    if (color != color_) {
        // Gathered triangles are filled with color_, so they must be painted before it changes.
        flush();
        color_ = color;
    }
}

void ImmediateDraw::drawTriangle(const Vec2& a, const Vec2& b, const Vec2& c) {
    // All counter-clockwise, so that overlaps add up under the winding rule.
    const float cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    // Swapping two corners reverses the direction: (0,0), (0,1), (1,0) has a cross product of -1
    // and is drawn as (0,0), (1,0), (0,1).
    const Vec2& second = cross >= 0.0f ? b : c;
    const Vec2& third = cross >= 0.0f ? c : b;
    cairo_move_to(ctx_.cr, a.x, a.y);
    cairo_line_to(ctx_.cr, second.x, second.y);
    cairo_line_to(ctx_.cr, third.x, third.y);
    cairo_close_path(ctx_.cr);
    pending_ = true;
}

void ImmediateDraw::drawTriangles(const std::vector<Vec2>& p) {
    // One or two points left over at the end are ignored.
    for (std::size_t i = 0; i + 2 < p.size(); i += 3) {
        drawTriangle(p[i], p[i + 1], p[i + 2]);
    }
}

void ImmediateDraw::drawSolidPoly(const std::vector<Vec2>& v) {
    if (v.size() < 3) {
        return;
    }
    // A fan keeps the winding rule consistent with the triangles.
    for (std::size_t i = 1; i + 1 < v.size(); ++i) {
        // Four vertices give the triangles 0-1-2 and 0-2-3.
        drawTriangle(v[0], v[i], v[i + 1]);
    }
}

void ImmediateDraw::drawSolidCircle(const Vec2& c, float r, float angle, unsigned segments, float sx, float sy) {
    segments = std::max(3u, segments);
    const float step = 6.283185307179586f / static_cast<float>(segments);
    std::vector<Vec2> pts;
    pts.reserve(segments);
    for (unsigned i = 0; i < segments; ++i) {
        const float a = angle + step * static_cast<float>(i);
        // The scale is applied after the angle, so it stretches along the node's x and y axes
        // whatever the angle is.
        pts.emplace_back(c.x + r * std::cos(a) * sx, c.y + r * std::sin(a) * sy);
    }
    drawSolidPoly(pts);
}

void ImmediateDraw::drawLine(const Vec2& from, const Vec2& to) { drawPoly({from, to}, false); }

void ImmediateDraw::drawPoly(const std::vector<Vec2>& v, bool closed) {
    if (v.size() < 2) {
        return;
    }
    // Must come before the new path, which would otherwise discard triangles not yet filled; it
    // also keeps the line on top of them.
    flush();
    cairo_t* cr = ctx_.cr;
    cairo_new_path(cr);
    cairo_move_to(cr, v[0].x, v[0].y);
    for (std::size_t i = 1; i < v.size(); ++i) {
        cairo_line_to(cr, v[i].x, v[i].y);
    }
    if (closed) {
        cairo_close_path(cr);
    }
    cairo_set_source_rgba(cr, color_.r, color_.g, color_.b, color_.a * ctx_.opacity);
    // Dividing by the device scale keeps the width in pixels: 2 pixels at scale 4 are 0.5 units.
    // The lower bound prevents a division by zero.
    cairo_set_line_width(cr, lineWidth_ / std::max(1e-6, ctx_.deviceScale));
    cairo_stroke(cr);
}

void ImmediateDraw::drawPoint(const Vec2& p) {
    flush();
    // A 4 pixel point at scale 2 has a half side of 1 unit, centred on p.
    const double half = pointSize_ / std::max(1e-6, ctx_.deviceScale) / 2.0;
    cairo_rectangle(ctx_.cr, p.x - half, p.y - half, 2 * half, 2 * half);
    cairo_set_source_rgba(ctx_.cr, color_.r, color_.g, color_.b, color_.a * ctx_.opacity);
    cairo_fill(ctx_.cr);
}

std::shared_ptr<CustomDraw> CustomDraw::create(DrawFunction function) {
    auto node = std::make_shared<CustomDraw>();
    node->function_ = std::move(function);
    return node;
}

void CustomDraw::onDraw(ImmediateDraw& draw) {
    if (function_) {
        function_(draw);
    }
}

void CustomDraw::draw(RenderContext& context) {
    // Its destructor paints the last gathered triangles when this method returns, so onDraw needs
    // no closing call.
    ImmediateDraw draw(context);
    onDraw(draw);
}

} // namespace Velm::Platform
