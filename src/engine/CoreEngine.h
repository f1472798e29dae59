#pragma once
// The navigation engine: one process-wide object that holds the user's position,
// the route being followed and the last search results, the configuration, the
// map mode and compass state, and that tells the host about navigation events.
// It owns its collaborators: the route planner (search and its filters), the
// venue lookups (snapping, areas, POIs) and the step builder's working state.
//
// Threads and locks:
// - Host threads call every operation (fixes, route requests, modes, getters);
//   the engine thread (whoever steps the Stage) runs the accelerometer hook,
//   the bearing calibration's frame and the map view's reads.
// - Each entry that reads the walking network takes the store mutex
//   (DataManager::getStoreMutex) for its whole run, so a venue reload or a
//   live queue time never rebuilds the network under it: onIndoorLocationUpdate,
//   searchPath, searchPathByPOI, searchPathFromPOIToPOI, reroute.
// - The engine mutex (engineMutex) guards the route step indicator list:
//   updateRouteStepIndictors, getRouteStepIndictors, clearSearchResult. When
//   both are taken, the store mutex comes first.
// - Other members are plain fields: the host serialises its own calls to them.
//   calibrationFinished is atomic (the calibration sets it on the engine thread).
// - No host callback is made while a lock is held: callbacks raised inside an
//   entry are collected (CallbackOutbox) and delivered on the calling thread, in
//   the order raised, after the entry has released its locks. A callback may
//   call back into the engine. The TTS bridge's language is read as a query.
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data/Area.h"
#include "data/DataRefreshListener.h"
#include "data/POI.h"
#include "data/Path.h"
#include "engine/FixTracker.h"
#include "engine/GuidanceBuilder.h"
#include "engine/TTSManagerBridge.h"
#include "engine/TransitLookAhead.h"
#include "engine/WrongWayCheck.h"
#include "platform/Clock.h"
#include "positioning/SPBeacon.h"
#include "positioning/SPLocation.h"
#include "routing/BaseEdge.h"
#include "routing/PathResult.h"
#include "routing/RouteLegs.h"
#include "routing/Point.h"
#include "routing/Vertex.h"

class Graph;

namespace Velm {
class DataManager;
class LocalizationManager;
} // namespace Velm

namespace Velm::Host {
class AnalyticsLogger;
}

namespace Velm::Platform {
class EventListenerAcceleration;
class Stage;
} // namespace Velm::Platform

namespace Velm::Positioning {
class MontionManager;
}

namespace Velm::Engine {

class RoutePlanner;
class VenueLookups;

// The transit look-ahead members (transitArea, turnAfterTransit, ...) come from
// TransitLookAhead: the step builder's working state, recomputed by every message update.
class CoreEngine : public DataRefreshListener, public TransitLookAhead {
public:
    using PathType = Routing::BaseEdge::PathType;
    using Point = Routing::Point;
    using Vertex = Routing::Vertex;
    using PathResult = Routing::PathResult;
    using SPLocation = Positioning::SPLocation;
    using SPBeacon = Positioning::SPBeacon;

    enum MapMode : int {
        MAP_MODE_FREE = 0,
        MAP_MODE_NAVIGATION = 1,
        MAP_MODE_LOCATE = 2,
        MAP_MODE_INITIAL = 3,
    };

    struct Config {
        float destinationThreshold = 20.0f;
        float rerouteThreshold = 12.0f;
        float rerouteTolerance = 3.0f;
        float passDestinationAlertThreshold = 25.0f;
        bool debug = false;
        bool snapToPath = true;
        bool snapAccuracyRegion = true;
        float navigationRecenterDelta = 60.0f;
        float navigationRecenterWaitingTime = 0.0f;
        float rerouteInterval = 3.0f;
        float walkingDistanceBuffer = 0.3f;
        float pathForeSeeingDistance = 20.0f;
        int directionPredictionMode = 1;
        float transitLeaveDistance = 25.0f;
    };

    // The host's event interface; the slot order is part of the host contract.
    class Callback {
    public:
        virtual ~Callback() = default;
        virtual void onEngineInitialDone() {}
        virtual void onEntryLiftDetected(double /*x*/, double /*y*/) {}
        virtual void onEntryShuttleBusDetected(double /*x*/, double /*y*/) {}
        virtual void onArrivalDestination() {}
        virtual void onBypassDestination() {}
        virtual void onResetBypassDest() {}
        virtual void onReroute() {}
        virtual void onClearSearchResult() {}
        virtual void onStepStepMessageUpdate(int /*navigationStep*/, std::string /*text*/, std::string /*subText*/,
                                             std::string /*icon*/, float /*distanceA*/, float /*distanceB*/) {}
        virtual void onMapModeChanged(int /*mapMode*/) {}
        virtual void onPathTypeChecked(PathType /*transitType*/, int /*turnAfterTransit*/, int /*destinationMapId*/,
                                       int /*areaId*/, PathType /*typeAfterTransit*/, int /*followingMapId*/,
                                       int /*followingAreaId*/) {}
        virtual void onShopNearByPromoMessage(int /*promotionId*/, int /*referenceId*/) {}
        virtual void onCameraFacedFront() {}
        virtual void onCameraFacedDown() {}
        virtual void onShouldShowCalibrationMaskLayer() {}
        virtual void onCalibratingStatusIndexChange(int /*index*/) {}
    };

