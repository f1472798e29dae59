/*
 * Covers the venue records: the values they derive, their defaults, and what their copies share or
 * own. The first tests build records by hand. The StoreQueryTest ones load a small JSON document
 * into the DataManager singleton, because records such as Map and Device carry ids and find their
 * related records by searching that store. The store and the host are process-wide, so the fixture
 * loads an empty document and puts the former host back after each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/DataManager.h"
#include "data/MapInfo.h"
#include "host/desktop/DesktopHost.h"

using namespace Velm::Data;

// The constructor is given 999 by 999, but the size reported is that of an image. With no zoom
// zero image it is 0 by 0, without falling back to the 10 by 10 image or to the constructor's
// numbers. In the last case 30 by 40 wins over 50 by 60 because it comes first.
TEST(RecordsTest, MapSizeComesFromTheFirstZoomZeroImage) {
    struct Case {
        std::vector<MapImage> images;
        int width, height;
    };
    const Case cases[] = {
        {{}, 0, 0},
        {{MapImage(1, 10, 10, 1, 0.5f, "v", "v")}, 0, 0},
        {{MapImage(1, 10, 10, 1, 0.5f, "v", "v"), MapImage(0, 30, 40, 0, 1, "v", "v"),
          MapImage(0, 50, 60, 0, 1, "v", "v")},
         30,
         40},
    };
    for (const Case& c : cases) {
        Map map(1, "L1", 999, 999, 256, "#fff", 2, 1, false, true, c.images, 0, 0);
        EXPECT_EQ(map.getWidth(), c.width);
        EXPECT_EQ(map.getHeight(), c.height);
    }
}

// The "none" ids differ between types: 0 for PathType, -1 for CustomStepMessage. A check written
// for one does not carry over to the other.
TEST(RecordsTest, SentinelsAndDefaults) {
    EXPECT_EQ(PathType::NONE.getId(), 0);
    EXPECT_EQ(PathType::NONE.getColor(), "#000000");
    EXPECT_FALSE(PathType::NONE.isNotForDisability());
    EXPECT_EQ(CustomStepMessage::NONE.getId(), -1);
    EXPECT_TRUE(CustomStepMessage::NONE.getPaths().empty());
    EXPECT_EQ(POI().getPrimaryPoiCategoryId(), 0);
    EXPECT_EQ(Brand().getPrimaryPoiCategoryId(), 0);
    EXPECT_EQ(Path().getBlueDotStayTime(), 0);
    EXPECT_FALSE(Path().apiDuration);
    EXPECT_EQ(MapInfo().first, 0.0f);
    EXPECT_EQ(MapInfo(1.5f, 2.5f).second, 2.5f);
}

TEST(RecordsTest, SetDurationTimeLeavesReverseDuration) {
    // Duration and disability duration both start at 10 and become 90; the reverse duration of
    // 12.5 is a separate value that the setter leaves alone.
    Path path(1, 1, 1, 2, true, 5, 10, 12.5f, false, false, 5, 10, 30, "Q", {});
    path.setDurationTime(90.0);
    EXPECT_EQ(path.getDuration(), 90.0);
    EXPECT_EQ(path.getDisabilityDuration(), 90.0);
    EXPECT_EQ(path.getDurationReverse(), 12.5f);
}

// The queue key and opening hours live apart from the rest of a path; copies
// and assignments must still carry every field and stay independent.
TEST(RecordsTest, PathCopiesCarryEveryFieldAndTheirOwnExtras) {
    const Schedule hours("08:00", "20:00", 0, {1, 2});
    Path original(7, 3, 10, 11, true, 12.5, 9.0, 4.25f, true, true, 13.5, 10.0, 45, "T1DEP@North", {hours});
    original.apiDuration = true;
    Path assigned;
    {
        Path source = original;
        assigned = source;
        // Changes the source after the assignment: assigned must still read 9.0 below, which fails
        // if the two share state.
        source.setDurationTime(99.0);
    } // the source and its extras are gone
    // Since C++17 the temporary is built directly in the variable, so this is a single copy
    // construction. The loop therefore covers copy assignment and copy construction.
    Path moved = Path(original);
    for (const Path* p : {&assigned, &moved}) {
        EXPECT_EQ(p->getId(), 7);
        EXPECT_EQ(p->getPathTypeId(), 3);
        EXPECT_EQ(p->getStartNodeId(), 10);
        EXPECT_EQ(p->getEndNodeId(), 11);
        EXPECT_TRUE(p->isDirected());
        EXPECT_EQ(p->getDistance(), 12.5);
        EXPECT_EQ(p->getDuration(), 9.0);
        EXPECT_EQ(p->getDurationReverse(), 4.25f);
        EXPECT_TRUE(p->isOutDoor());
        EXPECT_TRUE(p->isNotForDisability());
        EXPECT_EQ(p->getDisabilityDistance(), 13.5);
        EXPECT_EQ(p->getDisabilityDuration(), 10.0);
        EXPECT_EQ(p->getBlueDotStayTime(), 45);
        EXPECT_TRUE(p->apiDuration);
        EXPECT_EQ(p->getQueueTimeKey(), "T1DEP@North");
        // ASSERT rather than EXPECT, because the next lines index element 0.
        ASSERT_EQ(p->getSchedules().size(), 1u);
        EXPECT_EQ(p->getSchedules()[0].getEndsAt(), "20:00");
        EXPECT_EQ(p->getSchedules()[0].getDaysOfWeek(), (std::vector<int>{1, 2}));
    }
    assigned = Path(); // a path without extras replaces one with them
    EXPECT_EQ(assigned.getQueueTimeKey(), "");
    EXPECT_TRUE(assigned.getSchedules().empty());
    EXPECT_EQ(original.getQueueTimeKey(), "T1DEP@North");
}

TEST(RecordsTest, SetDefaultFloorMarksExactlyThatId) {
    // Two records share id 27 on purpose: the setter has to mark every match, not stop at the
    // first.
    DynamicFloor a(27, "L8", false), b(28, "L7", true), c(27, "L8b", false);
    // The building holds pointers to these locals, so the floors must outlive it and its copies.
    DynamicFloorData building(0, {}, {&a, &b, &c}, {});
    building.setDefaultFloor(27);
    EXPECT_TRUE(a.isDefault());
    EXPECT_FALSE(b.isDefault());
    EXPECT_TRUE(c.isDefault());
    // An id that no floor has clears every flag and leaves the building without a default.
    building.setDefaultFloor(99);
    EXPECT_FALSE(a.isDefault() || b.isDefault() || c.isDefault());
    DynamicFloorData copy = building; // copies share the floor records
    copy.setDefaultFloor(28);
    EXPECT_TRUE(b.isDefault());
}

TEST(RecordsTest, CopiesAreDeep) {
    Node node(1, 2, 1, 2, 3, 0, {7});
    node.setPaths({Path(5, 1, 1, 2, true, 1, 1, 0, false, false, 1, 1, 30, "", {})});
    Node copy = node;
    // Empties the original after the copy was made; a shared path list would leave the copy empty
    // too.
    node.setPaths({});
    ASSERT_EQ(copy.getPaths().size(), 1u);
    EXPECT_EQ(copy.getPaths()[0].getId(), 5);
    Promotion promotion(1, 2, 3, "poi", {7, 8}, {{1, "Sale"}}, {}, "", "", 10, {});
    EXPECT_TRUE(promotion.checkIfReferenceListContains(8));
    EXPECT_FALSE(promotion.checkIfReferenceListContains(9));
    EXPECT_EQ(promotion.getMessage(1), "Sale");
    // A promotion's message is an exact lookup: language 2 is absent and gives an empty string,
    // not the "Sale" of language 1.
    EXPECT_EQ(promotion.getMessage(2), "");
    EXPECT_EQ(promotion.getDetail(1), "");
}

// The engine copies the area it stands in on every fix: a copy must not copy a
// million-point outline or a long external id, and the outline is prepared once.
TEST(RecordsTest, AreaCopiesShareTheirOutlineAndItIsPreparedOnce) {
    // {7} has one number and {0, 20, 5} has three, so of these six entries four become outline
    // points. getCoordinates still returns all six.
    std::vector<std::vector<int>> coordinates = {{0, 0}, {10, 0}, {7}, {10, 20}, {0, 20, 5}, {-3, 4}};
    const Velm::Data::Area area(4, 2, true, std::string(1 << 20, 'x'), {}, {{1, "Hall"}}, coordinates);
    const Velm::Data::Area copy = area;
    // Compares addresses, since equal values alone would also pass for a deep copy.
    EXPECT_EQ(&copy.getCoordinates(), &area.getCoordinates());
    EXPECT_EQ(&copy.getExternalId(), &area.getExternalId());
    EXPECT_EQ(copy.getCoordinates(), coordinates);
    EXPECT_EQ(copy.getId(), 4);
    EXPECT_TRUE(copy.getIsRestrictedArea());
    // Only [x, y] entries are outline points.
    const std::vector<glm::vec2> outline = {{0, 0}, {10, 0}, {10, 20}, {-3, 4}};
    EXPECT_EQ(area.getOutline(), outline);
    // The bounds span the outline points: -3 comes from {-3, 4} and 20 from {10, 20}.
    EXPECT_EQ(area.getOutlineBounds().minX, -3.0f);
    EXPECT_EQ(area.getOutlineBounds().maxY, 20.0f);
    const Velm::Data::Area none;
    EXPECT_TRUE(none.getOutline().empty());
    EXPECT_TRUE(none.getExternalId().empty());
}

// The record queries read the process-wide store.
class StoreQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // setHostServices returns the host it replaces, which is kept for TearDown.
        previous = Velm::Host::setHostServices(std::make_shared<Velm::Host::DesktopHost>());
        // POIs 1 and 3 and device 1 are on floor 3, the others on floor 4, so a floor query has
        // records to find and records to leave out. Device 2 names no type, which covers the
        // failed lookup.
        Velm::DataManager::getInstance()->parseJson(R"({
          "languages": [{"id": 1, "code": "en"}, {"id": 2, "code": "zh-hk"}],
          "pois": [{"id": 1, "map_id": 3}, {"id": 2, "map_id": 4}, {"id": 3, "map_id": 3}],
          "devices": [{"id": 1, "map_id": 3, "map_device_type_id": 2}, {"id": 2, "map_id": 4}],
          "map_device_types": [{"id": 2, "threshold": -80}],
          "uuids": [{"id": 0, "content": "U0"}],
          "date_groups": [{"id": 5, "name": "Holidays", "dates": ["2026-12-25"]}]})",
                                                    true);
    }
    void TearDown() override {
        // Runs before the host is put back, so this parse has the same host as the one in SetUp.
        Velm::DataManager::getInstance()->parseJson("{}", true);
        Velm::Host::setHostServices(previous);
    }
    std::shared_ptr<Velm::Host::HostServices> previous;
};

TEST_F(StoreQueryTest, FloorAndDeviceQueries) {
    // Only the id 3 matters here: the queries compare it with each record's map_id.
    Map floor(3, "L3", 0, 0, 256, "", 0, 0, false, false, {}, 0, 0);
    auto pois = floor.getPOIs();
    ASSERT_EQ(pois.size(), 2u);
    EXPECT_EQ(pois[0].getId(), 1);
    EXPECT_EQ(pois[1].getId(), 3);
    ASSERT_EQ(floor.getDevices().size(), 1u);
    // Refers into the store's own vector, so it is valid only until the store is loaded again.
    const Device& device = Velm::DataManager::getInstance()->devices[0];
    EXPECT_EQ(device.getType().getThreshold(), -80);
    // A device without a known type gets a default type with id 0 instead of failing.
    EXPECT_EQ(Velm::DataManager::getInstance()->devices[1].getType().getId(), 0);
    EXPECT_EQ(device.getUUIDString(), "U0");
}

TEST_F(StoreQueryTest, DateGroupLookup) {
    EXPECT_EQ(Schedule("", "", 5, {}).getDateGroup().getName(), "Holidays");
    // No group has id 6, so the lookup returns an empty DateGroup with id 0.
    DateGroup missing = Schedule("", "", 6, {}).getDateGroup();
    EXPECT_EQ(missing.getId(), 0);
    EXPECT_TRUE(missing.getDates().empty());
}

TEST_F(StoreQueryTest, ExactTextVersusResolvedText) {
    LocalizedText onlyEnglish{{1, "Gate"}};
    // Language 2 is in the venue's table, but this text has only entry 1, and CustomStepMessage
    // does not fall back.
    EXPECT_EQ(CustomStepMessage(1, {}, onlyEnglish).getMessage(2), "");
    // Resolved for the engine's language with the English fallback; the argument is not read.
    EXPECT_EQ(Message(1, onlyEnglish).getMessage(2), "Gate");
}
