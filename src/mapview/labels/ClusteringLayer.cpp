/*
 * Shows the POIs and venue markers of one floor as screen-space icons and labels above the map,
 * and keeps the pin of the selected POI. Setup copies the store's data once and builds an
 * annotation list per floor; choosing a floor then picks the list that is drawn. Each layout pass
 * projects the annotations of that list to the screen, filters them by zoom and focus, makes nodes
 * for those due, and only then places labels around the icons left visible. Touches are tested
 * against the node positions that the last pass set. Annotations are referred to by raw pointer,
 * so the copied data and the lists must stay put while the layer lives.
 */
#include "mapview/labels/ClusteringLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "data/DataManager.h"
#include "data/LocalizationManager.h"
#include "engine/CoreEngine.h"
#include "mapview/MapController.h"
#include "mapview/MapSceneInterface.h"
#include "mapview/tiles/URLSprite.h"
#include "platform/Actions.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Stage.h"

namespace Velm::MapView {

using Platform::Rect;
using Platform::Size;
using Platform::Vec2;

namespace {

constexpr const char* kTag = "ClusteringLayer";

// Output past 63 characters would be cut. The longest path used here, "poi_marker/%d.png" with an
// 11-character number, takes 26.
std::string formatPath(const char* format, int id) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, id);
    return buffer;
}

// Characters, not bytes: names come in every script.
std::size_t characterCount(const std::string& text) {
    std::size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx, so the mask leaves 0x80 and they are not
    // counted. For "é", bytes C3 A9, C3 gives 0xC0 and counts, A9 gives 0x80 and does not: one
    // character.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Takes the position as the icon's centre, so it suits only nodes anchored in the middle. The size
// is the content size, without the node's scale.
Rect iconRect(const Platform::Node& icon) {
    const Size& size = icon.getContentSize();
    const Vec2& p = icon.getPosition();
    return Rect(p.x - size.width / 2, p.y - size.height / 2, size.width, size.height);
}

// Whether one of the categories, or an ancestor of one, satisfies the test.
template <typename Test>
bool anyCategoryOrAncestor(const std::vector<int>& ids, const DataManager& store, Test test) {
    // Ids the index does not know are skipped. The walk goes up until a category has no parent, so
    // the parent chain must not contain a loop. It reads store data in place, so the caller has to
    // hold the store mutex.
    for (int id : ids) {
        auto it = store.poiCategoryIndex.find(id);
        if (it == store.poiCategoryIndex.end()) continue;
        for (const Data::PoiCategory* c = &it->second; c; c = c->getParentCategory()) {
            if (test(*c)) return true;
        }
    }
    return false;
}

// A POI of a brand the store knows is classed by the brand's categories.
const std::vector<int>& displayCategories(const Data::POI& poi, const DataManager& store) {
    // Brand id 0 means no brand. A brand id missing from the store falls through to the POI's own
    // categories.
    if (poi.getBrandId() != 0) {
        auto it = store.brands.find(poi.getBrandId());
        if (it != store.brands.end()) return it->second.getPoiCategoryIds();
    }
    return poi.getPoiCategoryIds();
}

// Stopping by tag ends an earlier label fade but leaves the label's other actions running. Without
// it, two fades could drive the opacity at the same time.
void fadeLabelIn(Platform::Label& label, float seconds) {
    label.stopAllActionsByTag(ClusteringLayer::kLabelFadeTag);
    label.setOpacity(0);
    auto fade = Platform::FadeIn::create(seconds);
    fade->setTag(ClusteringLayer::kLabelFadeTag);
    label.runAction(fade);
}

} // namespace

const Platform::Color4B ClusteringLayer::kMarkerTextColor{94, 94, 94, 255};

std::shared_ptr<ClusteringLayer> ClusteringLayer::create() {
    auto layer = std::make_shared<ClusteringLayer>();
    layer->init();
    return layer;
}

ClusteringLayer::ClusteringLayer() = default;

ClusteringLayer::~ClusteringLayer() = default;

