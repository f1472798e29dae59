/*
 * Lays out one image level as a grid of URLSprite children, which then load their own images.
 * createWithPrefix makes the tiles row by row from the bottom, and getTile later finds a tile by
 * computing its position in the child list. Tiles must therefore stay the sole children, in the
 * order they were added.
 */
#include "mapview/tiles/TileMap.h"

#include "platform/Log.h"

namespace Velm::MapView {

std::shared_ptr<TileMap> TileMap::createWithPrefix(const std::string& remoteDir, const std::string& localDir, int rows,
                                                   int columns, int tileWidth, int tileHeight,
                                                   const std::vector<std::string>& names, const std::string& version,
                                                   const std::string& cacheVersion, float levelWidth,
                                                   float levelHeight) {
    if (rows <= 0 || columns <= 0 || tileWidth <= 0 || tileHeight <= 0) {
        Platform::Log::write(Platform::LogPriority::Warn, "TileMap", "no tile grid for %s: %d x %d tiles of %d x %d",
                             remoteDir.c_str(), rows, columns, tileWidth, tileHeight);
        return nullptr;
    }
    auto map = std::make_shared<TileMap>();
    map->remoteDir = remoteDir;
    map->rows = rows;
    map->columns = columns;
    map->tileWidth = tileWidth;
    map->tileHeight = tileHeight;
    map->names = names;
    map->version = version;
    map->cacheVersion = cacheVersion;
    map->localDir = localDir;
    map->setAnchorPoint(Platform::Vec2(0.5f, 0.5f));
    map->setContentSize(Platform::Size(levelWidth, levelHeight));

    TileGrid::Layout layout;
    layout.rows = rows;
    layout.columns = columns;
    layout.tileWidth = tileWidth;
    layout.tileHeight = tileHeight;
    layout.levelHeight = static_cast<int>(levelHeight);
    for (int i = 0; i < rows; ++i) {
        // Two row numbers are in use: r counts from the top and goes into the address and cache
        // name, i counts from the bottom and places the tile.
        const int r = layout.imageRow(i);
        for (int j = 0; j < columns; ++j) {
            auto tile = URLSprite::createWithURL(TileGrid::tileURL(remoteDir, r, j),
                                                 TileGrid::tileCachePath(localDir, r, j), version, cacheVersion);
            const Platform::Rect frame = layout.frame(i, j);
            tile->setAnchorPoint(Platform::Vec2(0.0f, 0.0f));
            // Gives the tile an extent before its image is there; once loaded, URLSprite reports
            // the image's own size instead.
            tile->setContentSize(frame.size);
            tile->setPosition(frame.origin);
            map->addChild(tile);
        }
    }
    return map;
}

void TileMap::setOpacity(std::uint8_t opacity) {
    Sprite::setOpacity(opacity);
    // Passed on tile by tile because URLSprite::setOpacity also has to update its image node and
    // stop a running fade.
    for (const auto& child : getChildren()) child->setOpacity(opacity);
}

std::shared_ptr<URLSprite> TileMap::getTile(int imageRow, int column) const {
    if (imageRow < 0 || imageRow >= rows || column < 0 || column >= columns) return nullptr;
    const int i = rows - 1 - imageRow;
    const auto& children = getChildren();
    // Reverses the creation order: in a grid of 3 rows and 4 columns, image row 0 is grid row 2,
    // so column 2 is child 2 * 4 + 2 = 10.
    const std::size_t index = static_cast<std::size_t>(i) * static_cast<std::size_t>(columns) + column;
    if (index >= children.size()) return nullptr;
    return std::static_pointer_cast<URLSprite>(children[index]);
}

} // namespace Velm::MapView
