#pragma once
// A node that draws with immediate primitives each frame, at its place in the
// draw order (its global order, then tree order). Coordinates are the node's
// own; line width and point size are in pixels, as a GPU line would be.
#include <functional>
#include <memory>
#include <vector>

#include "platform/Node.h"

namespace Velm::Platform {

class ImmediateDraw {
public:
    explicit ImmediateDraw(RenderContext& context);
    ~ImmediateDraw();
    ImmediateDraw(const ImmediateDraw&) = delete;
    ImmediateDraw& operator=(const ImmediateDraw&) = delete;

    void setColor(const Color4F& color);
    void setLineWidth(float pixels) { lineWidth_ = pixels; }
    void setPointSize(float pixels) { pointSize_ = pixels; }
    // Filled triangles of one colour join without seams.
    void drawTriangle(const Vec2& a, const Vec2& b, const Vec2& c);
    // Every three points one triangle.
    void drawTriangles(const std::vector<Vec2>& points);
    void drawSolidPoly(const std::vector<Vec2>& vertices);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments, float scaleX = 1.0f,
                         float scaleY = 1.0f);
    void drawLine(const Vec2& from, const Vec2& to);
    void drawPoly(const std::vector<Vec2>& vertices, bool closed);
    void drawPoint(const Vec2& point);

private:
    void flush();
    RenderContext& ctx_;
    Color4F color_{1, 1, 1, 1};
    float lineWidth_ = 1.0f;
    float pointSize_ = 1.0f;
    bool pending_ = false;
};

class CustomDraw : public Node {
public:
    using DrawFunction = std::function<void(ImmediateDraw&)>;
    static std::shared_ptr<CustomDraw> create(DrawFunction function = {});

    void setDrawFunction(DrawFunction function) { function_ = std::move(function); }
    // Subclasses may override instead of giving a function.
    virtual void onDraw(ImmediateDraw& draw);

    void draw(RenderContext& context) override;
    bool hasContent() const override { return true; }

private:
    DrawFunction function_;
};

} // namespace Velm::Platform