void ClusteringLayer::init() {
    DataManager* store = DataManager::getInstance();
    std::lock_guard<std::recursive_mutex> lock(store->getStoreMutex());
    // Both copies must be in place before the annotations are calculated, because those keep the
    // addresses of their elements. Replacing or resizing either copy later would leave the
    // annotations pointing at dead data.
    pois = store->pois;
    markers = store->markers;
    for (const Data::Map& map : store->maps) annotationsByMap[map.getId()] = calculateAnnotations(map);
    // No floor is chosen yet; with -1 here, the first setMapId call for a real floor is not taken
    // as a repeat.
    mapId = -1;
}

// Markers come before POIs, and later steps keep this order: labels are offered for placement in
// it, and a touch goes to the first hit in it. No nodes are made here.
std::vector<Annotation> ClusteringLayer::calculateAnnotations(const Data::Map& map) {
    std::vector<Annotation> list;
    for (const Data::Marker& m : markers) {
        if (m.getMapId() != map.getId()) continue;
        Annotation a;
        a.zoomMin = m.getMapZoomMin();
        a.zoomMax = m.getMapZoomMax();
        // The loop variable must be a reference into the layer's copy; the address of a
        // per-iteration copy would be dead as soon as the iteration ended.
        a.marker = &m;
        list.push_back(std::move(a));
    }
    for (const Data::POI& p : pois) {
        if (p.getMapId() != map.getId()) continue;
        Annotation a;
        a.zoomMin = p.getMapZoomMin();
        a.zoomMax = p.getMapZoomMax();
        a.poi = &p;
        list.push_back(std::move(a));
    }
    return list;
}

// Returns an annotation to its unbuilt state: clearing the created flag is what makes
// createMarkerIfNeeded build the nodes again. The annotation itself stays in its list.
void ClusteringLayer::removeNodes(Annotation& a) {
    if (a.iconNode) a.iconNode->removeFromParent();
    if (a.dotNode) a.dotNode->removeFromParent();
    if (a.labelNode) a.labelNode->removeFromParent();
    a.iconNode.reset();
    a.dotNode.reset();
    a.labelNode.reset();
    a.created = false;
}

// With force, choosing the same floor again drops its nodes so that they are rebuilt. The pin is
// left alone; the next layout pass shows or hides it according to the pinned item's floor.
void ClusteringLayer::setMapId(int id, bool force) {
    if (id == mapId && !force) return;
    mapId = id;
    {
        DataManager* store = DataManager::getInstance();
        std::lock_guard<std::recursive_mutex> lock(store->getStoreMutex());
        // Reset first, so that an unknown id leaves a default map and not the previous floor,
        // whose height floorPosition would otherwise go on using.
        currentMap = Data::Map();
        for (const Data::Map& m : store->maps) {
            if (m.getId() == id) {
                currentMap = m;
                break;
            }
        }
    }
    // The old floor's nodes have to go before the list is switched, since layout passes visit only
    // the current list and would leave them standing on screen.
    if (currentAnnotations) {
        for (Annotation& a : *currentAnnotations) removeNodes(a);
    }
    auto it = annotationsByMap.find(id);
    currentAnnotations = it == annotationsByMap.end() ? nullptr : &it->second;
}

// During a layout pass the language is fixed in frameLangId_, so all nodes built in that pass
// agree even if the engine's language changes meanwhile. Outside a pass the field is negative and
// the engine is asked.
int ClusteringLayer::currentLangId() const {
    return frameLangId_ >= 0 ? frameLangId_ : Engine::CoreEngine::getLangId();
}

// Converts map pixels with y downwards into floor-node points with y upwards. With a scale factor
// of 2 and a map height of 2000, an item at (300, 500) lands at (150, 1000 - 250) = (150, 750).
Vec2 ClusteringLayer::floorPosition(const Annotation& a) const {
    const float s = Platform::Stage::getInstance().getContentScaleFactor();
    const float x = a.poi ? a.poi->getX() : a.marker ? a.marker->getX() : 0.0f;
    const float y = a.poi ? a.poi->getY() : a.marker ? a.marker->getY() : 0.0f;
    return Vec2(x / s, static_cast<float>(currentMap.getHeight()) / s - y / s);
}

