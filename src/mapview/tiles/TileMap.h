#pragma once
// One image level of a floor: a grid of URLSprite tiles, bottom row first,
// anchor in the middle, content size = the level image size.
#include <memory>
#include <string>
#include <vector>

#include "mapview/tiles/TileGrid.h"
#include "mapview/tiles/URLSprite.h"
#include "platform/Sprite.h"

namespace Velm::MapView {

class TileMap : public Platform::Sprite {
public:
    // Null (with a log line) for a grid that cannot be laid out (no rows,
    // columns or tile size).
    static std::shared_ptr<TileMap> createWithPrefix(const std::string& remoteDir, const std::string& localDir,
                                                     int rows, int columns, int tileWidth, int tileHeight,
                                                     const std::vector<std::string>& names, const std::string& version,
                                                     const std::string& cacheVersion, float levelWidth,
                                                     float levelHeight);

    // Sets the opacity of the map and of every tile.
    void setOpacity(std::uint8_t opacity) override;

    const std::string& getRemoteDir() const { return remoteDir; }
    const std::string& getLocalDir() const { return localDir; }
    int getRows() const { return rows; }
    int getColumns() const { return columns; }
    // The tile of an image row (0 = top) and column, or null.
    std::shared_ptr<URLSprite> getTile(int imageRow, int column) const;

    TileMap() = default;

private:
    std::string remoteDir;
    int rows = 0;
    int columns = 0;
    int tileWidth = 0;
    int tileHeight = 0;
    std::vector<std::string> names; // kept as given; not read
    std::string version;
    std::string cacheVersion;
    std::string localDir;
};

} // namespace Velm::MapView
