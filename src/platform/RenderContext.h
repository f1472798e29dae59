#pragma once
// What a node's draw() gets: a Cairo context whose user space is the node's own
// space (points, y up), and the displayed opacity and colour.
#include <cairo.h>

#include "platform/Geometry.h"

namespace Velm::Platform {

struct RenderContext {
    cairo_t* cr = nullptr;
    double opacity = 1.0; // displayed opacity, 0..1
    Color3B color; // displayed colour
    float contentScale = 1.0f; // pixels per point
    double deviceScale = 1.0; // pixels per node unit (geometric mean of the axes)
};

// Cairo draws with y down; node space has y up. Draws a top-down raster into
// the rectangle (0, 0, width, height) of node space.
void paintSurface(RenderContext& ctx, cairo_surface_t* surface, double width, double height, double alpha);

} // namespace Velm::Platform