void ClusteringLayer::createMarkerIfNeeded(Annotation* annotation) {
    if (!annotation) return;
    Annotation& a = *annotation;
    // lastLangId holds the language of the last finished pass. A difference marks the annotation
    // outdated, which rebuilds its icon as well as its label, since marker images depend on the
    // language too.
    if (lastLangId != currentLangId()) a.labelOutdated = true;
    if (a.created && !a.labelOutdated) return;
    const Vec2 p = floorPosition(a);
    if (a.poi) {
        createPOINodes(a, p);
    } else if (a.marker) {
        createMarkerNodes(a, p);
    }
    // Set even when no icon could be made, so a failed build is not tried again in every pass.
    // Callers must therefore still check iconNode.
    a.created = true;
    a.labelOutdated = false;
}

void ClusteringLayer::createPOINodes(Annotation& a, const Vec2& p) {
    const Data::POI& poi = *a.poi;
    DataManager* store = DataManager::getInstance();
    // The layout pass already holds this mutex when it gets here, so the lock relies on the mutex
    // being recursive. It also covers the category pointer below, which points into the store's
    // index.
    std::lock_guard<std::recursive_mutex> lock(store->getStoreMutex());

    int categoryId = poi.getPrimaryPoiCategoryId();
    if (poi.getBrandId() != 0) {
        auto brand = store->brands.find(poi.getBrandId());
        // The brand's primary category replaces the POI's own only if the index knows it;
        // otherwise the POI's category stays in use.
        if (brand != store->brands.end() && store->poiCategoryIndex.count(brand->second.getPrimaryPoiCategoryId())) {
            categoryId = brand->second.getPrimaryPoiCategoryId();
        }
    }
    auto categoryIt = store->poiCategoryIndex.find(categoryId);
    const Data::PoiCategory* category = categoryIt == store->poiCategoryIndex.end() ? nullptr : &categoryIt->second;

    std::shared_ptr<Platform::Node> icon;
    // The POI's own image wins over the category's, and the blank icon comes last.
    if (!poi.getMarkerImage().empty()) {
        icon = URLSprite::createWithURL(poi.getMarkerImage(), formatPath("poi_marker/%d.png", poi.getId()),
                                        poi.getMarkerImage(), poi.getCachedMarkerImage());
    } else if (category && category->getId() != 0 && !category->getImage().empty()) {
        // A category without an image address has nothing to show: the blank icon stands in.
        icon = URLSprite::createWithURL(category->getImage(), formatPath("poi_cat/%d.png", category->getId()),
                                        category->getImage(), category->getCachedTimestamp());
    } else {
        auto blank = Platform::Sprite::create(kBlankIcon);
        if (blank && blank->getTexture()) icon = blank;
    }
    // Also catches the case where a POI or category image was chosen but createWithURL returned
    // null.
    if (!icon) {
        auto blank = Platform::Sprite::create(kBlankIcon);
        if (blank && blank->getTexture()) icon = blank;
    }
    // Leaves before any existing node is touched, so a failed rebuild keeps the old icon and
    // label.
    if (!icon) {
        Platform::Log::debug(kTag, "empty");
        return;
    }
    // This floor position is provisional: the layout pass moves the icon to its screen point right
    // after building it.
    icon->setPosition(p);
    if (a.iconNode) a.iconNode->removeFromParent();
    a.iconNode = icon;
    if (a.dotNode) a.dotNode->removeFromParent();
    a.dotNode = Platform::Sprite::create(kDotIcon);
    a.dotNode->setPosition(p);
    a.dotNode->setVisible(false);

    if (a.labelNode) a.labelNode->removeFromParent();
    a.labelNode.reset();
    // POIs with neither a detailed category nor a brand get no label, and the placement step
    // passes over them.
    if ((category && category->hasDetails()) || poi.getBrandId() != 0) {
        const std::string code = LocalizationManager::languageCodeForId(currentLangId());
        const std::string name = LocalizationManager::getInstance()->getServerLocalizedString(poi.getName(), code);
        auto label =
            Platform::Label::createWithSystemFont(name, kFontName, kPOILabelFontSize, Size(),
                                                  Platform::TextHAlignment::CENTER, Platform::TextVAlignment::CENTER);
        // The label is first made without a size, to measure the full name. If that is too wide,
        // it is made again with shortened text in a box of fixed size.
        if (label->getContentSize().width > kMaxLabelWidth) {
            label = Platform::Label::createWithSystemFont(
                truncateLabel(name, kMaxLabelCharacters), kFontName, kPOILabelFontSize,
                Size(kMaxLabelWidth, kTruncatedLabelHeight), Platform::TextHAlignment::CENTER,
                Platform::TextVAlignment::CENTER);
        }
        label->setTextColor(Platform::Color4B(0, 0, 0, 255));
        label->setCascadeOpacityEnabled(true);
        label->setPosition(p + Vec2(0.0f, label->getContentSize().height));
        a.labelNode = label;
        addChild(label);
    }
    addChild(icon);
    addChild(a.dotNode);
}

