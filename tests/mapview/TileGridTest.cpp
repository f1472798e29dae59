// The floor pyramid's arithmetic, without a stage: level choice, depth, grid,
// tile frames, addresses and which tiles a visible rectangle touches.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "mapview/tiles/TileGrid.h"

using Velm::MapView::TileLevelInfo;
using Velm::Platform::Rect;
namespace TileGrid = Velm::MapView::TileGrid;

namespace {

std::vector<TileLevelInfo> samplePyramid() {
    // The sample venue's floors: full image, half and quarter.
    return {{0, 0.5f, 2048, 1536, "v1", ""}, {1, 0.25f, 1024, 768, "v1", ""}, {2, 0.0f, 512, 384, "v1", ""}};
}

TEST(TileGridLevelChoice, FirstLevelAtOrBelowTheScaleElseTheLast) {
    const auto levels = samplePyramid();
    struct Case {
        float scale;
        int index;
    } cases[] = {
        {2.0f, 0},  {0.5f, 0}, // equal to a threshold selects that level
        {0.49f, 1}, {0.25f, 1}, {0.1f, 2}, {0.0f, 2}, {-1.0f, 2}, // below every threshold: the last level
    };
    for (const auto& c : cases) EXPECT_EQ(TileGrid::chooseLevel(levels, c.scale), c.index) << "scale " << c.scale;
    EXPECT_EQ(TileGrid::chooseLevel({}, 1.0f), -1);
    // Levels in any order: the first match in list order wins, not the best one.
    const std::vector<TileLevelInfo> unordered = {{2, 0.0f, 512, 384, "", ""}, {0, 0.5f, 2048, 1536, "", ""}};
    EXPECT_EQ(TileGrid::chooseLevel(unordered, 1.0f), 0);
    // A scale that is not a number shows the last level instead of nothing.
    EXPECT_EQ(TileGrid::chooseLevel(levels, std::numeric_limits<float>::quiet_NaN()), 2);
}

TEST(TileGridLayout, DepthRowsColumnsAndThePartialBottomRow) {
    struct Case {
        int width, height, tile;
        int depth, rows, columns;
        float bottomHeight;
    } cases[] = {
        {4096, 4096, 256, 4, 16, 16, 256.0f}, {1000, 600, 256, 2, 3, 4, 88.0f}, // 600 mod 256
        {2048, 1536, 256, 3, 6, 8, 256.0f},   {1024, 768, 128, 3, 6, 8, 128.0f}, // the sample at content scale 2
        {256, 256, 256, 0, 1, 1, 256.0f},     {257, 10, 256, 1, 1, 2, 10.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " / " << c.tile);
        EXPECT_EQ(TileGrid::depthFor(c.width, c.height, c.tile), c.depth);
        const auto layout = TileGrid::Layout::forLevel(c.width, c.height, c.tile, c.tile);
        EXPECT_EQ(layout.rows, c.rows);
        EXPECT_EQ(layout.columns, c.columns);
        EXPECT_FLOAT_EQ(layout.frame(0, 0).size.height, c.bottomHeight);
        // The rows close up: each starts where the one below ends, the top reaches the level's top.
        for (int i = 1; i < layout.rows; ++i)
            EXPECT_FLOAT_EQ(layout.frame(i, 0).getMinY(), layout.frame(i - 1, 0).getMaxY());
        EXPECT_FLOAT_EQ(layout.frame(layout.rows - 1, 0).getMaxY(), static_cast<float>(c.height));
        EXPECT_FLOAT_EQ(layout.frame(0, c.columns - 1).getMinX(), static_cast<float>((c.columns - 1) * c.tile));
    }
    // A tile size that is not positive gives no grid and ends (no endless halving).
    EXPECT_EQ(TileGrid::depthFor(1000, 600, 0), 0);
    EXPECT_EQ(TileGrid::depthFor(1000, 600, -256), 0);
    EXPECT_EQ(TileGrid::Layout::forLevel(1000, 600, 0, 0).rows, 0);
}

TEST(TileGridPaths, RemoteAndLocalAddressesOfATile) {
    const std::string remote = TileGrid::remoteDirectory("http://127.0.0.1:8765/tiles/28", 1, "v547afbc4", 3);
    EXPECT_EQ(remote, "http://127.0.0.1:8765/tiles/28/1/v547afbc4/3/");
    const std::string local = TileGrid::localDirectory("maps/28", 1);
    EXPECT_EQ(local, "maps/28/1/");
    // Image row 0 is the top row; grid row 0 the bottom one.
    const auto layout = TileGrid::Layout::forLevel(1000, 600, 256, 256);
    EXPECT_EQ(layout.imageRow(0), 2);
    EXPECT_EQ(layout.imageRow(2), 0);
    EXPECT_EQ(TileGrid::tileURL(remote, 2, 3), "http://127.0.0.1:8765/tiles/28/1/v547afbc4/3/2/3.png");
    EXPECT_EQ(TileGrid::tileCachePath(local, 2, 3), "maps/28/1/2_3.png");
}

TEST(TileGridVisibleTiles, OnlyTheTilesTouchingTheView) {
    const auto levels = samplePyramid();
    // The whole floor at scale 1: every tile of level 0.
    auto all = TileGrid::tilesShown(levels, 256, 2048, 1536, 1.0f, Rect(0, 0, 2048, 1536));
    EXPECT_EQ(all.zoomLevel, 0);
    EXPECT_EQ(all.depth, 3);
    EXPECT_FLOAT_EQ(all.levelScale, 1.0f);
    EXPECT_EQ(all.tiles.size(), 48u);

    // A view inside one tile of the bottom-left corner (image row 5, column 0).
    auto corner = TileGrid::tilesShown(levels, 256, 2048, 1536, 1.0f, Rect(10, 10, 100, 100));
    ASSERT_EQ(corner.tiles.size(), 1u);
    EXPECT_EQ(corner.tiles[0], (TileGrid::TileRef{5, 0}));

    // Level 1 is drawn at twice its size: a view over the floor's top-right
    // quarter shows its 2 x 2 top-right tiles (image rows 0-1, columns 2-3).
    auto quarter = TileGrid::tilesShown(levels, 256, 2048, 1536, 0.3f, Rect(1100, 800, 900, 700));
    EXPECT_EQ(quarter.zoomLevel, 1);
    EXPECT_FLOAT_EQ(quarter.levelScale, 2.0f);
    std::vector<TileGrid::TileRef> expected = {{1, 2}, {1, 3}, {0, 2}, {0, 3}};
    EXPECT_EQ(quarter.tiles, expected);

    // A view beside the floor shows nothing; no levels show nothing.
    EXPECT_TRUE(TileGrid::tilesShown(levels, 256, 2048, 1536, 1.0f, Rect(3000, 0, 100, 100)).tiles.empty());
    EXPECT_EQ(TileGrid::tilesShown({}, 256, 2048, 1536, 1.0f, Rect(0, 0, 10, 10)).levelIndex, -1);
}

} // namespace
