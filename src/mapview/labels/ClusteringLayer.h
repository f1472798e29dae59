#pragma once
// The venue's POIs and markers over the map, in screen space: icons that keep
// their size while the map zooms and turns, each shown within its zoom range
// and as the host's focus settings allow; POI names placed around their icons
// so that they never cover an icon or another name; the pin of the selected
// POI; and taps turned into POI selections for the host.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/Map.h"
#include "data/Marker.h"
#include "data/POI.h"
#include "mapview/GestureNode.h"
#include "mapview/labels/Annotation.h"
#include "platform/Layer.h"
#include "platform/Touch.h"

namespace Velm {
class DataManager;
}

namespace Velm::MapView {

class ClusteringLayer : public Platform::Layer, public MapCameraObserver {
public:
    static constexpr const char* kBlankIcon = "icon_poi_blank@2x.png";
    static constexpr const char* kDotIcon = "icon_red_dot@2x.png";
    static constexpr const char* kPinImage = "pin.png";
    static constexpr const char* kFontName = "Arial";
    static constexpr float kPOILabelFontSize = 12.0f;
    static constexpr float kMarkerFontSize = 14.0f;
    static constexpr float kMaxLabelWidth = 96.0f;
    static constexpr float kTruncatedLabelHeight = 32.0f;
    static constexpr int kMaxLabelCharacters = 30;
    static constexpr float kLabelMarginPoints = 4.0f; // divided by the content scale
    static constexpr float kShowFadeSeconds = 0.3f;
    static constexpr float kMoveFadeSeconds = 0.8f;
    static constexpr int kLabelFadeTag = 1;
    static constexpr int kPinLocalOrder = 1;
    static const Platform::Color4B kMarkerTextColor;

    // Copies the data store's POIs and markers and files them by floor.
    static std::shared_ptr<ClusteringLayer> create();
    ClusteringLayer();
    ~ClusteringLayer() override;

    void setMapId(int mapId, bool force);
    // Per-frame layout with the floor node's node-to-world transform.
    void updateMapScaleAndRotation(const Platform::Mat4& floorToWorld, float scale, float rotation) override;
    // A short tap (no route): select the POI under it, or deselect all.
    void onTouch(const Platform::Touch& touch);
    void onTouchAt(const Platform::Vec2& worldLocation);
    void addPinAtAnnotation(Annotation* annotation);
    void addPinAtPOIById(int poiId);
    void clearAllPins();
    void markAllAnnotationToUpdateLabel();
    // Cuts whole words off the end until at most maxLength characters remain,
    // then adds "..."; a text without spaces stays as it is.
    static std::string truncateLabel(const std::string& text, int maxLength);
    static bool overlapOtherRects(const Platform::Rect& rect, const std::vector<Platform::Rect>& others);
    std::vector<Annotation> calculateAnnotations(const Data::Map& map);
    void createMarkerIfNeeded(Annotation* annotation);

    // The focus rule: whether the host's focus settings (and the category
    // flags) let this item show at this scale. Categories come from the store.
    static bool passesFocus(const Annotation& annotation, const std::vector<int>& focusPOIIds, int focusCategoryId,
                            float scale, const DataManager& store);

    const std::vector<Data::POI>& getPOIs() const { return pois; }
    const std::vector<Data::Marker>& getMarkers() const { return markers; }
    const std::map<int, std::vector<Annotation>>& getAnnotationsByMap() const { return annotationsByMap; }
    std::vector<Annotation>* getCurrentAnnotations() const { return currentAnnotations; }
    Annotation* findAnnotationForPOI(int poiId);
    const std::shared_ptr<Platform::Sprite>& getPinNode() const { return pinNode; }
    Annotation* getPinnedAnnotation() const { return pinnedAnnotation; }
    int getMapId() const { return mapId; }
    const Data::Map& getCurrentMap() const { return currentMap; }
    float getLastScale() const { return lastScale; }
    int getLastLangId() const { return lastLangId; }

private:
    void init();
    // Where the item sits on the floor node (points, y up).
    Platform::Vec2 floorPosition(const Annotation& annotation) const;
    void createPOINodes(Annotation& annotation, const Platform::Vec2& p);
    void createMarkerNodes(Annotation& annotation, const Platform::Vec2& p);
    static void hideNodes(Annotation& annotation);
    static void removeNodes(Annotation& annotation);
    int currentLangId() const;

    std::vector<Data::POI> pois;
    std::vector<Data::Marker> markers;
    std::map<int, std::vector<Annotation>> annotationsByMap;
    std::vector<Annotation>* currentAnnotations = nullptr;
    std::shared_ptr<Platform::Sprite> pinNode;
    Annotation* pinnedAnnotation = nullptr;
    int mapId = -1;
    Data::Map currentMap;
    float lastScale = 0.0f;
    int lastLangId = 0;

    // The language read once per layout (reading it is a store lookup); -1 outside one.
    int frameLangId_ = -1;
};

} // namespace Velm::MapView