// Markers get neither a dot nor a separate label. A text marker's label is stored as its iconNode,
// so the layout pass handles text and image markers alike.
void ClusteringLayer::createMarkerNodes(Annotation& a, const Vec2& p) {
    const Data::Marker& marker = *a.marker;
    const std::string code = LocalizationManager::languageCodeForId(currentLangId());
    auto* texts = LocalizationManager::getInstance();
    const std::string image = texts->getServerLocalizedString(marker.getImages(), code);
    std::shared_ptr<Platform::Node> icon;
    if (!image.empty()) {
        // The language tag is part of the path because a marker can have a different image per
        // language; without it they would share one file.
        const std::string path =
            "markers/" + Engine::CoreEngine::getLangTag() + "/" + std::to_string(marker.getId()) + ".png";
        icon = URLSprite::createWithURL(image, path, image,
                                        texts->getServerLocalizedString(marker.getCachedTimestamp(), code));
    } else {
        auto label = Platform::Label::createWithSystemFont(texts->getServerLocalizedString(marker.getContents(), code),
                                                           kFontName, kMarkerFontSize);
        label->setTextColor(kMarkerTextColor);
        label->enableOutline(Platform::Color4B(255, 255, 255, 255), 1);
        icon = label;
    }
    icon->setPosition(p);
    if (a.iconNode) a.iconNode->removeFromParent();
    a.iconNode = icon;
    addChild(icon);
}

// The nodes stay built, so showing the annotation again needs no rebuild.
void ClusteringLayer::hideNodes(Annotation& a) {
    if (a.iconNode) a.iconNode->setVisible(false);
    if (a.dotNode) a.dotNode->setVisible(false);
    if (a.labelNode) a.labelNode->setVisible(false);
}

// Focus ids take precedence over the focus category, and the invisible flag counts only when there
// is no focus at all. Venue markers pass in every case.
bool ClusteringLayer::passesFocus(const Annotation& a, const std::vector<int>& focusIds, int focusCategoryId,
                                  float scale, const DataManager& store) {
    if (!a.poi) return true;
    const Data::POI& poi = *a.poi;
    // Landmarks pass whatever the focus, but only inside their own zoom range. The test reads the
    // POI's own categories, even where a brand supplies the ones used below.
    auto landmark = [&] {
        return anyCategoryOrAncestor(poi.getPoiCategoryIds(), store,
                                     [](const Data::PoiCategory& c) { return c.isLandmark(); }) &&
               a.zoomMin <= scale && scale <= a.zoomMax;
    };
    const std::vector<int>& categories = displayCategories(poi, store);
    if (!focusIds.empty()) {
        if (std::find(focusIds.begin(), focusIds.end(), poi.getId()) != focusIds.end()) return true;
        return landmark();
    }
    if (focusCategoryId != 0) {
        if (anyCategoryOrAncestor(categories, store,
                                  [&](const Data::PoiCategory& c) { return c.getId() == focusCategoryId; }))
            return true;
        return landmark();
    }
    // A single invisible category or ancestor is enough to hide the POI, while a POI without known
    // categories passes.
    if (!anyCategoryOrAncestor(categories, store, [](const Data::PoiCategory& c) { return c.invisible(); }))
        return true;
    return landmark();
}

