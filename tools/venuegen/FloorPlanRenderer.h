#pragma once
#include "VenueModel.h"

#include <cairo.h>

#include <functional>
#include <string>

namespace VenueGen {

// Tree depth of a level in the tile URL: halve the larger side until it fits one tile.
int tileDepth(int width, int height, int tileSize);

// The floor plan of one map at one zoom level (zoom 0 is full size, each level halves it).
// The caller owns the returned surface (cairo_surface_destroy).
cairo_surface_t* renderFloorLevel(const Venue& venue, const Floor& floor, int zoomLevel);

// One tile (row 0 is the top of the image), cropped at the image's right and bottom edges.
cairo_surface_t* renderTile(const Venue& venue, const Floor& floor, int zoomLevel, int row, int column);

// Writes every floor's tiles as dir/<map id>/<zoom>/<version>/<depth>/<row>/<column>.png,
// each file through a temporary name and a rename. Returns the number of tiles, or -1 with `error` set.
long writeTiles(const Venue& venue, const std::string& dir, std::string& error,
                const std::function<void(const std::string&)>& progress = {});

} // namespace VenueGen
