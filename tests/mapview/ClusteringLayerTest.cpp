// The marker layer over a small hand-made floor: which items show (zoom range,
// focus settings, category flags, landmarks), their labels (which POIs get
// one, truncation, sides, fades), the pin, and taps reported to the host.
#include <gtest/gtest.h>

#include <memory>

#include "data/DataManager.h"
#include "engine/CoreEngine.h"
#include "mapview/MapController.h"
#include "mapview/MapViewFixture.h"
#include "mapview/labels/ClusteringLayer.h"
#include "platform/FileUtils.h"
#include "platform/KeyValueStore.h"
#include "platform/Label.h"
#include "platform/TextureCache.h"
#include "support/LogCapture.h"
#include "support/TemporaryDirectory.h"

namespace {

using Velm::DataManager;
using Velm::Data::Brand;
using Velm::Data::Map;
using Velm::Data::MapImage;
using Velm::Data::Marker;
using Velm::Data::POI;
using Velm::Data::PoiCategory;
using Velm::MapView::Annotation;
using Velm::MapView::ClusteringLayer;
using Velm::MapView::LabelPlacement;
using Velm::MapView::MapController;
using Velm::Platform::Label;
using Velm::Platform::Mat4;
using Velm::Platform::Vec2;

constexpr int kFloor = 1;
constexpr int kUpstairs = 2;

// Categories: 10 shops (details) > 11 fashion; 20 staff only (invisible) > 21 back office;
// 30 landmark > 31 statue; 40 plain. Brand 500 is classed as fashion; brand 999 is unknown.
enum Category {
    kShops = 10,
    kFashion = 11,
    kStaffOnly = 20,
    kBackOffice = 21,
    kLandmark = 30,
    kStatue = 31,
    kPlain = 40
};

// Notes what the layer reports to the host: the ids in order of selection, and how often
// everything was deselected.
struct RecordingCallback : MapController::Callback {
    std::vector<int> selected;
    int deselected = 0;
    void onPOISelect(int poiId) override { selected.push_back(poiId); }
    void onDeselectAllPOI() override { ++deselected; }
};

class ClusteringLayerTest : public Velm::Testing::MapViewFixture {
protected:
    // Swaps the shared store's data for a small hand-made set. The old data is copied out first,
    // and the scene starts only when the new data is complete.
    void SetUp() override {
        MapViewFixture::SetUp();
        ASSERT_TRUE(temporary.ok());
        ASSERT_TRUE(Velm::Platform::KeyValueStore::getInstance().open(temporary.file("store.sqlite")));
        Velm::Engine::CoreEngine::setLangId(1);
        auto* store = DataManager::getInstance();
        saved.maps = store->maps;
        saved.pois = store->pois;
        saved.markers = store->markers;
        saved.index = store->poiCategoryIndex;
        saved.brands = store->brands;
        saved.languages = store->languages;

        // Floors of 800 x 1600 pixels: 400 x 800 points, the window's size.
        store->maps = {floor(kFloor), floor(kUpstairs)};
        store->languages = {{"en", 1}, {"zh-hk", 2}};
        // Parents have to be added before their children, because category() looks the parent up
        // with at(), which throws for an id that is not there yet.
        store->poiCategoryIndex.clear();
        category(kShops, 0, true, false, false);
        category(kFashion, kShops, false, false, false);
        category(kStaffOnly, 0, false, true, false);
        category(kBackOffice, kStaffOnly, false, false, false);
        category(kLandmark, 0, false, false, true);
        category(kStatue, kLandmark, false, false, false);
        category(kPlain, 0, false, false, false);
        store->brands = {{500, Brand(500, {kFashion})}};
        store->pois.clear();
        store->markers.clear();
        scene = runScene();
    }
    // The layer and scene go first, while the store still holds the data they were built from;
    // only then is the old data put back.
    void TearDown() override {
        layer.reset();
        scene.reset();
        auto* store = DataManager::getInstance();
        store->maps = saved.maps;
        store->pois = saved.pois;
        store->markers = saved.markers;
        store->poiCategoryIndex = saved.index;
        store->brands = saved.brands;
        store->languages = saved.languages;
        Velm::Platform::KeyValueStore::getInstance().close();
        MapViewFixture::TearDown();
    }

