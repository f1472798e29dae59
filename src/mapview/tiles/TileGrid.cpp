/*
 * Computes which image level of a floor to show and which of its tiles a visible rectangle
 * touches, without keeping state. tilesShown runs the whole chain: chooseLevel, depthFor,
 * Layout::forLevel, then Layout::frame for the tiles of the grid. MultiLevelTileMap and TileMap
 * call the same functions one by one, so a change here moves the nodes and the computed view
 * together.
 */
#include "mapview/tiles/TileGrid.h"

#include <algorithm>
#include <cstdio>

namespace Velm::MapView::TileGrid {

// The order of the list decides, as the first match wins. With thresholds 1.0, 0.5 and 0.2, scale
// 0.7 gives index 1 and scale 0.1 falls through to index 2.
int chooseLevel(const std::vector<TileLevelInfo>& levels, float scale) {
    if (levels.empty()) return -1;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (levels[i].threshold <= scale) return static_cast<int>(i);
    }
    return static_cast<int>(levels.size()) - 1;
}

int depthFor(int width, int height, int tileSize) {
    int depth = 0;
    int c = std::max(width, height);
    // A tile size that is not positive would never end the halving of 0.
    while (tileSize > 0 && tileSize < c) {
        // The fraction is dropped at each step. For a longer side of 2000 and tiles of 256 the
        // values run 2000, 1000, 500, 250, which makes a depth of 3.
        c = static_cast<int>(c * 0.5);
        ++depth;
    }
    return depth;
}

std::string remoteDirectory(const std::string& remotePrefix, int zoomLevel, const std::string& version, int depth) {
    return remotePrefix + "/" + std::to_string(zoomLevel) + "/" + version + "/" + std::to_string(depth) + "/";
}

std::string localDirectory(const std::string& localPrefix, int zoomLevel) {
    return localPrefix + "/" + std::to_string(zoomLevel) + "/";
}

std::string tileURL(const std::string& remoteDirectory, int imageRow, int column) {
    return remoteDirectory + std::to_string(imageRow) + "/" + std::to_string(column) + ".png";
}

std::string tileCachePath(const std::string& localDirectory, int imageRow, int column) {
    return localDirectory + std::to_string(imageRow) + "_" + std::to_string(column) + ".png";
}

Layout Layout::forLevel(int levelWidth, int levelHeight, int tileWidth, int tileHeight) {
    Layout l;
    l.tileWidth = tileWidth;
    l.tileHeight = tileHeight;
    l.levelHeight = levelHeight;
    if (tileWidth <= 0 || tileHeight <= 0 || levelWidth <= 0 || levelHeight <= 0) return l;
    // Rounds up in whole numbers: a height of 600 with tiles of 256 gives 855 / 256 = 3 rows.
    l.rows = (levelHeight + tileHeight - 1) / tileHeight;
    l.columns = (levelWidth + tileWidth - 1) / tileWidth;
    return l;
}

Platform::Rect Layout::frame(int gridRow, int column) const {
    const int rem = tileHeight > 0 ? levelHeight % tileHeight : 0;
    float y = static_cast<float>(gridRow * tileHeight);
    float h = static_cast<float>(tileHeight);
    // The partial row lies at the bottom. With height 600 and tiles of 256 the remainder is 88:
    // row 0 spans 0 to 88, row 1 moves down by 168 to start at 88, and row 2 runs from 344 to 600.
    if (rem != 0) {
        if (gridRow == 0) {
            h = static_cast<float>(rem);
        } else {
            y -= static_cast<float>(tileHeight - rem);
        }
    }
    return Platform::Rect(static_cast<float>(column * tileWidth), y, static_cast<float>(tileWidth), h);
}

FloorView tilesShown(const std::vector<TileLevelInfo>& levels, int tileSize, int floorWidth, int floorHeight,
                     float mapScale, const Platform::Rect& visibleInFloor) {
    FloorView view;
    view.levelIndex = chooseLevel(levels, mapScale);
    if (view.levelIndex < 0) return view;
    const TileLevelInfo& level = levels[static_cast<std::size_t>(view.levelIndex)];
    view.zoomLevel = level.zoomLevel;
    view.depth = depthFor(level.width, level.height, tileSize);
    view.layout = Layout::forLevel(level.width, level.height, tileSize, tileSize);
    if (level.width <= 0) return view;
    view.levelScale = static_cast<float>(floorWidth / level.width);
    // A level wider than the floor gives a quotient of 0; leaving here, with no tiles listed,
    // avoids dividing by it below.
    if (view.levelScale <= 0.0f) return view;
    // The level node sits at the floor's centre with its anchor in the middle.
    const float s = view.levelScale;
    // Lower left corner of the scaled level in floor space: floor width 1000, level width 300 and
    // scale 3 give 500 - 450 = 50.
    const float ox = floorWidth * 0.5f - level.width * 0.5f * s;
    const float oy = floorHeight * 0.5f - level.height * 0.5f * s;
    const Platform::Rect inLevel((visibleInFloor.getMinX() - ox) / s, (visibleInFloor.getMinY() - oy) / s,
                                 visibleInFloor.size.width / s, visibleInFloor.size.height / s);
    for (int i = 0; i < view.layout.rows; ++i) {
        for (int j = 0; j < view.layout.columns; ++j) {
            if (view.layout.frame(i, j).intersectsRect(inLevel)) {
                view.tiles.push_back({view.layout.imageRow(i), j});
            }
        }
    }
    return view;
}

} // namespace Velm::MapView::TileGrid
