#pragma once
// The arithmetic of a floor's image pyramid, free of nodes: which level a map
// scale shows, the grid of that level, where each tile sits and is fetched
// from and cached to, and which tiles a visible rectangle touches. The tile
// nodes only apply these results.
#include <string>
#include <vector>

#include "platform/Geometry.h"

namespace Velm::MapView {

// One image level of a floor (copied by value).
struct TileLevelInfo {
    int zoomLevel = 0; // the level id used in URLs and cache paths
    float threshold = 0.0f; // the smallest map scale at which the level may be shown
    int width = 0; // level image size in points
    int height = 0;
    std::string version; // version of the level's tiles on the server
    std::string cacheVersion; // version trusted for cached tiles without a recorded one
};

namespace TileGrid {

// Index of the level a scale shows: the first whose threshold <= scale, else
// the last one (also for a scale that is not a number). -1 without levels.
int chooseLevel(const std::vector<TileLevelInfo>& levels, float scale);

// Halvings of the level's longer side until it fits in one tile.
int depthFor(int width, int height, int tileSize);

// "<prefix>/<zoom>/<version>/<depth>/" and "<prefix>/<zoom>/".
std::string remoteDirectory(const std::string& remotePrefix, int zoomLevel, const std::string& version, int depth);
std::string localDirectory(const std::string& localPrefix, int zoomLevel);
// "<dir><row>/<column>.png" and "<dir><row>_<column>.png"; row 0 is the image's top row.
std::string tileURL(const std::string& remoteDirectory, int imageRow, int column);
std::string tileCachePath(const std::string& localDirectory, int imageRow, int column);

// The grid of one level. Grid rows count from the bottom of the node (i = 0)
// upwards; image rows from the top of the image.
struct Layout {
    int rows = 0;
    int columns = 0;
    int tileWidth = 0;
    int tileHeight = 0;
    int levelHeight = 0;

    // Rows and columns to cover the level with whole tiles (empty for a tile size that is not positive).
    static Layout forLevel(int levelWidth, int levelHeight, int tileWidth, int tileHeight);
    int imageRow(int gridRow) const { return rows - 1 - gridRow; }
    // The tile's frame in the level node's space: a partial bottom row keeps
    // the remainder's height and the rows above close up onto it.
    Platform::Rect frame(int gridRow, int column) const;
};

struct TileRef {
    int imageRow = 0;
    int column = 0;
    bool operator==(const TileRef& o) const { return imageRow == o.imageRow && column == o.column; }
};

// What a camera sees of one floor.
struct FloorView {
    int levelIndex = -1; // into the floor's levels; -1 without levels
    int zoomLevel = -1;
    int depth = 0;
    Layout layout;
    float levelScale = 0.0f; // floor width / level width, in whole numbers
    std::vector<TileRef> tiles; // the tiles touching the visible rectangle, bottom row first
};

// The level shown at `mapScale` and its tiles that touch `visibleInFloor`
// (a rectangle in the floor node's space, points, origin bottom-left).
FloorView tilesShown(const std::vector<TileLevelInfo>& levels, int tileSize, int floorWidth, int floorHeight,
                     float mapScale, const Platform::Rect& visibleInFloor);

} // namespace TileGrid
} // namespace Velm::MapView