    static Map floor(int id) {
        return Map(id, "L" + std::to_string(id), 800, 1600, 256, "#FFFFFF", 4.0, 0.25, false, id == kFloor,
                   {MapImage(id, 800, 1600, 0, 0.0f, "1", "1")}, 400.0, 800.0);
    }
    static void category(int id, int parent, bool details, bool invisible, bool landmark) {
        auto& index = DataManager::getInstance()->poiCategoryIndex;
        // A std::map does not move its elements when others are added, so the pointer to the
        // parent stays valid while the index grows.
        PoiCategory* up = parent ? &index.at(parent) : nullptr;
        index[id] = PoiCategory(id, "", {{1, "category " + std::to_string(id)}}, "", "", details, invisible, false,
                                false, false, landmark, up);
    }
    // A POI drawn at world point (x, y) under the identity camera (venue pixels: twice that, y down).
    static void poi(int id, float x, float y, std::vector<int> categories, int brand = 0, std::string name = "",
                    float zoomMin = 0.5f, float zoomMax = 2.0f, int map = kFloor) {
        if (name.empty()) name = "Shop " + std::to_string(id);
        // Turns the world point back into venue pixels: (100, 100) is stored as (200, 1400), that
        // is 100 * 2 and (800 - 100) * 2. The second language gets its own text, so a language
        // change can be seen.
        DataManager::getInstance()->pois.emplace_back(
            id, map, Velm::Data::LocalizedText{{1, name}, {2, "店舖 " + std::to_string(id)}}, false, x * 2,
            (800 - y) * 2, 0.0f, 0.0f, 0.0f, zoomMin, zoomMax, 0, "", "", "", "", "", Velm::Data::LocalizedText{},
            std::vector<int>{}, std::move(categories), std::vector<Velm::Data::Schedule>{}, brand);
    }
    // Uses the same conversion as poi(), with a fixed zoom range of 0.5 to 2.
    static void marker(int id, float x, float y, std::string text, bool responsive) {
        DataManager::getInstance()->markers.emplace_back(
            id, kFloor, x * 2, (800 - y) * 2, 0.0f, 0.5f, 2.0f, 0, Velm::Data::LocalizedText{{1, text}},
            Velm::Data::LocalizedText{}, Velm::Data::LocalizedText{}, responsive, true);
    }

    // Called after a test has filled the store, as the layer takes its items from there. No icons
    // or labels are built yet; the first layout() does that.
    void makeLayer() {
        layer = ClusteringLayer::create();
        scene->addChild(layer);
        layer->setMapId(kFloor, true);
    }
    // Stands for one frame of the map. Scale and transform are separate: a scale of 3 alone tests
    // the zoom rules without moving an item, and only the transform moves items on screen.
    void layout(float scale = 1.0f, Mat4 transform = Mat4(1.0f), float rotation = 0.0f) {
        layer->updateMapScaleAndRotation(transform, scale, rotation);
    }
    // The id must be one the test has added, since the result is dereferenced. Items of a floor
    // that is not on display are found too. It uses EXPECT because ASSERT works only in functions
    // that return void.
    Annotation& item(int poiId) {
        Annotation* a = layer->findAnnotationForPOI(poiId);
        EXPECT_NE(a, nullptr) << poiId;
        return *a;
    }
    // An icon counts as shown only if it was created, is visible and hangs in the scene. An item
    // that never came into range has no icon node at all.
    bool iconShown(int poiId) {
        const Annotation& a = item(poiId);
        return a.iconNode && a.iconNode->isVisible() && a.iconNode->getParent();
    }
    // Gives the length of the label's running fade, or -1 when none is running.
    static float fadeSeconds(const Label& label) {
        auto fade = std::dynamic_pointer_cast<Velm::Platform::FiniteTimeAction>(
            label.getActionByTag(ClusteringLayer::kLabelFadeTag));
        return fade ? fade->getDuration() : -1.0f;
    }

