#pragma once
// Draws a scene with Cairo into an RGBA image. For each camera (ascending
// depth) the nodes it sees are drawn in order of global order, then tree order
// (children below local order 0 before their parent, the rest after). The
// default camera draws 2D content as a 2D camera would (z ignored, exact for
// the z = 0 plane it looks at); other cameras project each node's plane.
#include <cairo.h>

#include <cstdint>
#include <vector>

#include "platform/Geometry.h"
#include "platform/Image.h"

namespace Velm::Platform {

class Node;
class Scene;
class Camera;

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Works out what each camera sees and tells nodes whether they are on screen.
    void visit(Scene& scene);
    // visit() and then draws into a fresh image of the window's pixel size.
    Image render(Scene* scene, const Color4F& clearColor);

    // Commands of the last visit (for tests and statistics).
    std::size_t getDrawnNodeCount() const { return drawn_; }

private:
    struct Command {
        Node* node;
        float globalZ;
        std::uint64_t sequence;
        cairo_matrix_t matrix;
        double opacity;
        Color3B color;
        double deviceScale;
    };
    struct Pass {
        Camera* camera;
        std::vector<Command> commands;
    };
    void collect(Node* node, const Mat4& parentWorld, double parentOpacity, Color3B parentColor,
                 bool parentCascadesOpacity, bool parentCascadesColor, Pass& pass);
    bool deviceMatrix(const Pass& pass, const Mat4& world, cairo_matrix_t& out) const;

    std::vector<Pass> passes_;
    std::uint64_t sequence_ = 0;
    std::size_t drawn_ = 0;
    float scale_ = 1.0f;
    Size win_;
    Mat4 viewProjection_{1.0f};
    Vec2 cameraOffset_{0.0f};
    cairo_surface_t* surface_ = nullptr;
    int surfaceW_ = 0;
    int surfaceH_ = 0;
};

} // namespace Velm::Platform
