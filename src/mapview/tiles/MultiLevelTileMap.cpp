/*
 * Builds the node of one floor and swaps in the tile grid that fits the map scale. createForMap
 * converts a venue map's pixel sizes to points, makes the node through createWithPrefix and
 * appends the map's images as levels. From then on setMapScale does the work: TileGrid picks the
 * level and computes its depth and grid, and a TileMap made from these replaces the one under
 * levelLayer_.
 */
#include "mapview/tiles/MultiLevelTileMap.h"

#include "data/Map.h"
#include "platform/Log.h"

namespace Velm::MapView {

namespace {
const char* const kTag = "MultiLevelTileMap";
}

std::shared_ptr<MultiLevelTileMap> MultiLevelTileMap::createWithPrefix(const std::string& remotePrefix,
                                                                       const std::string& localPrefix, int tileSize,
                                                                       int width, int height) {
    if (tileSize <= 0 || width <= 0 || height <= 0) {
        Platform::Log::write(Platform::LogPriority::Warn, kTag, "no floor for %s: tile size %d, size %d x %d",
                             remotePrefix.c_str(), tileSize, width, height);
        return nullptr;
    }
    auto map = std::make_shared<MultiLevelTileMap>();
    map->remotePrefix = remotePrefix;
    map->localPrefix = localPrefix;
    map->tileSize = tileSize;
    map->width = width;
    map->height = height;
    map->setAnchorPoint(Platform::Vec2(0.5f, 0.5f));
    map->setContentSize(Platform::Size(static_cast<float>(width), static_cast<float>(height)));
    map->spareLayer_ = Platform::Node::create();
    map->levelLayer_ = Platform::Node::create();
    map->addChild(map->spareLayer_);
    map->addChild(map->levelLayer_);
    return map;
}

std::shared_ptr<MultiLevelTileMap> MultiLevelTileMap::createForMap(const Data::Map& map,
                                                                   const std::string& tileUrlPrefix, float contentScale,
                                                                   bool trustCache) {
    // A scale of zero, below zero or not a number counts as 1, which keeps the divisions below
    // defined. The casts cut fractions off: 1025 pixels at scale 2 become 512 points.
    const float s = contentScale > 0.0f ? contentScale : 1.0f;
    auto node = createWithPrefix(tileUrlPrefix + std::to_string(map.getId()), "maps/" + std::to_string(map.getId()),
                                 static_cast<int>(map.getTileSize() / s), static_cast<int>(map.getWidth() / s),
                                 static_cast<int>(map.getHeight() / s));
    if (!node) return nullptr;
    for (const auto& image : map.getMapImages()) {
        node->addMap(image.getZoomLevel(), image.getThreshold(), static_cast<int>(image.getWidth() / s),
                     static_cast<int>(image.getHeight() / s), image.getVersion(),
                     trustCache ? image.getCacheVersion() : std::string());
    }
    return node;
}

void MultiLevelTileMap::addMap(int zoomLevel, float threshold, int levelWidth, int levelHeight,
                               const std::string& version, const std::string& cacheVersion) {
    if (levelWidth <= 0 || levelHeight <= 0) {
        Platform::Log::write(Platform::LogPriority::Warn, kTag, "level %d of %s left out: size %d x %d", zoomLevel,
                             remotePrefix.c_str(), levelWidth, levelHeight);
        return;
    }
    levels.push_back({zoomLevel, threshold, levelWidth, levelHeight, version, cacheVersion});
}

void MultiLevelTileMap::setMapScale(float scale) {
    currentMapScale = scale;
    const int index = TileGrid::chooseLevel(levels, scale);
    if (index < 0) return;
    const MapInfo& level = levels[static_cast<std::size_t>(index)];
    // Compared by zoom level id, so frames that stay on the same level stop here without building
    // anything.
    if (level.zoomLevel == currentZoomLevel) return;

    const int depth = TileGrid::depthFor(level.width, level.height, tileSize);
    const TileGrid::Layout layout = TileGrid::Layout::forLevel(level.width, level.height, tileSize, tileSize);
    // levelLayer_ holds the node and currentLevelNode is a raw pointer to it, so the pointer is
    // cleared together with the removal; otherwise it could dangle.
    if (currentLevelNode) {
        currentLevelNode->removeFromParent();
        currentLevelNode = nullptr;
    }
    auto node = TileMap::createWithPrefix(
        TileGrid::remoteDirectory(remotePrefix, level.zoomLevel, level.version, depth),
        TileGrid::localDirectory(localPrefix, level.zoomLevel), layout.rows, layout.columns, tileSize, tileSize, {},
        level.version, level.cacheVersion, static_cast<float>(level.width), static_cast<float>(level.height));
    // Stored before the null check, so a level whose grid cannot be made is not tried and logged
    // again on each frame.
    currentZoomLevel = level.zoomLevel;
    if (!node) return;
    node->setPosition(Platform::Vec2(width * 0.5f, height * 0.5f));
    // Divided in whole numbers before the cast, as in TileGrid::tilesShown: a floor 1000 wide with
    // a level 300 wide is scaled by 3.
    node->setScale(static_cast<float>(width / level.width));
    levelLayer_->addChild(node);
    currentLevelNode = node.get();
}

} // namespace Velm::MapView
