#pragma once
// Filled and stroked shapes kept until clear(), in the node's space.
// Colours carry their own alpha; the node's displayed opacity multiplies it.
#include <memory>
#include <vector>

#include "platform/Node.h"

namespace Velm::Platform {

class DrawNode : public Node {
public:
    static std::shared_ptr<DrawNode> create();

    void drawDot(const Vec2& center, float radius, const Color4F& color);
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawSolidPoly(const std::vector<Vec2>& vertices, const Color4F& color);
    // Fill and a border of `borderWidth` points (0: no border).
    void drawPolygon(const std::vector<Vec2>& vertices, const Color4F& fill, float borderWidth, const Color4F& border);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, unsigned segments, bool lineToCenter,
                    const Color4F& color);
    void drawTriangle(const Vec2& a, const Vec2& b, const Vec2& c, const Color4F& color);
    // A thick line with round ends, `radius` points on each side.
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    // A one-pixel line.
    void drawLine(const Vec2& from, const Vec2& to, const Color4F& color);
    void clear();
    std::size_t getShapeCount() const { return shapes_.size(); }

    void draw(RenderContext& context) override;
    bool hasContent() const override { return !shapes_.empty(); }

private:
    enum class Kind { Fill, Stroke, Hairline };
    struct Shape {
        Kind kind;
        std::vector<Vec2> points;
        bool closed;
        float width;
        Color4F color;
    };
    std::vector<Shape> shapes_;
};

} // namespace Velm::Platform
