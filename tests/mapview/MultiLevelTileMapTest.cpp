// The floor node: which level it builds for a map scale, how that level's
// tiles are laid out and addressed, and that the tiles the renderer finds on
// screen are the ones the tile grid predicts.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "mapview/TileLoadingFixture.h"
#include "mapview/tiles/MultiLevelTileMap.h"
#include "support/LogCapture.h"

using Velm::MapView::MultiLevelTileMap;
using Velm::MapView::TileMap;
using Velm::Platform::Rect;
using Velm::Platform::Vec2;
using Velm::Testing::LogCapture;
namespace TileGrid = Velm::MapView::TileGrid;

namespace {

class MultiLevelTileMapTest : public Velm::Testing::TileLoadingFixture {
protected:
    // A 1000 x 600 floor with tiles of 256 and three levels, tiles under the server (which has none).
    std::shared_ptr<MultiLevelTileMap> floor() {
        auto map = MultiLevelTileMap::createWithPrefix(server.url("tiles/7"), "maps/7", 256, 1000, 600);
        map->addMap(0, 0.5f, 1000, 600, "v3", "v3");
        map->addMap(1, 0.25f, 500, 300, "v3", "v3");
        map->addMap(2, 0.0f, 250, 150, "v3", "v3");
        return map;
    }
};

TEST_F(MultiLevelTileMapTest, EachLevelChangeBuildsItsGridAndDropsThePreviousOne) {
    auto map = floor();
    EXPECT_EQ(map->getCurrentZoomLevel(), -1);
    EXPECT_TRUE(map->isShowingOutlineMap());
    ASSERT_EQ(map->getChildrenCount(), 2u);

    map->setMapScale(0.6f);
    TileMap* level0 = map->getCurrentLevelNode();
    ASSERT_NE(level0, nullptr);
    EXPECT_EQ(map->getCurrentZoomLevel(), 0);
    EXPECT_FALSE(map->isShowingOutlineMap());
    EXPECT_EQ(level0->getParent(), map->getChildren()[1].get());
    EXPECT_TRUE(map->getChildren()[0]->getChildren().empty());
    EXPECT_EQ(level0->getRemoteDir(), server.url("tiles/7/0/v3/2/"));
    EXPECT_EQ(level0->getLocalDir(), "maps/7/0/");
    EXPECT_EQ(level0->getRows(), 3);
    EXPECT_EQ(level0->getColumns(), 4);
    EXPECT_EQ(level0->getPosition(), Vec2(500, 300));
    EXPECT_FLOAT_EQ(level0->getScale(), 1.0f);
    // The top-left tile is image row 0 at the top of the node; the bottom row is 88 high.
    auto topLeft = level0->getTile(0, 0);
    ASSERT_NE(topLeft, nullptr);
    EXPECT_EQ(topLeft->getURL(), server.url("tiles/7/0/v3/2/0/0.png"));
    EXPECT_EQ(topLeft->getTextureKey(), "maps/7/0/0_0.png");
    EXPECT_EQ(topLeft->getPosition(), Vec2(0, 344));
    auto bottomRight = level0->getTile(2, 3);
    EXPECT_EQ(bottomRight->getPosition(), Vec2(768, 0));
    EXPECT_FLOAT_EQ(bottomRight->getContentSize().height, 88.0f);

    // The same level again keeps its node; a smaller scale builds the next level.
    map->setMapScale(0.9f);
    EXPECT_EQ(map->getCurrentLevelNode(), level0);
    std::weak_ptr<Velm::Platform::Node> oldLevel = map->getChildren()[1]->getChildren()[0];
    map->setMapScale(0.3f);
    TileMap* level1 = map->getCurrentLevelNode();
    ASSERT_NE(level1, nullptr);
    EXPECT_TRUE(oldLevel.expired());
    EXPECT_EQ(map->getChildren()[1]->getChildrenCount(), 1u);
    EXPECT_EQ(level1->getRemoteDir(), server.url("tiles/7/1/v3/1/"));
    EXPECT_FLOAT_EQ(level1->getScale(), 2.0f);
    EXPECT_TRUE(map->isShowingOutlineMap());
    // Below every threshold: the last level.
    map->setMapScale(-3.0f);
    EXPECT_EQ(map->getCurrentZoomLevel(), 2);
    EXPECT_FLOAT_EQ(map->getCurrentMapScale(), -3.0f);
}

TEST_F(MultiLevelTileMapTest, SizesThatCannotMakeAGridAreRefused) {
    LogCapture log;
    EXPECT_EQ(MultiLevelTileMap::createWithPrefix("http://h/1", "maps/1", 0, 1000, 600), nullptr);
    EXPECT_EQ(MultiLevelTileMap::createWithPrefix("http://h/1", "maps/1", -256, 1000, 600), nullptr);
    EXPECT_EQ(MultiLevelTileMap::createWithPrefix("http://h/1", "maps/1", 256, 0, 600), nullptr);
    auto map = MultiLevelTileMap::createWithPrefix("http://h/1", "maps/1", 256, 1000, 600);
    map->addMap(0, 0.5f, 0, 600, "v", "v");
    EXPECT_TRUE(map->getLevels().empty());
    map->setMapScale(1.0f); // no levels: nothing to show
    EXPECT_EQ(map->getCurrentLevelNode(), nullptr);
    EXPECT_TRUE(log.containsFragment("level 0 of http://h/1 left out"));
}

// Renders the floor under several cameras and compares the tiles the
// renderer marks as on screen with the grid's prediction.
TEST_F(MultiLevelTileMapTest, TheTilesOnScreenAreTheOnesTheGridPredicts) {
    auto map = floor();
    scene->addChild(map);
    struct Case {
        float scale;
        Vec2 centre; // floor point at the window's centre
    } cases[] = {{1.0f, {500, 300}}, {2.0f, {100, 100}}, {0.6f, {900, 550}}, {0.3f, {500, 300}}, {3.0f, {980, 20}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "scale " << c.scale << " at " << c.centre.x << "," << c.centre.y);
        map->setMapScale(c.scale);
        map->setScale(c.scale);
        // Anchor in the middle: the floor's centre sits at the position.
        map->setPosition(Vec2(256, 256) - (c.centre - Vec2(500, 300)) * c.scale);
        step();
        step();
        const Vec2 lo = map->convertToNodeSpace(Vec2(0, 0));
        const Vec2 hi = map->convertToNodeSpace(Vec2(512, 512));
        const auto view = TileGrid::tilesShown(map->getLevels(), map->getTileSize(), 1000, 600, c.scale,
                                               Rect(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y));
        TileMap* level = map->getCurrentLevelNode();
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->getScale(), view.levelScale);
        std::vector<TileGrid::TileRef> inside;
        for (int i = 0; i < level->getRows(); ++i) {
            for (int j = 0; j < level->getColumns(); ++j) {
                const int r = level->getRows() - 1 - i;
                if (level->getTile(r, j)->isInsideBounds()) inside.push_back({r, j});
            }
        }
        EXPECT_EQ(inside, view.tiles);
        EXPECT_FALSE(view.tiles.empty());
    }
}

} // namespace