void ClusteringLayer::updateMapScaleAndRotation(const Platform::Mat4& floorToWorld, float scale, float rotation) {
    auto* controller = MapController::getInstance();
    // The camera is reset only while the map scene is the one running, so a layout done behind
    // another scene leaves it alone.
    if (auto scene = controller->getMapScene()) {
        if (scene->getSceneNode() && scene->getSceneNode() == Platform::Stage::getInstance().getRunningScene())
            scene->resetCamera();
    }
    lastScale = scale;
    // Must be set before the first createMarkerIfNeeded call of the pass, and is cleared again at
    // the end.
    frameLangId_ = Engine::CoreEngine::getLangId();
    const std::vector<int> focusIds = controller->getFocusPOIIds();
    const int focusCategory = controller->getFocusPOICategoryId();
    const Size win = Platform::Stage::getInstance().getWinSize();
    const Rect screen(0, 0, win.width, win.height);
    const float margin = kLabelMarginPoints / Platform::Stage::getInstance().getContentScaleFactor();
    auto toScreen = [&](const Annotation& a) {
        const Platform::Vec4 v = floorToWorld * Platform::Vec4(floorPosition(a), 0.0f, 1.0f);
        return convertToNodeSpace(Vec2(v.x, v.y));
    };

    DataManager* store = DataManager::getInstance();
    // Held to the end of the pass, because the focus test and the node building both read store
    // data by reference.
    std::lock_guard<std::recursive_mutex> lock(store->getStoreMutex());
    std::vector<Annotation*> onScreen;
    if (currentAnnotations) {
        for (Annotation& a : *currentAnnotations) {
            // The pinned item is handled after the loop, where neither zoom nor focus can hide it
            // and its label does not compete for space.
            if (&a == pinnedAnnotation) continue;
            const Vec2 P = toScreen(a);
            auto turnWithMap = [&] {
                if (a.marker && a.marker->isResponsive() && a.iconNode) {
                    a.iconNode->setRotation(rotation);
                    a.iconNode->setScale(scale);
                }
            };
            // Runs here for icons that already exist and again after createMarkerIfNeeded, because
            // an icon built in this pass would otherwise miss its first rotation and scale.
            turnWithMap();
            if (a.dotNode) a.dotNode->setPosition(P);
            const bool pass = passesFocus(a, focusIds, focusCategory, scale, *store);
            const bool inRange = a.zoomMin <= scale && scale <= a.zoomMax;
            const bool visibleOnScreen = screen.containsPoint(P);
            if (inRange && pass) {
                createMarkerIfNeeded(&a);
                if (!a.iconNode) continue;
                turnWithMap();
                if (a.dotNode) a.dotNode->setVisible(false);
                a.iconNode->setPosition(P);
                if (visibleOnScreen) {
                    onScreen.push_back(&a);
                    // The fade starts only when a hidden icon comes back; an icon already showing
                    // must not start over in every pass.
                    if (!a.iconNode->isVisible()) {
                        a.iconNode->stopAllActions();
                        a.iconNode->setOpacity(0);
                        a.iconNode->runAction(Platform::FadeIn::create(kShowFadeSeconds));
                    }
                    a.iconNode->setVisible(true);
                } else {
                    a.iconNode->setVisible(false);
                    if (a.labelNode) a.labelNode->setVisible(false);
                }
            } else {
                // An annotation that passes the focus test here is outside its zoom range.
                // Landmarks need to be in range to pass, so with focus ids set, only a POI named
                // in them can get through the next check.
                hideNodes(a);
                // POIs the host asked to focus on show at any zoom.
                if (!focusIds.empty() && a.poi && pass && visibleOnScreen) {
                    createMarkerIfNeeded(&a);
                    if (!a.iconNode) continue;
                    a.iconNode->setPosition(P);
                    a.iconNode->setVisible(true);
                    // Undoes hideNodes within the same pass. If the label stayed hidden, the
                    // placement loop below would see it as newly shown and restart its fade every
                    // time.
                    if (a.labelNode) a.labelNode->setVisible(true);
                    onScreen.push_back(&a);
                }
            }
        }
    }

    // The pinned icon and label are entered first, so the other labels have to keep clear of them.
    std::vector<Rect> occupied;
    if (pinnedAnnotation) {
        Annotation& a = *pinnedAnnotation;
        const int itemMap = a.poi ? a.poi->getMapId() : a.marker ? a.marker->getMapId() : -1;
        // The pinned item may belong to another floor, since addPinAtPOIById searches all of them.
        // In that case its pin is hidden but kept, and returns with the floor.
        if (itemMap == mapId && a.poi) {
            createMarkerIfNeeded(&a);
            const Vec2 P = toScreen(a);
            if (a.iconNode) {
                a.iconNode->setPosition(P);
                a.iconNode->setVisible(true);
                occupied.push_back(iconRect(*a.iconNode));
                if (a.labelNode) {
                    const float h = a.iconNode->getContentSize().height;
                    const float lh = a.labelNode->getContentSize().height;
                    // Centres the label below the icon, with y pointing up. For an icon 40 high, a
                    // label 20 high and a margin of 4, the centre lies 10 + 20 + 4 = 34 under P.
                    a.labelNode->setPosition(Vec2(P.x, P.y - (lh / 2 + h / 2 + margin)));
                    a.labelNode->setVisible(true);
                    occupied.push_back(a.labelNode->getBoundingBox());
                }
            }
            if (a.dotNode) a.dotNode->setVisible(false);
            if (pinNode) {
                pinNode->setPosition(P);
                pinNode->setVisible(true);
            }
        } else {
            if (a.dotNode) a.dotNode->setVisible(false);
            if (a.labelNode) a.labelNode->setVisible(false);
            if (a.marker && a.iconNode) a.iconNode->setVisible(false);
            if (pinNode) pinNode->setVisible(false);
        }
    }

    // All visible icons must be entered before any label is placed, including icons without a
    // label, so that no label is put over an icon handled later.
    for (const Annotation* a : onScreen) occupied.push_back(iconRect(*a->iconNode));

    std::vector<LabelPlacement::Item> items;
    std::vector<Annotation*> labelled;
    for (Annotation* a : onScreen) {
        // items and labelled must grow together: placed[i] is read below as the result for
        // labelled[i].
        if (!a->labelNode) continue;
        items.push_back({a->iconNode->getPosition(), a->iconNode->getContentSize(), a->labelNode->getContentSize()});
        labelled.push_back(a);
    }
    const std::vector<LabelPlacement::Result> placed = LabelPlacement::place(occupied, items, margin);
    for (std::size_t i = 0; i < labelled.size(); ++i) {
        Annotation& a = *labelled[i];
        Platform::Label& label = *a.labelNode;
        const LabelPlacement::Result& r = placed[i];
        // No place was found. The label is hidden, and it fades in when a later pass finds room.
        if (r.placement == LabelPlacement::kNever) {
            label.setVisible(false);
            continue;
        }
        // A label that appears or changes sides fades in; one that stays on its side just follows
        // its icon without a new fade.
        if (!label.isVisible()) {
            fadeLabelIn(label, kShowFadeSeconds);
        } else if (r.placement != a.labelPlacement) {
            fadeLabelIn(label, kMoveFadeSeconds);
        }
        a.labelPlacement = r.placement;
        // The text is aligned towards the icon. A shortened label has a fixed box that can be
        // larger than its text, and centred text would leave a gap on the icon's side.
        switch (r.placement) {
        case LabelPlacement::kBelow:
            label.setAlignment(Platform::TextHAlignment::CENTER, Platform::TextVAlignment::TOP);
            break;
        case LabelPlacement::kRight:
            label.setAlignment(Platform::TextHAlignment::LEFT, Platform::TextVAlignment::CENTER);
            break;
        case LabelPlacement::kAbove:
            label.setAlignment(Platform::TextHAlignment::CENTER, Platform::TextVAlignment::BOTTOM);
            break;
        default:
            label.setAlignment(Platform::TextHAlignment::RIGHT, Platform::TextVAlignment::CENTER);
            break;
        }
        label.setPosition(r.position);
        label.setVisible(true);
    }

    // Recorded only after all building is done; set earlier, it would hide a language change from
    // createMarkerIfNeeded and old nodes would stay.
    lastLangId = frameLangId_;
    frameLangId_ = -1;
}

