/*
 * Draws a scene into an image with Cairo. render() prepares a surface that it reuses between
 * frames, visit() builds one pass per visible camera, and collect() walks the tree to record draw
 * commands with their matrices, opacity and colour. Each pass is sorted by global order and then
 * replayed. Commands hold raw node pointers, so the nodes must stay alive until the replay ends.
 * visit() stores the current camera's values in members that deviceMatrix() reads, so one camera's
 * collection has to finish before the next begins.
 */
#include "platform/Renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/RenderContext.h"
#include "platform/Scene.h"
#include "platform/Stage.h"

namespace Velm::Platform {

void paintSurface(RenderContext& ctx, cairo_surface_t* surface, double width, double height, double alpha) {
    if (!surface || width <= 0 || height <= 0 || alpha <= 0.0) {
        return;
    }
    const int sw = cairo_image_surface_get_width(surface);
    const int sh = cairo_image_surface_get_height(surface);
    if (sw <= 0 || sh <= 0) {
        return;
    }
    cairo_t* cr = ctx.cr;
    cairo_save(cr);
    // Node space is y up; raster rows run top to bottom.
    cairo_translate(cr, 0, height);
    // The negative y scale turns the raster over. With height 50 and 100 rows, row 0 lands at y =
    // 50 and the bottom edge at y = 0.
    cairo_scale(cr, width / sw, -height / sh);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    // Nearly 1:1 draws skip filtering, which is both faster and sharper. Strong
    // shrinking needs the box filter against aliasing; otherwise bilinear, which
    // costs a fraction of the box filter under rotation.
    const double pixelsPerTexel = ctx.deviceScale * width / sw;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // The off-diagonal terms vanish only without rotation or skew, so a quarter turn does not
    // count as aligned here and stays filtered.
    const bool axisAligned = std::fabs(m.xy) < 1e-9 && std::fabs(m.yx) < 1e-9;
    cairo_filter_t filter = CAIRO_FILTER_BILINEAR;
    if (axisAligned && std::fabs(pixelsPerTexel - 1.0) < 0.01) {
        filter = CAIRO_FILTER_FAST;
    } else if (pixelsPerTexel < 0.6) {
        filter = CAIRO_FILTER_GOOD;
    }
    cairo_pattern_set_filter(pattern, filter);
    // Painting a source without extend is bounded by the image itself; a
    // rectangle path under rotation would go through a full-size mask.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_NONE);
    if (alpha >= 1.0) {
        cairo_paint(cr);
    } else {
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
}

Renderer::Renderer() = default;

Renderer::~Renderer() {
    if (surface_) {
        cairo_surface_destroy(surface_);
    }
}

bool Renderer::deviceMatrix(const Pass& pass, const Mat4& world, cairo_matrix_t& out) const {
    // Without a camera the default mapping applies. In a window 600 points high at scale 2 with no
    // camera offset, the world point (100, 50) lands on pixel (200, 1100).
    if (pass.camera == nullptr || pass.camera->isDefault()) {
        // x right, y flipped; the default camera's centre is the window centre.
        const double s = scale_;
        cairo_matrix_init(&out, world[0][0] * s, -world[0][1] * s, world[1][0] * s, -world[1][1] * s,
                          (world[3][0] - cameraOffset_.x) * s, (win_.height - (world[3][1] - cameraOffset_.y)) * s);
        return true;
    }
    // Project the node's origin and unit axes; an affine map through the three points.
    const Mat4 m = viewProjection_ * world;
    const Vec4 p[3] = {m * Vec4(0, 0, 0, 1), m * Vec4(1, 0, 0, 1), m * Vec4(0, 1, 0, 1)};
    Vec2 q[3];
    for (int i = 0; i < 3; ++i) {
        if (p[i].w <= 1e-6f) {
            return false; // behind the camera
        }
        // After the division by w the visible range is -1 to 1. x = 0 maps to the middle of the
        // window, and y is flipped so that 1 becomes pixel row 0.
        q[i] = Vec2((p[i].x / p[i].w + 1.0f) * 0.5f * win_.width * scale_,
                    (1.0f - p[i].y / p[i].w) * 0.5f * win_.height * scale_);
    }
    // The columns are the projected axes relative to the projected origin: with q[0] = (10, 20)
    // and q[1] = (12, 20), one unit of node x moves 2 pixels right.
    cairo_matrix_init(&out, q[1].x - q[0].x, q[1].y - q[0].y, q[2].x - q[0].x, q[2].y - q[0].y, q[0].x, q[0].y);
    return std::isfinite(out.xx) && std::isfinite(out.yy) && std::isfinite(out.x0) && std::isfinite(out.y0);
}

// Records the subtree in drawing order: children with negative local order, the node itself, then
// the remaining children. An invisible node hides its whole subtree.
void Renderer::collect(Node* node, const Mat4& parentWorld, double parentOpacity, Color3B parentColor,
                       bool parentCascadesOpacity, bool parentCascadesColor, Pass& pass) {
    if (!node->isVisible()) {
        return;
    }
    const Mat4 world = parentWorld * node->getNodeToParentTransform();
    // The parent's value already includes whatever it inherited, so one factor is enough at each
    // level.
    const double opacity = (node->getOpacity() / 255.0) * (parentCascadesOpacity ? parentOpacity : 1.0);
    Color3B color = node->getColor();
    if (parentCascadesColor) {
        // Integer division rounds down: 200 under a parent channel of 128 gives 100.
        color = Color3B(static_cast<std::uint8_t>(color.r * parentColor.r / 255),
                        static_cast<std::uint8_t>(color.g * parentColor.g / 255),
                        static_cast<std::uint8_t>(color.b * parentColor.b / 255));
    }
    // Must come before the loops: they share one index and rely on negative orders standing first.
    node->sortAllChildren();
    const auto& children = node->getChildren();
    std::size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) {
        collect(children[i].get(), world, opacity, color, node->isCascadeOpacityEnabled(),
                node->isCascadeColorEnabled(), pass);
    }
    const unsigned short flag = pass.camera ? pass.camera->getCameraFlag() : 1;
    // Nodes without content of their own still learn whether they are on screen
    // (a placeholder waiting for its image decides from that whether to load it).
    const Size own = node->getContentSize();
    const bool measurable = node->hasContent() || (own.width > 0 && own.height > 0);
    // The camera mask decides for this node alone; children are still visited and tested against
    // their own masks.
    if (measurable && (node->getCameraMask() & flag) != 0) {
        Command c{node, node->getGlobalZOrder(), sequence_++, {}, opacity, color, 1.0};
        if (deviceMatrix(pass, world, c.matrix)) {
            const Size s = node->getContentSize();
            double x0 = 0, y0 = 0, x1 = s.width, y1 = s.height;
            cairo_matrix_transform_point(&c.matrix, &x0, &y0);
            cairo_matrix_transform_point(&c.matrix, &x1, &y1);
            double x2 = 0, y2 = s.height, x3 = s.width, y3 = 0;
            cairo_matrix_transform_point(&c.matrix, &x2, &y2);
            cairo_matrix_transform_point(&c.matrix, &x3, &y3);
            const double minX = std::min({x0, x1, x2, x3}), maxX = std::max({x0, x1, x2, x3});
            const double minY = std::min({y0, y1, y2, y3}), maxY = std::max({y0, y1, y2, y3});
            // Compared in pixels, and bounds that just touch the window edge count as inside.
            const bool inside = !(maxX < 0 || maxY < 0 || minX > win_.width * scale_ || minY > win_.height * scale_);
            node->setInsideBounds(inside);
            // The root of the area scale: axes stretched by 2 and 8 give 4.
            c.deviceScale = std::sqrt(std::fabs(c.matrix.xx * c.matrix.yy - c.matrix.xy * c.matrix.yx));
            // A collapsed node (scale 0) paints nothing, and Cairo refuses singular matrices.
            cairo_matrix_t probe = c.matrix;
            const bool invertible = cairo_matrix_invert(&probe) == CAIRO_STATUS_SUCCESS;
            // A node with an empty content size has no usable bounds, so it is drawn wherever it
            // stands.
            if (node->hasContent() && invertible && (inside || s.width <= 0 || s.height <= 0)) {
                pass.commands.push_back(c);
            }
        } else {
            node->setInsideBounds(false);
        }
    }
    for (; i < children.size(); ++i) {
        collect(children[i].get(), world, opacity, color, node->isCascadeOpacityEnabled(),
                node->isCascadeColorEnabled(), pass);
    }
}

void Renderer::visit(Scene& scene) {
    Stage& stage = Stage::getInstance();
    scale_ = stage.getContentScaleFactor();
    win_ = stage.getWinSize();
    passes_.clear();
    sequence_ = 0;
    drawn_ = 0;
    for (Camera* camera : scene.getCameras()) {
        if (!camera->isVisible()) {
            continue;
        }
        Pass pass{camera, {}};
        if (camera->isDefault()) {
            const Vec3 p = camera->getPosition3D();
            // A camera at the window centre gives a zero offset. In an 800 by 600 window, a camera
            // at (410, 300) gives (10, 0) and shifts the picture 10 points left.
            cameraOffset_ = Vec2(p.x - win_.width / 2.0f, p.y - win_.height / 2.0f);
        } else {
            viewProjection_ = camera->getViewProjectionMatrix();
        }
        // The root inherits nothing: with both cascade flags false, the opacity and colour passed
        // here are ignored.
        collect(&scene, Mat4(1.0f), 1.0, Color3B::WHITE, false, false, pass);
        // Stability keeps tree order among equal values: global orders 0, 1, 0 draw as first,
        // third, second.
        std::stable_sort(pass.commands.begin(), pass.commands.end(),
                         [](const Command& a, const Command& b) { return a.globalZ < b.globalZ; });
        drawn_ += pass.commands.size();
        passes_.push_back(std::move(pass));
    }
}

Image Renderer::render(Scene* scene, const Color4F& clear) {
    Stage& stage = Stage::getInstance();
    const Size px = stage.getWinSizeInPixels();
    // At least one pixel each way, so that an empty window size still yields a usable surface.
    const int w = std::max(1, static_cast<int>(std::lround(px.width)));
    const int h = std::max(1, static_cast<int>(std::lround(px.height)));
    if (!surface_ || surfaceW_ != w || surfaceH_ != h) {
        if (surface_) {
            cairo_surface_destroy(surface_);
        }
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        surfaceW_ = w;
        surfaceH_ = h;
    }
    cairo_t* cr = cairo_create(surface_);
    // The surface still holds the previous frame. The source operator replaces its pixels, alpha
    // included, where normal blending would let it show through a translucent clear colour.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, clear.r, clear.g, clear.b, clear.a);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    // Without a scene the result is just the clear colour.
    if (scene) {
        visit(*scene);
        RenderContext ctx;
        ctx.cr = cr;
        ctx.contentScale = scale_;
        for (auto& pass : passes_) {
            for (auto& c : pass.commands) {
                cairo_save(cr);
                // Sets the matrix outright instead of multiplying, since each command already
                // carries the full mapping to pixels.
                cairo_set_matrix(cr, &c.matrix);
                ctx.opacity = c.opacity;
                ctx.color = c.color;
                ctx.deviceScale = c.deviceScale;
                c.node->draw(ctx);
                cairo_restore(cr);
                // A node that fed Cairo bad numbers must not blank the rest of the frame.
                if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
                    Log::write(LogPriority::Warn, "Renderer", "a node's drawing failed (%s); skipped",
                               cairo_status_to_string(cairo_status(cr)));
                    // A Cairo context stays in its error state and ignores further drawing. A new
                    // context on the same surface keeps what was painted so far.
                    cairo_destroy(cr);
                    cr = cairo_create(surface_);
                    ctx.cr = cr;
                }
            }
        }
    }
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        Log::write(LogPriority::Error, "Renderer", "cairo error: %s", cairo_status_to_string(cairo_status(cr)));
    }
    cairo_destroy(cr);
    // Cairo must finish pending drawing before the pixel memory is read directly.
    cairo_surface_flush(surface_);
    Image image;
    image.initWithPremultipliedARGB32(cairo_image_surface_get_data(surface_), w, h,
                                      cairo_image_surface_get_stride(surface_));
    return image;
}

} // namespace Velm::Platform