    using RouteStepIndicator = GuidanceBuilder::RouteStepIndicator;

    // Time as the engine reads it: whole wall-clock seconds for the re-route and
    // facing rate limits, a monotonic clock for the passed-destination timer.
    // An engine may be given a hand clock of its own; an empty reading falls
    // back to the core's clock seam (Platform::Clock).
    using Clock = Platform::ClockSource;

    // The process-wide engine, created on first use and never destroyed.
    static CoreEngine* getInstance();
    // The engine if it has been created, without creating it.
    static CoreEngine* peekInstance();
    // The one engine mutex; it guards the route step indicator list. Plain, not
    // recursive: no entry holding it calls another that takes it, and callbacks
    // go out after it is released.
    static std::mutex& engineMutex();

    // What an engine talks to besides its host callback: the venue store, the
    // string tables, the stage (frames, sensors, screen density), analytics and
    // the motion sensing. Every member must outlive the engine.
    struct Environment {
        DataManager* store = nullptr;
        LocalizationManager* localization = nullptr;
        Platform::Stage* stage = nullptr;
        Host::AnalyticsLogger* analytics = nullptr;
        Positioning::MontionManager* motion = nullptr;
        // The calibrated heading the wrong-way check compares with; empty reads
        // the engine's own compass (onCompassUpdate).
        std::function<float()> bearing;
        // The process-wide objects, without the calibrated heading (it follows the
        // process engine's compass, not a private engine's).
        static Environment process();
    };

    // The process uses getInstance(); tests and tools may build engines of their
    // own: the default one talks to the process-wide objects above.
    CoreEngine();
    explicit CoreEngine(Environment environment);
    ~CoreEngine() override;
    CoreEngine(const CoreEngine&) = delete;
    CoreEngine& operator=(const CoreEngine&) = delete;

    // --- configuration, modes, small operations ---
    Config getConfig() const;
    void setConfig(const Config& config);
    // The configuration the host set for the map, also while the AR scene runs
    // (when getConfig answers the AR configuration).
    Config getHostConfig() const { return mapConfig; }
    MapMode getMapMode() const { return mapMode; }
    void setMapMode(MapMode mode);
    bool isEnableCompass() const { return enableCompass; }
    void setEnableCompass(bool enable, bool log);
    bool isEnableOverViewMode() const { return overViewMode; }
    void setEnableOverViewMode(bool enable) { overViewMode = enable; }
    bool isRecenterModeEnabled() const { return recenterModeEnabled; }
    void setRecenterModeEnabled(bool enabled);
    float getCompassData() const { return compassHeading; }
    void onCompassUpdate(float heading);
    SPLocation getCurrentLocation() const { return currentLocation; }
    Vertex* getCurrentLocationVertex() const { return currentLocationVertex.get(); }
    void setShowCurrentPathResult(bool show) { showCurrentPathResult = show; }
    bool isShowCurrentPathResult() const { return showCurrentPathResult; }
    float getNavigationTotalTime() const { return totalTime; }
    float getNavigationTotalDistance() const { return totalDistance; }
    float getNavigationTimeRemaining() const { return timeRemaining; }
    float getNavigationDistanceRemaining() const { return distanceRemaining; }
    bool isApiNavigationTime() const { return apiNavigationTime; }
    double getApiDuration() const { return apiDuration; }
    PathResult getPathResult() const { return pathResult; }
    std::vector<PathResult> getAllPathResult() const { return allPathResults; }
    Data::POI getDestination() const { return destination; }
    int getCurrentNavitaionStep() const { return navigationStep; }
    bool isFindPathForDisabled() const { return findPathForDisabled; }
    void setFindPathForDisabled(bool enabled) { findPathForDisabled = enabled; }
    std::vector<SPBeacon> getBeacons() const { return beacons; }
    void setBeacons(const std::vector<SPBeacon>& list) { beacons = list; }
    int getPreviousBeaconType() const { return previousBeaconType; }
    void setCallback(Callback* cb) { callback = cb; }
    Callback* getCallback() const { return callback; }
    void setTTSManagerBridge(TTSManagerBridge* bridge) { ttsBridge = bridge; }
    int getDeviceFacing() const { return deviceFacing; }
    bool isCalibrationFinished() const { return calibrationFinished; }
    void setCalibrationFinished(bool finished) { calibrationFinished = finished; }
    void setInsideRegion(bool inside) { insideRegion = inside; }
    bool isInsideRegion() const { return insideRegion; }
    double getDistanceToNetwork() const { return distanceToNetwork; }
    bool isNearDestination() const { return nearDestination; }
    int getRerouteCount() const { return rerouteCount; }
    // What started the last re-route the engine ran: "floor_change",
    // "transit_end", "off_route" ("" before any). Read it in onReroute.
    const char* getLastRerouteCause() const { return lastRerouteCause; }
    int getLastDestinationId() const { return lastDestinationId; }
    int getLastSourceId() const { return lastSourceId; }
    // onEngineInitialDone has been sent (or would have been, without a callback).
    bool isInitialized() const { return engineReadyReported; }