bool ClusteringLayer::overlapOtherRects(const Rect& rect, const std::vector<Rect>& others) {
    for (const Rect& o : others)
        if (rect.intersectsRect(o)) return true;
    return false;
}

// Drops whole words from the end until the text fits. With a limit of 12, "Grand Central Book
// Store" (24 characters) shrinks to 18, 13 and then 5, giving "Grand...". The dots are not counted
// in the limit, and a single word that is too long stays whole. Cutting at a space cannot split a
// multi-byte character.
std::string ClusteringLayer::truncateLabel(const std::string& text, int maxLength) {
    std::string out = text;
    bool cut = false;
    const std::size_t limit = maxLength < 0 ? 0 : static_cast<std::size_t>(maxLength);
    while (characterCount(out) > limit) {
        const std::size_t space = out.rfind(' ');
        if (space == std::string::npos) break;
        out.erase(space);
        cut = true;
    }
    if (cut) out += "...";
    return out;
}

void ClusteringLayer::onTouch(const Platform::Touch& touch) { onTouchAt(touch.getLocation()); }

// Only POIs with a visible icon react, and the first hit in list order wins. A tap on a venue
// marker counts as a tap on empty map.
void ClusteringLayer::onTouchAt(const Vec2& worldLocation) {
    MapController::Callback* callback = MapController::getInstance()->getCallback();
    const Vec2 location = convertToNodeSpace(worldLocation);
    if (currentAnnotations) {
        for (Annotation& a : *currentAnnotations) {
            if (!a.poi || !a.created || !a.iconNode) continue;
            if (a.iconNode->isVisible() && a.iconNode->getBoundingBox().containsPoint(location)) {
                const int poiId = a.poi->getId();
                addPinAtAnnotation(&a);
                // Called after the pin is set, so the host finds the new selection in place, and
                // followed by a return, so the loop does not go on over a list that the callback
                // may have affected.
                if (callback) callback->onPOISelect(poiId);
                return;
            }
        }
    }
    Platform::Log::debug(kTag, "by touch");
    // Reached when no POI was hit. The host is told of the deselection even if nothing was pinned.
    clearAllPins();
    Platform::Log::debug(kTag, "-------");
    if (callback) callback->onDeselectAllPOI();
}

