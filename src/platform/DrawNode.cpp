/*
 * Records shapes as point lists and replays them with cairo on every draw. Each drawing method
 * turns its arguments into one or two entries holding a kind, points, a closed flag, a width and a
 * colour; draw then walks the list in the order of recording, so later shapes cover earlier ones.
 * The list is not emptied by drawing, so code that redraws changing content has to call clear
 * first or the shapes pile up.
 */
#include "platform/DrawNode.h"

#include <cmath>

#include "platform/RenderContext.h"

namespace Velm::Platform {

namespace {
std::vector<Vec2> circlePoints(const Vec2& c, float r, float angle, unsigned segments) {
    // Fewer than three segments would enclose no area, and zero would also divide by zero below.
    segments = std::max(3u, segments);
    std::vector<Vec2> pts;
    pts.reserve(segments);
    const float step = 6.283185307179586f / static_cast<float>(segments);
    for (unsigned i = 0; i < segments; ++i) {
        const float a = angle + step * static_cast<float>(i);
        pts.emplace_back(c.x + r * std::cos(a), c.y + r * std::sin(a));
    }
    return pts;
}
} // namespace

std::shared_ptr<DrawNode> DrawNode::create() { return std::make_shared<DrawNode>(); }

void DrawNode::drawDot(const Vec2& center, float radius, const Color4F& color) {
    drawSolidCircle(center, radius, 0.0f, 32, color);
}

void DrawNode::drawSolidRect(const Vec2& o, const Vec2& d, const Color4F& color) {
    // The two arguments are opposite corners, in either order; the other two are made by mixing
    // their coordinates.
    shapes_.push_back({Kind::Fill, {o, Vec2(d.x, o.y), d, Vec2(o.x, d.y)}, true, 0.0f, color});
}

void DrawNode::drawRect(const Vec2& o, const Vec2& d, const Color4F& color) {
    shapes_.push_back({Kind::Hairline, {o, Vec2(d.x, o.y), d, Vec2(o.x, d.y)}, true, 0.0f, color});
}

void DrawNode::drawSolidPoly(const std::vector<Vec2>& v, const Color4F& color) {
    // Fewer than three vertices record nothing, so the shape count stays the same.
    if (v.size() >= 3) {
        shapes_.push_back({Kind::Fill, v, true, 0.0f, color});
    }
}

void DrawNode::drawPolygon(const std::vector<Vec2>& v, const Color4F& fill, float borderWidth, const Color4F& border) {
    if (v.size() < 3) {
        return;
    }
    // The fill is recorded first so that the border is painted over its edge.
    shapes_.push_back({Kind::Fill, v, true, 0.0f, fill});
    if (borderWidth > 0.0f) {
        // A stroke is centred on the outline, so the width is doubled to reach borderWidth points
        // on each side: 3 gives a stroke of 6, half of it over the fill.
        shapes_.push_back({Kind::Stroke, v, true, borderWidth * 2.0f, border});
    }
}

void DrawNode::drawSolidCircle(const Vec2& c, float r, float angle, unsigned segments, const Color4F& color) {
    shapes_.push_back({Kind::Fill, circlePoints(c, r, angle, segments), true, 0.0f, color});
}

void DrawNode::drawCircle(const Vec2& c, float r, float angle, unsigned segments, bool lineToCenter,
                          const Color4F& color) {
    auto pts = circlePoints(c, r, angle, segments);
    if (lineToCenter) {
        // The path goes round to its first point again and then in to the centre, so it is left
        // open. With 4 segments it has 6 points.
        pts.push_back(pts.front());
        pts.push_back(c);
        shapes_.push_back({Kind::Hairline, pts, false, 0.0f, color});
    } else {
        shapes_.push_back({Kind::Hairline, pts, true, 0.0f, color});
    }
}

void DrawNode::drawTriangle(const Vec2& a, const Vec2& b, const Vec2& c, const Color4F& color) {
    shapes_.push_back({Kind::Fill, {a, b, c}, true, 0.0f, color});
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    shapes_.push_back({Kind::Stroke, {from, to}, false, radius * 2.0f, color});
}

void DrawNode::drawLine(const Vec2& from, const Vec2& to, const Color4F& color) {
    shapes_.push_back({Kind::Hairline, {from, to}, false, 0.0f, color});
}

void DrawNode::clear() { shapes_.clear(); }

void DrawNode::draw(RenderContext& ctx) {
    cairo_t* cr = ctx.cr;
    for (const auto& s : shapes_) {
        // Fully transparent shapes stay in the list and still count as content, but cost no cairo
        // calls.
        if (s.points.empty() || s.color.a <= 0.0f) {
            continue;
        }
        cairo_new_path(cr);
        cairo_move_to(cr, s.points[0].x, s.points[0].y);
        for (std::size_t i = 1; i < s.points.size(); ++i) {
            cairo_line_to(cr, s.points[i].x, s.points[i].y);
        }
        if (s.closed) {
            cairo_close_path(cr);
        }
        cairo_set_source_rgba(cr, s.color.r, s.color.g, s.color.b, s.color.a * ctx.opacity);
        switch (s.kind) {
        case Kind::Fill:
            cairo_fill(cr);
            break;
        case Kind::Stroke:
            // This width is in node units and grows with the node's scale, unlike the hairline's.
            cairo_set_line_width(cr, s.width);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_stroke(cr);
            break;
        case Kind::Hairline:
            // One device pixel whatever the node's scale.
            cairo_set_line_width(cr, 1.0 / std::max(1e-6, ctx.deviceScale));
            cairo_stroke(cr);
            break;
        }
    }
}

} // namespace Velm::Platform