    // The venue store this engine plans over.
    DataManager& getDataStore() const { return dataStore; }
    void onDataUpdated() override;
    static int getLangId();
    static void setLangId(int langId);
    static std::string getLangTag();
    std::string getCurrentMapName() const;
    std::string getCurrentAreaName() const;
    float getAccuracyRegion() const;
    int getBlueDotStayTimeout() const;
    float getDistanceForMasking() const;
    std::vector<RouteStepIndicator> getRouteStepIndictors() const;
    void calibratingStatusIndexChange(int index);
    void onExitIndoor();
    // Accelerometer hook: re-evaluates the device facing.
    void onAcceleration();
    void updateDeviceFacing();

    // --- route requests ---
    std::vector<PathResult> searchPath(int fromId, int toId, int maxResults, bool ignoreSchedules,
                                       const std::string& immigrationAreaKey);
    // k shortest routes over a request's search graph.
    std::vector<PathResult> searchAlg(Graph& graph, int fromId, int toId, int maxResults);
    std::vector<PathResult> searchPathByPOI(int fromId, int poiId, int maxResults, bool keepAsCurrentRoute);
    std::vector<PathResult> searchPathFromPOIToPOI(int startPoiId, int destinationPoiId, int maxResults);
    void reroute(int beaconType, bool force);
    void setCurrentPathResult(int index);
    void clearSearchResult();
    void resetEngine();

    // --- tracking ---
    void onIndoorLocationUpdate(int beaconType, SPLocation location);
    bool freezeLocationWhenTransiting() const;
    void unfreezeCurrentLocationVertex();
    void calculateNavigationTimeAndDistance(bool setTotals);
    void checkIfNeedToShowPromo(Vertex* vertex);

    // --- step messages ---
    static int getDirection(Point a, Point b, Point c);
    void updatePathMessage(std::string* text, std::string* subText, std::string* icon, float* distanceA,
                           float* distanceB, std::string* ttsText);
    int getPathMessage(int beaconType, std::string* text, std::string* subText, std::string* icon, float* distanceA,
                       float* distanceB, std::string* ttsText);
    void updateRouteStepIndictors();

    void setClock(Clock clock);
    // The calibrated heading the wrong-way check compares with; empty reads the
    // engine's own compass. The process engine reads the bearing calculator.
    void setBearingReader(std::function<float()> reader) { bearingReader = std::move(reader); }
    // The per-fix lookups (snapping, area, promotion POIs). The indexed form is
    // the default; tests and benchmarks put the reference scans beside it, which
    // answer alike. Null restores the default.
    void setVenueLookups(std::shared_ptr<VenueLookups> lookups);

private:
    int64_t wallSeconds() const;
    double monotonicSeconds() const;
    double mapScale() const;
    Data::Area areaAt(float x, float y) const;
    // The id alone, without copying the area.
    int areaIdAt(float x, float y) const;
    void resplice(Vertex* vertex);
    Point snapToNetwork(Point p, int mapId, double* distance) const;
    std::vector<PathResult> finishPoiRequest(std::vector<PathResult> collected, int maxResults, int fromId,
                                             bool fromFirstResult);
    // onPathTypeChecked with the transit ahead, or with none.
    void reportTransit();
    void reportNoTransit();
    // Moves the current-location vertex onto the route's nearest walkable leg.
    void snapOntoRoute();
    // calculateNavigationTimeAndDistance from the kept legs; only under the store lock.
    void takeTotalsFromLegs(bool setTotals);
    // Remaining (and with setTotals, total) time and distance from route totals.
    void applyTotals(const Routing::RouteLegs::Totals& totals, bool setTotals);
    // The parts of a fix in navigation: following the route (the deviation from
    // its first point, in map units), the destination progress, the step message.
    // followRoute reads the route legs as the fix refreshed them.
    float followRoute(int beaconType, const Point& shown, const SPLocation& fix);
    // Re-routes a user further than offRouteLimit (map units) from the route start.
    void rerouteIfOffRoute(int beaconType, float deviation, float offRouteLimit);
    void advanceDestinationProgress(const Config& config, bool onDestinationFloor);
    void sendStepMessage(int beaconType);
    // Before the route start moves on to legFrom's leg: when that skips a
    // transit (the exit of a long checkpoint hall is nearer than its start),
    // keeps the skipped legs, so a person still walking out through the hall
    // is not taken for one who left the route.
    void rememberSkippedTransit(const Vertex* legFrom);
    // Within limit of a leg the user may be walking that snapping cannot follow:
    // the skipped transit legs above, and the legs at the route start that are
    // a transit or lead to another floor map.
    bool onLegTheSnapCannotFollow(float x, float y, int floor, float limit) const;
    // Reads the TTS bridge's language once, before an entry takes the store
    // lock, so the host is not called under it; the outermost entry owns it.
    class SpokenLanguageHold {
    public:
        explicit SpokenLanguageHold(CoreEngine& engine);
        ~SpokenLanguageHold();
        SpokenLanguageHold(const SpokenLanguageHold&) = delete;
        SpokenLanguageHold& operator=(const SpokenLanguageHold&) = delete;

