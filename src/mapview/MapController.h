#pragma once
// The map view's single entry point for the rest of the system: forwards host
// requests to the registered map scene (or its gesture node) and holds the
// map-wide settings the host sets and the map parts read. Calls that reach the
// scene must arrive on the engine thread.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "data/Map.h"
#include "mapview/MapCoord.h"
#include "platform/Geometry.h"
#include "routing/Point.h"

namespace Velm::Data {
class DynamicFloorData;
}
namespace Velm::Platform {
class Scene;
}

namespace Velm::MapView {

class MapSceneInterface;

class MapController {
public:
    // Map events for the host, in slot order. Every operation has an empty default.
    class Callback {
    public:
        virtual void onPOISelect(int poiId) {}
        virtual void onDeselectAllPOI() {}
        virtual void onMapCoordUpdate(MapCoord coord) {}
        virtual void onMapSceneInitated() {}
        virtual void onARPathDirectionUpdate(int direction, float angle) {}
        virtual void onInsideBuilding(Data::DynamicFloorData* building, bool userMovingMap) {}

    protected:
        // Callbacks are never deleted through this interface.
        ~Callback() = default;
    };

    // Makes a fresh map scene (installed by the map scene's own code, which sits above this class).
    using MapSceneFactory = std::function<std::shared_ptr<MapSceneInterface>()>;

    // The process-wide instance, created on first use; it also installs the
    // engine's readers of the overview flag and of the running AR scene.
    static MapController* getInstance();

    // Registration of the map scene; held weakly. Null clears it.
    void setMapScene(const std::shared_ptr<MapSceneInterface>& scene);
    std::shared_ptr<MapSceneInterface> getMapScene() const;
    bool isMapSceneInitiated() const;
    void setMapSceneFactory(MapSceneFactory factory);
    void replaceSceneWithMapScene();

    // Forwarders; each does nothing and returns its neutral value without a scene.
    void setCurrnetFloorById(int mapId);
    int getCurrnetFloorId() const;
    void redrawMapScene();
    void setSelectedPOIId(int poiId);
    void deselectAllPOI();
    void jumpToPosition(const Routing::Point& position, const Routing::Point& screenPoint);
    void setMapCoord(const MapCoord& coord);
    MapCoord getMapCoord() const;
    float scaleForBounds(const Platform::Rect& bounds, const Padding& padding) const;
    void fitBounds(const Platform::Rect& bounds, const Padding& padding, bool animated, bool forceOutlineMap);
    Vec2 convertPointToMapCoordinate(const Vec2& venuePoint) const;
    Vec2 getScreenCenter() const;
    Data::Map getCurrentFloor() const;
    bool isShowingOutlineMap() const;
    void setDefaultFloorForBuilding(int floorValue);
    void setDefaultFloorForBuildingWithLocation(int x, int y, int floorValue);
    void setBoundaryEnabled(bool enabled);

    // Settings.
    void setCallback(Callback* callback) { callback_ = callback; }
    Callback* getCallback() const { return callback_; }
    void setFocusPOIIds(std::vector<int> ids);
    std::vector<int> getFocusPOIIds() const;
    void setFocusPOICategoryId(int id) { focusPOICategoryId_ = id; }
    int getFocusPOICategoryId() const { return focusPOICategoryId_; }
    void setOverviewing(bool on) { overviewing_ = on; }
    bool isOverviewing() const { return overviewing_; }
    // Path overview also switches the pan boundary off, and back on when it ends.
    void setEnablePathOverview(bool on);
    bool isEnablePathOverview() const { return enablePathOverview_; }
    // The AR scene while it exists; retained. Held as an engine scene so that the
    // map view does not depend on the AR view.
    void setARScene(std::shared_ptr<Platform::Scene> scene);
    std::shared_ptr<Platform::Scene> getARScene() const;
    void setDebug(bool on) { debug_ = on; }
    bool isDebug() const { return debug_; }

    // Back to the state of a new instance (tests and a host that starts over).
    void reset();

private:
    MapController();

    // Not owned and not retained: a destroyed scene leaves this expired.
    std::weak_ptr<MapSceneInterface> mapScene_;
    Callback* callback_ = nullptr;
    mutable std::mutex focusMutex_;
    std::vector<int> focusPOIIds_;
    std::atomic<int> focusPOICategoryId_{0};
    // Read by the engine from the host's threads, hence atomic.
    std::atomic<bool> overviewing_{false};
    std::atomic<bool> enablePathOverview_{false};
    mutable std::mutex arMutex_;
    std::shared_ptr<Platform::Scene> arScene_;
    std::atomic<bool> debug_{false};
    MapSceneFactory factory_;
};

} // namespace Velm::MapView