// The new pin gets no position here; the next layout pass places it. A previously pinned
// annotation falls back to the normal zoom and focus rules in that pass.
void ClusteringLayer::addPinAtAnnotation(Annotation* annotation) {
    if (pinNode) pinNode->removeFromParent();
    pinnedAnnotation = annotation;
    pinNode = Platform::Sprite::create(kPinImage);
    // Anchored at the middle of its bottom edge, so the foot of the pin stands on the POI's point.
    pinNode->setAnchorPoint(Vec2(0.5f, 0.0f));
    pinNode->setOpacity(0);
    pinNode->runAction(Platform::FadeIn::create(kShowFadeSeconds));
    addChild(pinNode, kPinLocalOrder);
}

// Searches all floors, so a POI can be pinned before its floor is shown. If an id occurs more than
// once the last match wins; null means it was not found.
Annotation* ClusteringLayer::findAnnotationForPOI(int poiId) {
    Annotation* found = nullptr;
    for (auto& entry : annotationsByMap)
        for (Annotation& a : entry.second)
            if (a.poi && a.poi->getId() == poiId) found = &a;
    return found;
}

// An unknown id leaves the current pin as it is.
void ClusteringLayer::addPinAtPOIById(int poiId) {
    if (Annotation* a = findAnnotationForPOI(poiId)) addPinAtAnnotation(a);
}

// Only the pin sprite is removed. The annotation keeps its nodes, and the next pass treats it like
// the others.
void ClusteringLayer::clearAllPins() {
    Platform::Log::debug(kTag, "clearAllPin");
    pinnedAnnotation = nullptr;
    if (pinNode) pinNode->removeFromParent();
    pinNode.reset();
}

// Marking the current floor is enough: setMapId removes a floor's nodes on leaving it, so other
// floors are built afresh when shown. The rebuild itself happens when createMarkerIfNeeded next
// reaches each annotation.
void ClusteringLayer::markAllAnnotationToUpdateLabel() {
    if (!currentAnnotations) return;
    for (Annotation& a : *currentAnnotations) a.labelOutdated = true;
}

} // namespace Velm::MapView