    private:
        CoreEngine& engine;
        bool owner;
    };
    float calibratedBearing() const;
    std::string localized(const std::string& key) const;
    std::string spoken(const std::string& key) const;
    // Both, as the guidance builder takes them.
    GuidanceBuilder::Phrasebook phrasebook() const;
    std::string mapName(int mapId) const;
    const Data::POI* findPoiOnMap(int poiId, int mapId) const;

    Config mapConfig;
    Config arConfig;
    bool engineReadyReported = false;
    Callback* callback = nullptr;
    MapMode mapMode = MAP_MODE_INITIAL;
    bool enableCompass = false;
    bool overViewMode = false;
    float compassHeading = 0.0f;
    SPLocation currentLocation;
    int navigationStep = 0;
    int64_t lastRerouteTime = 0;
    bool nearDestination = false;
    double distanceToNetwork = 0.0;
    double bypassTime = 0.0;
    bool bypassTimerSet = false;
    float totalTime = 0.0f;
    float totalDistance = 0.0f;
    float timeRemaining = 0.0f;
    float distanceRemaining = 0.0f;
    bool apiNavigationTime = false;
    double apiDuration = 0.0;
    int rerouteCount = 0;
    const char* lastRerouteCause = "";
    std::vector<std::pair<Point, Point>> passedTransitLegs;
    int passedTransitFloor = 0;
    WrongWayCheck wrongWayCheck;
    FixTracker::HallExit hallExit;
    std::vector<SPBeacon> beacons;
    std::unique_ptr<Vertex> currentLocationVertex;
    PathResult pathResult;
    // The route's legs as the fixes read them; only position fixes (under the
    // store lock) use and refresh them.
    Routing::RouteLegs routeLegs;
    // Set while a position fix will make the route step indicators itself.
    bool indicatorsFollow = false;
    Data::POI destination;
    std::vector<PathResult> allPathResults;
    bool recenterModeEnabled = false;
    int lastDestinationId = -1;
    int lastSourceId = -1;
    bool showCurrentPathResult = false;
    float bestRemaining = std::numeric_limits<float>::max();
    int previousBeaconType = 0;
    int lastPromotedId = -1;
    bool findPathForDisabled = false;
    bool insideRegion = false;
    std::vector<RouteStepIndicator> routeStepIndicators;
    // Under the engine mutex, with the indicators.
    GuidanceBuilder::StepIndicatorMemo stepIndicatorMemo;
    TTSManagerBridge* ttsBridge = nullptr;
    bool holdsSpokenLanguage = false;
    std::string spokenLanguage;
    int deviceFacing = 0;
    int64_t lastFacingCheckSecond = 0;
    // Set by the calibration on the engine thread and by host calls.
    std::atomic<bool> calibrationFinished{false};

    Clock clock;
    std::function<float()> bearingReader;
    // The venue store, taken once at construction; the collaborators get it from here.
    DataManager& dataStore;
    LocalizationManager& localization;
    Platform::Stage& stage;
    Host::AnalyticsLogger* analytics;
    Positioning::MontionManager* motion;
    std::shared_ptr<VenueLookups> lookups;
    std::unique_ptr<RoutePlanner> planner;
    std::shared_ptr<Platform::EventListenerAcceleration> accelerometerListener;
};

} // namespace Velm::Engine