    // Holds the file of the key-value store, so it has to outlast the open store. TearDown closes
    // the store before the members are destroyed.
    Velm::Testing::TemporaryDirectory temporary{"velm-labels"};
    // The store's own data during a test, held by value so that the test can replace the originals
    // freely.
    struct {
        std::vector<Map> maps;
        std::vector<POI> pois;
        std::vector<Marker> markers;
        std::map<int, PoiCategory> index;
        std::map<int, Brand> brands;
        std::map<std::string, int> languages;
    } saved;
    std::shared_ptr<Velm::Platform::Scene> scene;
    std::shared_ptr<ClusteringLayer> layer;
};

TEST_F(ClusteringLayerTest, FocusRulesDecideWhichPOIsMayShow) {
    poi(1, 100, 100, {kFashion});
    poi(2, 100, 200, {kBackOffice}); // under an invisible parent
    poi(3, 100, 300, {kStatue}); // under a landmark
    poi(4, 100, 400, {kPlain}, 500); // a fashion brand
    poi(5, 100, 500, {kStatue, kBackOffice}); // landmark and invisible
    poi(6, 100, 600, {kPlain}, 999); // a brand the store does not know: its own categories count
    poi(7, 100, 700, {kStaffOnly}, 500); // invisible itself, but classed by its brand
    makeLayer();
    const DataManager& store = *DataManager::getInstance();

    // The cases follow the order of the rules. A focus list decides first: listed ids pass at any
    // scale, others only as a landmark in range. Without a list, a focus category is matched
    // against the POI's categories and their parents, again with landmarks let through. With
    // neither, an invisible category hides a POI that is not a landmark in range. A known brand's
    // categories replace the POI's own, so POI 7 counts as fashion and not as staff only.
    struct Case {
        const char* name;
        int poi;
        std::vector<int> focusIds;
        int focusCategory;
        float scale;
        bool passes;
    } cases[] = {
        {"plain POI, no focus", 1, {}, 0, 1.0f, true},
        {"invisible parent", 2, {}, 0, 1.0f, false},
        {"landmark in range", 3, {}, 0, 1.0f, true},
        {"invisible but landmark in range", 5, {}, 0, 1.0f, true},
        {"invisible and landmark out of range", 5, {}, 0, 3.0f, false},
        {"brand decides, not the own category", 7, {}, 0, 1.0f, true},
        {"focus id listed", 2, {2}, 0, 1.0f, true},
        {"focus id listed, out of range", 2, {2}, 0, 3.0f, true},
        {"not in the focus list", 1, {2}, 0, 1.0f, false},
        {"not in the focus list, landmark", 3, {2}, 0, 1.0f, true},
        {"not in the focus list, landmark out of range", 3, {2}, 0, 0.25f, false},
        {"focus category itself", 1, {}, kFashion, 1.0f, true},
        {"focus category is an ancestor", 1, {}, kShops, 1.0f, true},
        {"focus category through the brand", 4, {}, kShops, 1.0f, true},
        {"unknown brand: own categories", 6, {}, kPlain, 1.0f, true},
        {"unrelated category", 2, {}, kShops, 1.0f, false},
        {"unrelated category, landmark", 3, {}, kShops, 1.0f, true},
        {"focus list wins over category", 1, {3}, kFashion, 1.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rule can be asked without a layout, so no icon is needed and each case brings its
        // own scale.
        EXPECT_EQ(ClusteringLayer::passesFocus(item(c.poi), c.focusIds, c.focusCategory, c.scale, store), c.passes);
    }
    // An item with a marker and no POI. The list, the category and the scale are all chosen so
    // that an ordinary POI would be turned down.
    Annotation markerItem;
    Marker m;
    markerItem.marker = &m;
    EXPECT_TRUE(ClusteringLayer::passesFocus(markerItem, {42}, kShops, 9.0f, store)) << "markers always pass";
}

TEST_F(ClusteringLayerTest, ZoomRangeIncludesBothEndsUnlessTheHostFocusesOnThePOI) {
    poi(1, 100, 100, {kShops}, 0, "", 0.5f, 2.0f);
    makeLayer();
    // 0.5 and 2 are exact in binary, so these really test the two ends and not a rounded
    // neighbour.
    for (float scale : {0.5f, 1.0f, 2.0f}) {
        layout(scale);
        EXPECT_TRUE(iconShown(1)) << scale;
    }
    for (float scale : {0.49f, 2.01f}) {
        layout(scale);
        EXPECT_FALSE(iconShown(1)) << scale;
    }
    MapController::getInstance()->setFocusPOIIds({1});
    layout(3.0f);
    EXPECT_TRUE(iconShown(1)) << "a focused POI ignores its zoom range";
    // Checked with ASSERT because the next line follows the pointer.
    ASSERT_NE(item(1).labelNode, nullptr);
    EXPECT_TRUE(item(1).labelNode->isVisible());
    // Off screen it stays hidden all the same.
    layout(3.0f, glm::translate(Mat4(1.0f), glm::vec3(1000, 0, 0)));
    // Moved 1000 points to the right, the icon lies at x = 1100, far past the window's width of
    // 400. Focus lifts the zoom range but not the screen test.
    EXPECT_FALSE(iconShown(1));
}

TEST_F(ClusteringLayerTest, OnlyPOIsWithDetailsOrABrandGetANameLabelAndLongNamesAreCut) {
    poi(1, 100, 100, {kFashion}); // parent has details, not the category itself
    poi(2, 200, 100, {kShops}); // details
    poi(3, 300, 100, {kPlain}, 999); // a brand
    poi(4, 100, 400, {kShops}, 0, "International Transfer Lounge and Business Centre");
    poi(5, 100, 600, {kShops}, 0, "Supercalifragilisticexpialidociousemporiumhall");
    makeLayer();
    layout();
    // The details flag is not inherited: the parent's flag gives this shop no label, although
    // parents do count for focus and visibility.
    EXPECT_EQ(item(1).labelNode, nullptr);
    ASSERT_NE(item(2).labelNode, nullptr);
    EXPECT_EQ(item(2).labelNode->getString(), "Shop 2");
    EXPECT_EQ(item(2).labelNode->getTextColor(), Velm::Platform::Color4B(0, 0, 0, 255));
    // For a label it is enough that a brand is set, even one the store does not know. The focus
    // rules differ here and fall back to the POI's own categories.
    ASSERT_NE(item(3).labelNode, nullptr);

    // A long name is cut at the end of a word, then gets three dots and a fixed box of 96 by 32.
    const Label& cut = *item(4).labelNode;
    EXPECT_EQ(cut.getString(), "International Transfer Lounge...");
    EXPECT_EQ(cut.getDimensions(), Velm::Platform::Size(96, 32));
    // A single long word has no space to cut at, so it stays whole.
    const Label& whole = *item(5).labelNode;
    EXPECT_EQ(whole.getString(), "Supercalifragilisticexpialidociousemporiumhall");
    EXPECT_EQ(item(2).labelNode->getDimensions(), Velm::Platform::Size()) << "short names keep their own size";
    // Icons: no image and no category image, the blank icon; the dot stays hidden.
    EXPECT_EQ(item(3).iconNode->getContentSize(), Velm::Platform::Size(28, 28));
    EXPECT_FALSE(item(3).dotNode->isVisible());
}

TEST_F(ClusteringLayerTest, LabelsMoveAroundEachOtherAndFadeWhenTheyChangeSideOrReappear) {
    // Two branded shops 30 points apart: their lower labels would overlap.
    poi(1, 100, 300, {kPlain}, 999, "Alpha", 0.5f, 4.0f);
    // The two ranges differ so that a scale of 1.6 hides only this shop.
    poi(2, 130, 300, {kPlain}, 999, "Bravo", 0.5f, 1.5f);
    makeLayer();
    layout();
    ASSERT_TRUE(iconShown(1) && iconShown(2));
    EXPECT_EQ(item(1).labelPlacement, LabelPlacement::kBelow);
    // The first item takes the preferred side below, so the second moves to the right.
    EXPECT_EQ(item(2).labelPlacement, LabelPlacement::kRight);
    const Label& second = *item(2).labelNode;
    // The icon is 28 points wide, so its right edge is at 130 + 14 = 144 and the label has to
    // start beyond that.
    EXPECT_GT(second.getPositionX(), 130 + 14);
    EXPECT_FLOAT_EQ(second.getPositionY(), 300);
    // One second is longer than either fade, so the next check starts from a label at rest.
    step(1.0f); // fades done
    EXPECT_EQ(second.getOpacity(), 255);

    // Same sides next frame: nothing fades.
    layout();
    // The layout runs each frame; restarting the fade for an unchanged side would keep the label
    // from ever becoming solid.
    EXPECT_EQ(fadeSeconds(second), -1.0f);

    // Zoomed past the second shop's range: its label goes with it, the first keeps its side.
    layout(1.6f);
    EXPECT_FALSE(iconShown(2));
    EXPECT_FALSE(second.isVisible());
    EXPECT_EQ(item(1).labelPlacement, LabelPlacement::kBelow);

    // Back: it reappears where it was, fading in over 0.3 s from nothing.
    layout(1.0f);
    EXPECT_TRUE(second.isVisible());
    // The layout only starts the fade. No time has passed since, so the label is still fully
    // transparent.
    EXPECT_EQ(second.getOpacity(), 0);
    EXPECT_FLOAT_EQ(fadeSeconds(second), 0.3f);
    // Lets the short fade end, so the one measured next can only come from the change of side.
    step(1.0f);

    // Take the first one away: the second label moves below its icon, fading in over 0.8 s.
    MapController::getInstance()->setFocusPOIIds({2});
    layout(1.0f);
    EXPECT_FALSE(iconShown(1));
    // The side below is preferred again as soon as it is free; the label does not stay on the
    // right just because it was there.
    EXPECT_EQ(item(2).labelPlacement, LabelPlacement::kBelow);
    EXPECT_EQ(second.getOpacity(), 0);
    // A change of side fades for 0.8 s, longer than the 0.3 s for coming back on the same side.
    EXPECT_FLOAT_EQ(fadeSeconds(second), 0.8f);
    EXPECT_FLOAT_EQ(second.getPositionX(), 130);
}

TEST_F(ClusteringLayerTest, ALabelWithNoFreeSideIsHidden) {
    // A shop boxed in by four unlabelled neighbours on every side of its icon.
    poi(1, 200, 400, {kPlain}, 999, "Centre");
    // These four have neither details nor a brand, so they get no labels and block with their
    // icons alone. With icons 28 points high, the gap above and below the centre is 30 - 28 = 2
    // points; at the sides it is 40 - 28 = 12. No label fits in either.
    poi(2, 200, 370, {kFashion});
    poi(3, 200, 430, {kFashion});
    poi(4, 160, 400, {kFashion});
    poi(5, 240, 400, {kFashion});
    makeLayer();
    layout();
    ASSERT_TRUE(iconShown(1));
    // Only the label gives way; the icon stays on the map.
    EXPECT_EQ(item(1).labelPlacement, LabelPlacement::kNever);
    EXPECT_FALSE(item(1).labelNode->isVisible());
}

TEST_F(ClusteringLayerTest, TapsSelectAPOIAndTappingEmptyMapDeselects) {
    RecordingCallback callback;
    MapController::getInstance()->setCallback(&callback);
    poi(1, 100, 100, {kShops});
    poi(2, 300, 100, {kShops}, 0, "", 3.0f, 4.0f); // out of range: never created
    makeLayer();
    layout();

    // The tap is 5 and 3 points off the centre, well inside the icon's half width of 14.
    layer->onTouchAt(Vec2(105, 103));
    EXPECT_EQ(callback.selected, std::vector<int>{1});
    ASSERT_NE(layer->getPinNode(), nullptr);
    EXPECT_EQ(layer->getPinnedAnnotation(), &item(1));
    // The anchor is the middle of the lower edge, so the pin's foot stands on the POI's point.
    EXPECT_EQ(layer->getPinNode()->getAnchorPoint(), Vec2(0.5f, 0.0f));
    layout();
    EXPECT_EQ(layer->getPinNode()->getPosition(), Vec2(100, 100));
    EXPECT_TRUE(layer->getPinNode()->isVisible());
    // The pinned label sits right below its icon.
    EXPECT_EQ(item(1).labelNode->getPositionX(), 100);
    EXPECT_LT(item(1).labelNode->getPositionY(), 100 - 14);

    // Started just before the second tap, so the exact list of messages below belongs to that tap
    // alone.
    Velm::Testing::LogCapture log;
    layer->onTouchAt(Vec2(300, 100));
    EXPECT_EQ(callback.selected.size(), 1u) << "an item not yet created is not selectable";
    EXPECT_EQ(callback.deselected, 1);
    // Tapping empty map removes the pin's node as well as the reference to the pinned item.
    EXPECT_EQ(layer->getPinNode(), nullptr);
    EXPECT_EQ(layer->getPinnedAnnotation(), nullptr);
    const std::vector<std::string> lines = log.messages();
    const std::vector<std::string> expected = {"by touch", "clearAllPin", "-------"};
    EXPECT_EQ(lines, expected);

    MapController::getInstance()->setCallback(nullptr);
    layer->onTouchAt(Vec2(105, 103));
    EXPECT_EQ(layer->getPinnedAnnotation(), &item(1)) << "without a callback the pin is still set";
}

TEST_F(ClusteringLayerTest, ThePinFollowsItsPOIAcrossFloorsAndHidesElsewhere) {
    poi(7, 100, 100, {kShops});
    poi(7, 250, 250, {kShops}, 0, "", 0.5f, 2.0f, kUpstairs); // the same id upstairs: the last match wins
    makeLayer();
    // The pin can be set before the first layout and for a floor that is not on display; the
    // layout then decides whether it shows.
    layer->addPinAtPOIById(7);
    ASSERT_NE(layer->getPinnedAnnotation(), nullptr);
    EXPECT_EQ(layer->getPinnedAnnotation()->poi->getMapId(), kUpstairs);
    layout();
    EXPECT_FALSE(layer->getPinNode()->isVisible()) << "its POI is on another floor";

    // Changing the floor keeps the pin. It appears once its own floor is the current one.
    layer->setMapId(kUpstairs, false);
    layout();
    EXPECT_TRUE(layer->getPinNode()->isVisible());
    EXPECT_EQ(layer->getPinNode()->getPosition(), Vec2(250, 250));
    layer->addPinAtPOIById(12345);
    EXPECT_EQ(layer->getPinnedAnnotation()->poi->getMapId(), kUpstairs) << "an unknown id changes nothing";
}

TEST_F(ClusteringLayerTest, SwitchingFloorsDropsTheOldNodesAndAnUnknownFloorShowsNothing) {
    poi(1, 100, 100, {kShops});
    poi(2, 100, 100, {kShops}, 0, "", 0.5f, 2.0f, kUpstairs);
    makeLayer();
    layout();
    // This copy keeps the node alive after the layer lets go of it, so its parent can still be
    // asked for.
    auto icon = item(1).iconNode;
    ASSERT_TRUE(icon && icon->getParent());
    layer->setMapId(kUpstairs, false);
    // The old nodes leave the scene within setMapId itself, before another layout runs.
    EXPECT_EQ(icon->getParent(), nullptr);
    // The flag has to be cleared with the nodes, otherwise the item would count as built when its
    // floor comes back.
    EXPECT_FALSE(item(1).created);
    layout();
    EXPECT_TRUE(iconShown(2));

    layer->setMapId(99, false);
    // An unknown floor has no list at all, so callers and the layout have to cope with null here.
    // The id is kept even so.
    EXPECT_EQ(layer->getCurrentAnnotations(), nullptr);
    layout();
    EXPECT_EQ(layer->getMapId(), 99);
    EXPECT_FALSE(item(2).created);
}

TEST_F(ClusteringLayerTest, ALanguageChangeRebuildsTheLabels) {
    poi(1, 100, 100, {kShops});
    makeLayer();
    layout();
    EXPECT_EQ(item(1).labelNode->getString(), "Shop 1");
    Velm::Engine::CoreEngine::setLangId(2);
    // Marks the items for rebuilding; the labels are replaced in the next layout, which also notes
    // the language it used.
    layer->markAllAnnotationToUpdateLabel();
    layout();
    EXPECT_EQ(item(1).labelNode->getString(), "店舖 1");
    EXPECT_EQ(layer->getLastLangId(), 2);
    EXPECT_EQ(layer->getChildrenCount(), 3u) << "label, icon and dot replaced, not added twice";
}

TEST_F(ClusteringLayerTest, AnItemWithoutAnyIconIsNeverShownNorSelectable) {
    RecordingCallback callback;
    MapController::getInstance()->setCallback(&callback);
    poi(1, 100, 100, {}, 999); // no image, no category: the blank icon, which the host lacks here
    auto& files = Velm::Platform::FileUtils::getInstance();
    const auto paths = files.getSearchPaths();
    files.setSearchPaths({});
    // A cached texture would be served without a file, so the cache has to be emptied along with
    // the search paths.
    Velm::Platform::Stage::getInstance().getTextureCache().removeAllTextures();
    makeLayer();
    Velm::Testing::LogCapture log;
    layout();
    // The paths are needed again after this one layout. The icon could be loaded from here on,
    // which gives the last check its meaning.
    files.setSearchPaths(paths);
    EXPECT_TRUE(log.contains("empty"));
    // Marked as created although there is no icon; this is what stops a new attempt in each frame.
    EXPECT_TRUE(item(1).created);
    EXPECT_EQ(item(1).iconNode, nullptr);
    EXPECT_EQ(item(1).labelNode, nullptr);
    layer->onTouchAt(Vec2(100, 100));
    EXPECT_TRUE(callback.selected.empty());
    // Without an icon there is nothing to hit, so the tap counts as one on empty map.
    EXPECT_EQ(callback.deselected, 1);
    layout();
    EXPECT_EQ(log.count("empty"), 1u) << "it is not retried every frame";
}

TEST_F(ClusteringLayerTest, TextMarkersAreOutlinedLabelsAndResponsiveOnesTurnWithTheMap) {
    marker(1, 100, 100, "Terminal 1", false);
    marker(2, 200, 100, "Gate 5", true);
    makeLayer();
    // This list names no item of the test, so a POI would be hidden by it.
    MapController::getInstance()->setFocusPOIIds({99});
    layout(1.5f, Mat4(1.0f), 30.0f);
    const auto& list = *layer->getCurrentAnnotations();
    ASSERT_EQ(list.size(), 2u);
    // A text marker has no image: its icon node is the label itself, hence the cast.
    auto text = std::dynamic_pointer_cast<Label>(list[0].iconNode);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getString(), "Terminal 1");
    EXPECT_EQ(text->getSystemFontSize(), 14.0f);
    EXPECT_EQ(text->getTextColor(), Velm::Platform::Color4B(94, 94, 94, 255));
    EXPECT_EQ(text->getOutlineSize(), 1);
    EXPECT_TRUE(text->isVisible()) << "markers ignore the focus list";
    // A marker that is not responsive stays upright while the map is turned by 30 degrees; the
    // other takes over both the rotation and the scale.
    EXPECT_EQ(text->getRotation(), 0.0f);
    EXPECT_EQ(list[1].iconNode->getRotation(), 30.0f);
    EXPECT_EQ(list[1].iconNode->getScale(), 1.5f);
}

} // namespace
