#pragma once
// The node of one floor: its image levels with their scale thresholds, showing
// the level that suits the current map scale as a TileMap centred on the floor.
#include <memory>
#include <string>
#include <vector>

#include "mapview/tiles/TileGrid.h"
#include "mapview/tiles/TileMap.h"
#include "platform/Sprite.h"

namespace Velm::Data {
class Map;
}

namespace Velm::MapView {

class MultiLevelTileMap : public Platform::Sprite {
public:
    using MapInfo = TileLevelInfo;

    // Sizes in whole points. Null (with a log line) when the tile size or the floor size is not positive.
    static std::shared_ptr<MultiLevelTileMap> createWithPrefix(const std::string& remotePrefix,
                                                               const std::string& localPrefix, int tileSize, int width,
                                                               int height);

    // The floor node of a venue map: tile URLs under tileUrlPrefix + map id, the
    // cache under "maps/<map id>", sizes in points at `contentScale` pixels per
    // point, one level per map image in the map's order. Without `trustCache`
    // (a floor switched to with an animation) no level trusts unrecorded cached tiles.
    static std::shared_ptr<MultiLevelTileMap> createForMap(const Data::Map& map, const std::string& tileUrlPrefix,
                                                           float contentScale, bool trustCache = true);

    // Appends a level; one without a positive size is left out with a log line.
    void addMap(int zoomLevel, float threshold, int width, int height, const std::string& version,
                const std::string& cacheVersion);
    // Called every frame with the map scale; builds a new level grid when the chosen level changes.
    void setMapScale(float scale);
    // True while the level shown is not zoom level 0 (also before any is shown).
    bool isShowingOutlineMap() const { return currentZoomLevel != 0; }

    const std::vector<MapInfo>& getLevels() const { return levels; }
    const std::string& getRemotePrefix() const { return remotePrefix; }
    const std::string& getLocalPrefix() const { return localPrefix; }
    int getTileSize() const { return tileSize; }
    int getCurrentZoomLevel() const { return currentZoomLevel; }
    float getCurrentMapScale() const { return currentMapScale; }
    TileMap* getCurrentLevelNode() const { return currentLevelNode; }

    MultiLevelTileMap() = default;

private:
    std::vector<MapInfo> levels;
    std::string remotePrefix;
    std::string localPrefix;
    int tileSize = 0;
    int width = 0;
    int height = 0;
    int currentZoomLevel = -1;
    float currentMapScale = 0.0f;
    TileMap* currentLevelNode = nullptr;
    std::shared_ptr<Platform::Node> spareLayer_; // the first child; stays empty
    std::shared_ptr<Platform::Node> levelLayer_; // holds currentLevelNode
};

} // namespace Velm::MapView
