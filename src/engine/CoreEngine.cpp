/*
 * Runs a user's navigation: it places position fixes on the walking network, requests routes,
 * follows the current one and reports to the host. A fix is snapped, moves the position vertex
 * along the route, may cause a re-route, and then refreshes indicators, totals, arrival state and
 * the step message. Route requests go through searchPath, which leaves its outcome in pathResult,
 * allPathResults and the last source and destination ids that a later re-route reads. Searches,
 * fixes and clearing the route open a CallbackOutbox::Scope before they lock, so that host
 * callbacks run once the locks are released.
 */
#include "engine/CoreEngine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <set>

#include "data/DataManager.h"
#include "data/LocalizationManager.h"
#include "engine/CallbackOutbox.h"
#include "engine/EngineBearingEnvironment.h"
#include "engine/FixTracker.h"
#include "engine/GuidanceBuilder.h"
#include "engine/IndexedVenueLookups.h"
#include "engine/MapViewSeam.h"
#include "engine/RoutePlanner.h"
#include "engine/RouteSummary.h"
#include "host/AnalyticsLogger.h"
#include "platform/Clock.h"
#include "platform/EventDispatcher.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "platform/Stage.h"
#include "platform/Vibration.h"
#include "positioning/BearingCalculator.h"
#include "positioning/MontionManager.h"
#include "routing/StepFreeSeam.h"
#include "routing/TurnDirection.h"
#include "routing/VertexMap.h"

namespace Velm::Engine {

using Platform::Log;
using Routing::BaseEdge;
using Routing::PathNode;

namespace {

// Set once, read from any thread (host calls, frames, the calibration timer).
std::atomic<CoreEngine*> theInstance{nullptr};
// The engine whose step-free flag the routing graph reads.
CoreEngine* stepFreeOwner = nullptr;

// The readers hold the engine and its store by plain pointer, so they must be replaced before that
// engine goes away; the destructor does this through stepFreeOwner. The engine installed last is
// the one that answers. Null installs empty readers.
void installStepFreeReader(CoreEngine* engine) {
    stepFreeOwner = engine;
    if (engine) {
        Routing::setStepFreeFlagReader([engine] { return engine->isFindPathForDisabled(); });
        Routing::setStepFreePathTypesReader([store = &engine->getDataStore()] { return &store->pathTypes; });
    } else {
        Routing::setStepFreeFlagReader({});
        Routing::setStepFreePathTypesReader({});
    }
}

// A fix of this type keeps the stored floor once one is known, and it is used where it was
// measured instead of being snapped onto a walkway.
constexpr int kLiftBeacon = 4;
constexpr int kNoNewFix = 9;
// How far a fix may run ahead of the route start along walkways beyond its
// straight distance (position noise).
constexpr double kProgressSlackMetres = 5.0;

float planar(float ax, float ay, float bx, float by) {
    const float dx = bx - ax;
    const float dy = by - ay;
    return std::sqrt(dx * dx + dy * dy);
}

// How far past its straight distance a fix may be taken along walkways.
constexpr double kReachSlackMetres = 5.0;

} // namespace

// The static initialiser runs once even when several threads arrive together, and the engine is
// never deleted. The pointer is published only after the constructor has finished, so peekInstance
// answers null during construction. If the allocation fails, null is the lasting answer.
CoreEngine* CoreEngine::getInstance() {
    static CoreEngine* instance = [] {
        Environment environment = Environment::process();
        environment.bearing = [] { return Positioning::BearingCalculator::getInstance()->getBearing(); };
        CoreEngine* e = new (std::nothrow) CoreEngine(std::move(environment));
        theInstance.store(e, std::memory_order_release);
        return e;
    }();
    return instance;
}

// Never creates the engine. The acquire load pairs with the release store in getInstance, so a
// thread that sees the pointer also sees the finished object.
CoreEngine* CoreEngine::peekInstance() { return theInstance.load(std::memory_order_acquire); }

// One mutex shared by all engines, and not recursive: code that holds it must not call
// clearSearchResult, updateRouteStepIndictors or getRouteStepIndictors, which lock it themselves.
std::mutex& CoreEngine::engineMutex() {
    static std::mutex m;
    return m;
}

// The bearing reader stays empty here. getInstance adds one, while an engine made with the default
// constructor falls back to the compass heading in calibratedBearing.
CoreEngine::Environment CoreEngine::Environment::process() {
    Environment e;
    e.store = DataManager::getInstance();
    e.localization = LocalizationManager::getInstance();
    e.stage = &Platform::Stage::getInstance();
    e.analytics = Host::AnalyticsLogger::getInstance();
    e.motion = Positioning::MontionManager::getInstance();
    return e;
}

CoreEngine::CoreEngine() : CoreEngine(Environment::process()) {}

// The store, localization and stage pointers are dereferenced at once and must not be null.
// Analytics and motion may be null and are checked where they are used.
CoreEngine::CoreEngine(Environment environment)
    : bearingReader(std::move(environment.bearing)),
      dataStore(*environment.store),
      localization(*environment.localization),
      stage(*environment.stage),
      analytics(environment.analytics),
      motion(environment.motion),
      lookups(std::make_shared<IndexedVenueLookups>()),
      planner(std::make_unique<RoutePlanner>(dataStore)) {
    mapConfig = Config();
    arConfig = Config();
    mapMode = MAP_MODE_INITIAL;
    currentLocation = SPLocation();
    // The store keeps a plain pointer to this engine, so the destructor has to remove the listener
    // again.
    dataStore.addRefreshListener(this, 1);
    currentLocationVertex = std::make_unique<Vertex>(Vertex::kCurrentLocationId);
    lastDestinationId = -1;
    lastSourceId = -1;
    // -1 means that no floor is known yet. A lift fix checks for it before it reuses the stored
    // floor.
    currentLocation.floor = -1;
    accelerometerListener = Platform::EventListenerAcceleration::create(
        [this](const Platform::Acceleration&, Platform::Event*) { onAcceleration(); });
    stage.getEventDispatcher().addEventListenerWithFixedPriority(accelerometerListener, 1);
    installStepFreeReader(this);
    EngineBearingEnvironment::install();
}

CoreEngine::~CoreEngine() {
    // The listeners and the network refer to this object and its position vertex, so they are
    // detached here, before the members are destroyed.
    DataManager* store = &dataStore;
    store->removeRefreshListener(this);
    if (store->vertexMap) store->vertexMap->removeCustomVertex(currentLocationVertex.get());
    stage.getEventDispatcher().removeEventListener(accelerometerListener);
    // Hand the step-free flag back to the process engine when a private one goes.
    if (stepFreeOwner == this) {
        // When the process engine itself goes, peekInstance still returns it. The comparison then
        // installs empty readers instead of binding them to the dying object.
        CoreEngine* process = peekInstance();
        installStepFreeReader(process != this ? process : nullptr);
    }
}

// ---------------------------------------------------------------------------
// time, scale and lookups

void CoreEngine::setClock(Clock c) { clock = std::move(c); }

int64_t CoreEngine::wallSeconds() const { return Platform::Clock::wallSeconds(clock); }

double CoreEngine::monotonicSeconds() const { return Platform::Clock::monotonicSeconds(clock); }

double CoreEngine::mapScale() const {
    // A venue without a usable scale would turn every threshold into a division
    // by zero; treat it as one map unit per metre.
    const double s = dataStore.mapScale;
    // Zero, negative and NaN scales all fail the comparison and give 1.0; a scale of 20 stays 20.
    return s > 0.0 ? s : 1.0;
}

// lookups is never left null, so callers use it without a check. Passing null goes back to the
// indexed lookups, starting with a fresh object.
void CoreEngine::setVenueLookups(std::shared_ptr<VenueLookups> replacement) {
    lookups = replacement ? std::move(replacement) : std::make_shared<IndexedVenueLookups>();
}

Data::Area CoreEngine::areaAt(float x, float y) const { return lookups->areaAt(dataStore, x, y); }

int CoreEngine::areaIdAt(float x, float y) const { return lookups->areaIdAt(dataStore, x, y); }

const Data::POI* CoreEngine::findPoiOnMap(int poiId, int mapId) const {
    return lookups->findPoiOnMap(dataStore, poiId, mapId);
}

// An unknown id gives an empty name, where getCurrentMapName answers "n/a" instead.
std::string CoreEngine::mapName(int mapId) const {
    for (const Data::Map& m : dataStore.maps) {
        if (m.getId() == mapId) return m.getName();
    }
    return std::string();
}

CoreEngine::Point CoreEngine::snapToNetwork(Point p, int mapId, double* distance) const {
    VertexMap* vm = dataStore.vertexMap;
    // Without a network the caller gets a default Point and its distance is not written, so
    // distanceToNetwork keeps the value of an earlier snap.
    if (!vm) return Point();
    return lookups->snapToNetwork(*vm, Point(p.x, p.y, 0.0f), mapId, distance);
}

// The vertex is joined to the network according to where it stands, so it is taken out and added
// again after a move. Callers set x, y and mapId first; otherwise a search would start from the
// links of the old position.
void CoreEngine::resplice(Vertex* vertex) {
    VertexMap* vm = dataStore.vertexMap;
    if (!vm) return;
    vm->removeCustomVertex(vertex);
    vm->addCustomVertex(vertex, true);
}

// ---------------------------------------------------------------------------
// configuration, modes and small operations

CoreEngine::Config CoreEngine::getConfig() const { return mapViewIsRunningSceneAR() ? arConfig : mapConfig; }

// Only the map's configuration is written. While an AR scene runs, getConfig answers with
// arConfig, so values set here do not show there.
void CoreEngine::setConfig(const Config& config) { mapConfig = config; }

void CoreEngine::setMapMode(MapMode mode) {
    mapMode = mode;
    if (mode == MAP_MODE_NAVIGATION) {
        setEnableCompass(true, false);
        setRecenterModeEnabled(false);
        setEnableOverViewMode(false);
        // The arrival and transit state is put back to the start of a walk before the stored
        // position is replayed below, because that replay reads it and may already advance it.
        navigationStep = 1;
        nearDestination = false;
        transitMapId = 0;
        transitType = Routing::BaseEdge::WALKWAY;
        transitArea = Data::Area();
        // Replays the last known position as a fix, so that the first guidance does not wait for
        // the next one. mapMode is already set, so the call takes the navigation branch.
        onIndoorLocationUpdate(previousBeaconType, currentLocation);
    } else if (mode == MAP_MODE_FREE) {
        setEnableCompass(false, false);
    }
    // Callbacks capture the pointer and the values instead of reading the engine later: delivery
    // may wait until the outermost scope closes, when the state may have moved on. The host's
    // Callback object must live until then.
    if (Callback* cb = callback) CallbackOutbox::post([cb, mode] { cb->onMapModeChanged(mode); });
}

// The switches made by setMapMode pass log as false and stay out of the analytics. A logged toggle
// is named after the navigation or the main screen, with overview counted as navigation.
void CoreEngine::setEnableCompass(bool enable, bool log) {
    enableCompass = enable;
    if (!log) return;
    const bool navigating = mapViewIsOverviewing() || mapMode == MAP_MODE_NAVIGATION;
    Host::AnalyticsParameters params;
    params["state"] = std::string(enable ? "1" : "0");
    if (analytics)
        analytics->logEvent(navigating ? "Navigate_Toggle_Compass" : "Main_Toggle_Compass", std::move(params));
}

void CoreEngine::setRecenterModeEnabled(bool enabled) {
    recenterModeEnabled = enabled;
    if (Callback* cb = callback) CallbackOutbox::post([cb, m = mapMode] { cb->onMapModeChanged(m); });
}

void CoreEngine::onCompassUpdate(float heading) {
    // The sum is not wrapped to one turn: heading 350 with a map direction of 30 is stored as 380,
    // so readers must accept values beyond 360.
    compassHeading = static_cast<float>(heading + dataStore.mapDirection);
}

void CoreEngine::onDataUpdated() {
    // Answers cached for the venue before the refresh would be wrong for the new one, so they go
    // on each refresh. The ready report below is made only on the first.
    lookups->invalidate();
    if (engineReadyReported) return;
    if (Callback* cb = callback) CallbackOutbox::post([cb] { cb->onEngineInitialDone(); });
    engineReadyReported = true;
}

int CoreEngine::getLangId() { return static_cast<int>(Platform::KeyValueStore::getInstance().getInteger("LangId", 1)); }

void CoreEngine::setLangId(int langId) {
    Platform::KeyValueStore& store = Platform::KeyValueStore::getInstance();
    store.setInteger("LangId", langId);
    store.flush();
}

std::string CoreEngine::getLangTag() { return LocalizationManager::languageCodeForId(getLangId()); }

std::string CoreEngine::getCurrentMapName() const {
    for (const Data::Map& m : dataStore.maps) {
        if (m.getId() == currentLocation.floor) return m.getName();
    }
    return "n/a";
}

std::string CoreEngine::getCurrentAreaName() const {
    const Data::Area area = areaAt(currentLocation.x, currentLocation.y);
    if (area.getName().empty()) return "n/a";
    return localization.getServerLocalizedString(area.getName());
}

float CoreEngine::getAccuracyRegion() const {
    const Config c = getConfig();
    // With path snapping and its accuracy option on, the radius is the distance the last snap
    // measured to the network. Otherwise it follows the screen alone: a content scale of 2 gives
    // 36.
    if (c.snapToPath && c.snapAccuracyRegion) return static_cast<float>(distanceToNetwork);
    return 18.0f * stage.getContentScaleFactor();
}

int CoreEngine::getBlueDotStayTimeout() const {
    VertexMap* vm = dataStore.vertexMap;
    return vm ? vm->getLastBlueDotStayTime() : 0;
}

float CoreEngine::getDistanceForMasking() const { return GuidanceBuilder::maskingDistance(transitType); }

std::vector<CoreEngine::RouteStepIndicator> CoreEngine::getRouteStepIndictors() const {
    // The copy is made under the mutex because updateRouteStepIndictors may replace the list from
    // another thread.
    std::lock_guard<std::mutex> lock(engineMutex());
    return routeStepIndicators;
}

void CoreEngine::calibratingStatusIndexChange(int index) {
    if (Callback* cb = callback) CallbackOutbox::post([cb, index] { cb->onCalibratingStatusIndexChange(index); });
}

void CoreEngine::onExitIndoor() {
    // Zero coordinates stand for no position. The vertex also leaves the network, so searches do
    // not meet the old position until a request or a fix splices it in again. The route itself is
    // kept.
    Vertex* v = currentLocationVertex.get();
    v->x = 0.0f;
    v->y = 0.0f;
    v->mapId = 0;
    if (VertexMap* vm = dataStore.vertexMap) vm->removeCustomVertex(v);
}

void CoreEngine::onAcceleration() { updateDeviceFacing(); }

void CoreEngine::updateDeviceFacing() {
    if (!callback) return;
    const int64_t now = wallSeconds();
    // Once a facing is known the pitch is looked at no more than once per wall-clock second,
    // however often the sensor reports. A facing of 0 is still undecided and is not held back.
    if (now == lastFacingCheckSecond && deviceFacing != 0) {
        Log::debug("JNICoreEngine", "skip faceing checking");
        return;
    }
    lastFacingCheckSecond = now;
    const float p = (motion ? motion->getPitchAngle() : 0.0f) * 57.29578f;
    // The first check takes 1 (front) whatever the pitch. After that the gap between 50 and 65
    // degrees keeps the state from flickering: coming from 2, a pitch of 60 stays 2 and 70 turns
    // to 1; back at 60 it stays 1, and 45 turns to 2.
    if (deviceFacing == 0) {
        deviceFacing = 1;
    } else if (deviceFacing == 2 && p >= 65.0f && p <= 180.0f) {
        deviceFacing = 1;
    } else if (p <= 50.0f || p >= 180.0f) {
        deviceFacing = 2;
    }
    // This overrides the pitch: front is reported only while the last beacon type was 1 and the
    // navigation step is not 2. The callback below goes out on each check, not only when the
    // facing changes.
    if (previousBeaconType != 1 || navigationStep == 2) deviceFacing = 2;
    Callback* cb = callback;
    if (deviceFacing == 1) {
        CallbackOutbox::post([cb] { cb->onCameraFacedFront(); });
    } else if (deviceFacing == 2) {
        CallbackOutbox::post([cb] { cb->onCameraFacedDown(); });
    }
}

// ---------------------------------------------------------------------------
// route requests: placing the user on the network, handing the search to the
// route planner, and keeping the outcome as the engine's route

std::vector<CoreEngine::PathResult> CoreEngine::searchAlg(Graph& graph, int fromId, int toId, int maxResults) {
    return planner->search(graph, fromId, toId, maxResults);
}

// Single requests, POI requests and re-routes all come through here. An empty outcome leaves
// pathResult as it was, which lets a failed re-route keep the old route, while allPathResults and
// the last ids take the values of the new request.
std::vector<CoreEngine::PathResult> CoreEngine::searchPath(int fromId, int toId, int maxResults, bool ignoreSchedules,
                                                           const std::string& immigrationAreaKey) {
    CallbackOutbox::Scope deliverAfterUnlocking;
    DataManager* store = &dataStore;
    // A venue reload must not rebuild the network under a request.
    std::lock_guard<std::recursive_mutex> storeLock(store->getStoreMutex());
    VertexMap* vm = store->vertexMap;
    if (!vm) {
        Log::debug("JNICoreEngine", "route request without a walking network");
        return {};
    }

    Vertex* here = currentLocationVertex.get();
    const Point snapped = snapToNetwork(Point(here->x, here->y, 0.0f), here->mapId, nullptr);
    here->x = snapped.x;
    here->y = snapped.y;
    vm->removeCustomVertex(here);
    // A coordinate of exactly 0 counts as no position, as after a snap that found nothing. The
    // vertex was removed just above and then stays out of the network.
    if (here->x != 0.0f && here->y != 0.0f) vm->addCustomVertex(here, true);

    RouteRequest request{fromId, toId, maxResults, ignoreSchedules, immigrationAreaKey};
    std::vector<PathResult> results = planner->planKeepingToArea(request, *here);
    if (!results.empty()) pathResult = results[0];

    lastSourceId = request.fromId;
    lastDestinationId = toId;
    // The progress memory belongs to one route. Starting from the largest float puts the remaining
    // length of the new route below it; a value left from a shorter old route would not.
    bestRemaining = std::numeric_limits<float>::max();
    wrongWayCheck.forget();
    hallExit = FixTracker::HallExit();
    allPathResults = results;
    // Under the store lock, as position fixes: the legs measured here serve the next fix.
    takeTotalsFromLegs(true);
    return results;
}

// Each searchPath call of a POI request overwrote the engine's route, so the best result overall
// is put in place here. If the searches ran 5 to 9 and then 6 to 9 and the first is best, the last
// ids become 5 and 9. Unlike in searchPath, an empty outcome clears the route.
std::vector<CoreEngine::PathResult> CoreEngine::finishPoiRequest(std::vector<PathResult> collected, int maxResults,
                                                                 int fromId, bool fromFirstResult) {
    collected = RoutePlanner::bestFirst(std::move(collected), maxResults);

    bestRemaining = std::numeric_limits<float>::max();
    if (collected.empty()) {
        lastSourceId = -1;
        lastDestinationId = -1;
        pathResult = PathResult();
        allPathResults.clear();
    } else {
        const PathResult& best = collected.front();
        // A request from POI to POI has no single start id, so the start is read from the winning
        // result.
        lastSourceId = fromFirstResult ? (best.from ? best.from->getId() : -1) : fromId;
        lastDestinationId = best.to ? best.to->getId() : -1;
        allPathResults = collected;
        pathResult = best;
    }
    return collected;
}

std::vector<CoreEngine::PathResult> CoreEngine::searchPathByPOI(int fromId, int poiId, int maxResults,
                                                                bool keepAsCurrentRoute) {
    CallbackOutbox::Scope deliverAfterUnlocking;
    DataManager* store = &dataStore;
    // A venue reload must not rebuild the network under a request.
    std::lock_guard<std::recursive_mutex> storeLock(store->getStoreMutex());
    const Data::POI* poi = store->findPoiById(poiId);
    if (!poi) {
        Log::debug("JNICoreEngine", "route request to unknown POI %d", poiId);
        return {};
    }
    // Kept as a copy, because later re-routes read the destination's coordinates after this
    // request has given up the store lock.
    destination = *poi;
    if (destination.getNodeIds().empty()) return {};

    const std::string poiAreaKey = areaAt(destination.getX(), destination.getY()).getExternalId();
    std::vector<PathResult> collected;
    // A POI may be reached through several nodes. With three nodes and maxResults 2, up to six
    // results are collected before finishPoiRequest orders and limits them.
    for (int nodeId : destination.getNodeIds()) {
        const Vertex* here = currentLocationVertex.get();
        // searchPath moves the position vertex onto the network, so the start area is worked out
        // anew for each node.
        const Point p = snapToNetwork(Point(here->x, here->y, 0.0f), here->mapId, nullptr);
        const std::string areaKey = RoutePlanner::sharedAreaKey(areaAt(p.x, p.y).getExternalId(), poiAreaKey);
        // searchPath locks the store mutex again, which works only because that mutex is
        // recursive.
        std::vector<PathResult> found = searchPath(fromId, nodeId, maxResults, false, areaKey);
        collected.insert(collected.end(), found.begin(), found.end());
    }

    std::vector<PathResult> results = finishPoiRequest(std::move(collected), maxResults, fromId, false);
    calculateNavigationTimeAndDistance(true);
    if (keepAsCurrentRoute) {
        updateRouteStepIndictors();
    } else {
        // A request that is only a query hands back its results and drops the route, and the host
        // hears onClearSearchResult. allPathResults survives, so setCurrentPathResult can still
        // take one of them up.
        clearSearchResult();
    }
    return results;
}

std::vector<CoreEngine::PathResult> CoreEngine::searchPathFromPOIToPOI(int startPoiId, int destinationPoiId,
                                                                       int maxResults) {
    CallbackOutbox::Scope deliverAfterUnlocking;
    DataManager* store = &dataStore;
    // A venue reload must not rebuild the network under a request.
    std::lock_guard<std::recursive_mutex> storeLock(store->getStoreMutex());
    const Data::POI* start = store->findPoiById(startPoiId);
    // A POI is never its own destination.
    const Data::POI* end = startPoiId == destinationPoiId ? nullptr : store->findPoiById(destinationPoiId);
    if (end) destination = *end;
    if (!start || !end) {
        Log::debug("JNICoreEngine", "route request between unknown POIs %d and %d", startPoiId, destinationPoiId);
        return {};
    }

    const std::string areaKey =
        RoutePlanner::sharedAreaKey(areaAt(start->getX(), start->getY()).getExternalId(),
                                    areaAt(destination.getX(), destination.getY()).getExternalId());
    if (start->getNodeIds().empty() || destination.getNodeIds().empty()) return {};

    const std::vector<int> startNodes = start->getNodeIds();
    const std::vector<int> destinationNodes = destination.getNodeIds();
    std::vector<PathResult> collected;
    for (int a : startNodes) {
        for (int b : destinationNodes) {
            // Every start node is paired with every destination node: two and three make six
            // searches. Schedules are ignored here, whereas searchPathByPOI respects them.
            std::vector<PathResult> found = searchPath(a, b, maxResults, true, areaKey);
            collected.insert(collected.end(), found.begin(), found.end());
        }
    }

    std::vector<PathResult> results = finishPoiRequest(std::move(collected), maxResults, -1, true);
    updateRouteStepIndictors();
    calculateNavigationTimeAndDistance(true);
    return results;
}

// force skips the check for an unset position and the limits on attempts and interval; a floor
// change and the end of a transit use it. A destination id is needed either way.
void CoreEngine::reroute(int beaconType, bool force) {
    CallbackOutbox::Scope deliverAfterUnlocking;
    SpokenLanguageHold language(*this);
    (void)beaconType;
    if (!force) {
        if (!pathResult.from || !pathResult.to) return;
        if (currentLocation.x == 0.0f && currentLocation.y == 0.0f) return;
        const Config config = getConfig();
        if (!FixTracker::admitsReroute(rerouteCount, lastRerouteTime, config.rerouteTolerance, config.rerouteInterval,
                                       lastDestinationId != -1, [this] { return wallSeconds(); }))
            return;
    }
    if (lastDestinationId == -1) return;

    Vertex* here = currentLocationVertex.get();
    // Navigation snaps even when the configuration does not ask for it. The snap also refreshes
    // distanceToNetwork, which getAccuracyRegion may report.
    if (getConfig().snapToPath || mapMode == MAP_MODE_NAVIGATION) {
        const Point p =
            snapToNetwork(Point(currentLocation.x, currentLocation.y, 0.0f), currentLocation.floor, &distanceToNetwork);
        here->x = p.x;
        here->y = p.y;
    } else {
        here->x = currentLocation.x;
        here->y = currentLocation.y;
    }
    here->mapId = currentLocation.floor;
    resplice(here);

    const std::string areaKey = RoutePlanner::sharedAreaKey(
        areaAt(here->x, here->y).getExternalId(), areaAt(destination.getX(), destination.getY()).getExternalId());
    // Without a new route the user keeps the old one; telling the host it was
    // re-routed would be a failure reported as success.
    const bool found = !searchPath(lastSourceId, lastDestinationId, 1, false, areaKey).empty();
    if (!found) Log::debug("JNICoreEngine", "re-route: no route from the position to the destination; route kept");

    // After a failed search pathResult still holds the old route, so its nodes alone would not
    // show whether a new one was found.
    if (found && !pathResult.nodes.empty()) {
        if (!indicatorsFollow) updateRouteStepIndictors();
        if (Callback* cb = callback) CallbackOutbox::post([cb] { cb->onReroute(); });
    }
}

void CoreEngine::setCurrentPathResult(int index) {
    // An index outside the last results is ignored and the current route stays; with three
    // results, 0 to 2 are accepted.
    if (index < 0 || index >= static_cast<int>(allPathResults.size())) return;
    pathResult = allPathResults[index];
    calculateNavigationTimeAndDistance(true);
}

void CoreEngine::clearSearchResult() {
    CallbackOutbox::Scope deliverAfterUnlocking;
    // The callback below is posted under this lock and delivered after it. Run at once, a host
    // that asks for the step indicators from it would wait for the mutex its own thread holds.
    // destination and allPathResults are not cleared.
    std::lock_guard<std::mutex> lock(engineMutex());
    lastDestinationId = -1;
    lastSourceId = -1;
    nearDestination = false;
    navigationStep = 0;
    pathResult = PathResult();
    overViewMode = false;
    routeStepIndicators.clear();
    if (Callback* cb = callback) CallbackOutbox::post([cb] { cb->onClearSearchResult(); });
}

void CoreEngine::resetEngine() {
    enableCompass = false;
    rerouteCount = 0;
    overViewMode = false;
    lastSourceId = -1;
    lastDestinationId = -1;
    navigationStep = 0;
    lastRerouteTime = 0;
    bypassTime = 0.0;
    bypassTimerSet = false;
    // The mode is set directly, so the host gets no onMapModeChanged; it hears of the reset
    // through the callback of clearSearchResult.
    mapMode = MAP_MODE_INITIAL;
    clearSearchResult();
}

// ---------------------------------------------------------------------------
// position fixes: snapping, progress along the route, off route and floor
// changes, arrival and a passed destination, the transit hold, promotions

void CoreEngine::onIndoorLocationUpdate(int beaconType, SPLocation fix) {
    CallbackOutbox::Scope deliverAfterUnlocking;
    SpokenLanguageHold language(*this);
    // A venue reload must not rebuild the network in the middle of a fix.
    std::lock_guard<std::recursive_mutex> storeLock(dataStore.getStoreMutex());
    const int b = beaconType;
    wrongWayCheck.nextFix();
    // A fix without a usable position would snap the user onto an arbitrary
    // walkway and hand the host a position it cannot draw. Type 9 carries no
    // position of its own: the stored one is used instead.
    if (b != kNoNewFix && (!std::isfinite(fix.x) || !std::isfinite(fix.y))) {
        Log::write(Platform::LogPriority::Warn, "JNICoreEngine",
                   "position fix ignored: coordinates are not finite (beacon type %d)", b);
        return;
    }
    // In the overview fixes are ignored once a position is known. The first one still passes, so
    // that there is something to show.
    if (mapViewIsOverviewing() && !(currentLocation.x == 0.0f && currentLocation.y == 0.0f)) return;
    if (fix.floor == 0 && insideRegion) return;

    const double s = mapScale();
    // A lift fix does not change a known floor: with floor 3 stored, a lift fix naming 5 is
    // handled on 3. Only when the stored floor is -1 does its own floor count.
    if (b == kLiftBeacon && currentLocation.floor != -1) fix.floor = currentLocation.floor;
    if (b == kLiftBeacon && mapMode == MAP_MODE_NAVIGATION && callback) {
        CallbackOutbox::post([cb = callback, x = fix.x, y = fix.y] { cb->onEntryLiftDetected(x, y); });
    }
    if (b == kNoNewFix) fix = currentLocation;

    VertexMap* vm = dataStore.vertexMap;
    // With no network there is nothing to snap to or follow, so the fix is only stored.
    if (!vm) {
        currentLocation = fix;
        return;
    }

    Point shown(fix.x, fix.y, 0.0f);
    const Point snapped = snapToNetwork(shown, fix.floor, &distanceToNetwork);
    if (b != kLiftBeacon && (getConfig().snapToPath || mapMode == MAP_MODE_NAVIGATION)) shown = snapped;

    // The measured position is stored, not the snapped one, because the deviation from the route
    // is measured from it and a snap would hide that distance. Floor 0 does not replace the stored
    // position here.
    if (fix.floor != 0) currentLocation = fix;

    Vertex* here = currentLocationVertex.get();
    // Outside navigation the vertex simply goes where the fix is shown. Route progress, re-routing
    // and step messages are skipped.
    if (mapMode != MAP_MODE_NAVIGATION) {
        here->x = shown.x;
        here->y = shown.y;
        here->mapId = fix.floor;
        resplice(here);
        checkIfNeedToShowPromo(here);
        previousBeaconType = b;
        return;
    }

    // Once a fix, for the hall exit and following the route (neither changes the route).
    routeLegs.refresh(pathResult.nodes, dataStore.vertexMap);
    FixTracker::noteHallExit(hallExit, pathResult.nodes, Point(currentLocation.x, currentLocation.y, 0.0f),
                             currentLocation.floor, &routeLegs);
    // A re-route on the way leaves the indicators to this fix, which makes
    // them right below from the same route.
    indicatorsFollow = true;
    const float deviation = followRoute(b, shown, fix);

    const Config config = getConfig();
    // The threshold is in metres and the deviation in map units, hence the scale: 10 m at 20 units
    // per metre gives a limit of 200.
    rerouteIfOffRoute(b, deviation, static_cast<float>(config.rerouteThreshold * s));
    // From here on a re-route makes its own indicators again. sendStepMessage below can still
    // start one when a transit ends.
    indicatorsFollow = false;

    // Indicators and totals are read from the route's nodes, so they come after the route start
    // has moved and after a possible re-route.
    updateRouteStepIndictors();
    takeTotalsFromLegs(false);
    const bool onDestinationFloor = !pathResult.nodes.empty() && pathResult.nodes.back().current &&
                                    pathResult.nodes.back().current->mapId == currentLocation.floor;

    // This runs before the step message because it sets navigationStep, and steps 2 and 3 choose
    // the destination messages.
    advanceDestinationProgress(config, onDestinationFloor);
    sendStepMessage(b);

    checkIfNeedToShowPromo(here);
    previousBeaconType = b;
}

// With a limit of 200, a deviation of 250 is checked against the legs the snap cannot follow, 150
// keeps the remembered legs and 90 drops them.
void CoreEngine::rerouteIfOffRoute(int b, float deviation, float offRouteLimit) {
    // The route start follows the user only along walkways of one floor map.
    // Walking on through the checkpoint the route just passed, or along a
    // walkway that leads to another map, is walking the route.
    const bool inPassedTransit =
        deviation > offRouteLimit &&
        onLegTheSnapCannotFollow(currentLocation.x, currentLocation.y, currentLocation.floor, offRouteLimit);
    // Forgotten once the user is clearly back at the route start (position
    // noise near the limit must not drop them half way out of the hall).
    if (deviation <= offRouteLimit / 2) passedTransitLegs.clear();
    if (FixTracker::isOffRoute(deviation, offRouteLimit, isTransiting) && !inPassedTransit) {
        lastRerouteCause = "off_route";
        reroute(b, false);
    } else {
        // A fix that does not count as off the route ends the series of attempts, so the next
        // departure starts with the full re-route allowance.
        rerouteCount = 0;
    }
}

// Moves the route start after the user and returns the distance left between the two. A lift fix
// puts the vertex at the fix, a fix on the same floor advances it along the route, and another
// floor re-routes unless a transit is under way. Only the case of the same floor can give a
// deviation other than 0.
float CoreEngine::followRoute(int b, const Point& shown, const SPLocation& fix) {
    Vertex* here = currentLocationVertex.get();
    float deviation = 0.0f;
    if (b == kLiftBeacon) {
        here->x = currentLocation.x;
        here->y = currentLocation.y;
    } else if (here->mapId == currentLocation.floor) {
        const Point at(currentLocation.x, currentLocation.y, 0.0f);
        const FixTracker::RouteProgress progress = FixTracker::progressAlongRoute(
            pathResult, at, currentLocation.floor, here, bestRemaining,
            static_cast<float>(kProgressSlackMetres * mapScale()), hallExit.confirmed(), &routeLegs);
        // When the fix and the route start lie in different areas, the transit hold ends and the
        // start may move even without counted progress.
        const bool areaChanged = areaIdAt(here->x, here->y) != areaIdAt(currentLocation.x, currentLocation.y);
        if (progress.advances || areaChanged) {
            if (areaChanged) unfreezeCurrentLocationVertex();
            // Without a walkable leg there is no point to move to; (0, 0) would
            // throw the position off the venue.
            if (progress.onRoute) {
                // The nodes still hold the legs being passed at this point; optimizeResult below
                // may trim them away, after which they could not be found.
                rememberSkippedTransit(progress.legFrom);
                here->x = progress.at.x;
                here->y = progress.at.y;
                // Trimming a route that starts at the user re-splices the position
                // itself; splicing here as well would only repeat that work.
                if (pathResult.from != here) resplice(here);
                bestRemaining = static_cast<float>(progress.remaining);
                pathResult.optimizeResult(dataStore.vertexMap);
            }
        }
        // Measured after the move and the trimming, so it is the distance to the new route start
        // and not to the old one.
        deviation = FixTracker::deviationFromStart(pathResult.nodes, at);
    } else {
        // During a transit a change of floor is expected and must not throw the route away.
        // Otherwise the vertex goes to the new floor and the re-route is forced, past the attempt
        // limits.
        if (!isTransiting) {
            here->x = shown.x;
            here->y = shown.y;
            here->mapId = fix.floor;
            lastRerouteCause = "floor_change";
            reroute(b, true);
        }
        deviation = 0.0f;
    }

    return deviation;
}

void CoreEngine::advanceDestinationProgress(const Config& config, bool onDestinationFloor) {
    // The tracker works on a copy of these four fields, and they are written back below whichever
    // event it returns.
    FixTracker::DestinationProgress progress{navigationStep, nearDestination, bypassTimerSet, bypassTime};
    // Held in a hall the route ends in, the user walks on to the destination
    // while the route start waits at the hall's entrance.
    float toGo = distanceRemaining;
    // The smaller figure counts: if the route start waits with 80 m to go while the fix is 12 m
    // from the end inside the final hall, arrival is judged by 12 m.
    if (isTransiting && BaseEdge::isCheckpoint(transitType)) {
        if (const auto left = FixTracker::metresLeftInFinalHall(pathResult.nodes, currentLocation.x, currentLocation.y,
                                                                currentLocation.floor, mapScale()))
            toGo = std::min(toGo, static_cast<float>(*left));
    }
    const FixTracker::DestinationEvent event = FixTracker::advance(
        progress, toGo, onDestinationFloor, {config.destinationThreshold, config.passDestinationAlertThreshold},
        [this] { return monotonicSeconds(); });
    navigationStep = progress.navigationStep;
    nearDestination = progress.nearDestination;
    bypassTimerSet = progress.bypassTimerSet;
    bypassTime = progress.bypassTime;
    Callback* cb = callback;
    switch (event) {
    case FixTracker::DestinationEvent::Arrived:
        if (cb) CallbackOutbox::post([cb] { cb->onArrivalDestination(); });
        break;
    case FixTracker::DestinationEvent::Passed:
        if (cb) CallbackOutbox::post([cb] { cb->onBypassDestination(); });
        Platform::Vibration::vibrate(1.0f);
        break;
    case FixTracker::DestinationEvent::PassedReset:
        if (cb) CallbackOutbox::post([cb] { cb->onResetBypassDest(); });
        break;
    case FixTracker::DestinationEvent::None:
        break;
    }
}

void CoreEngine::sendStepMessage(int b) {
    std::string text, subText, icon, ttsText;
    float distanceA = 0.0f;
    float distanceB = 0.0f;
    // The message is made even when neither a callback nor a voice is attached, because
    // getPathMessage also moves the transit state on and may re-route. A result of 0 means there
    // is no route to speak of, and nothing is sent.
    if (getPathMessage(b, &text, &subText, &icon, &distanceA, &distanceB, &ttsText) != 0) {
        if (Callback* cb = callback) {
            CallbackOutbox::post([cb, step = navigationStep, text, subText, icon, distanceA, distanceB] {
                cb->onStepStepMessageUpdate(step, text, subText, icon, distanceA, distanceB);
            });
        }
        if (TTSManagerBridge* tts = ttsBridge) {
            CallbackOutbox::post([tts, ttsText] { tts->onTTSMessageReceived(ttsText, true, true); });
        }
    }
}

bool CoreEngine::freezeLocationWhenTransiting() const {
    const double s = mapScale();
    const Point fix(currentLocation.x, currentLocation.y, 0.0f);
    return FixTracker::holdsPositionInTransit(
        pathResult.nodes, *this, fix, currentLocation.floor, s,
        [this] { return areaIdAt(currentLocation.x, currentLocation.y); },
        [this, s] { return static_cast<float>(getConfig().rerouteThreshold * s); }, hallExit.confirmed());
}

// The vertex itself is not touched. The transit state goes back to plain walking in the area and
// on the floor of the stored position, which ends the hold.
void CoreEngine::unfreezeCurrentLocationVertex() {
    currentArea = Data::Area();
    transitArea = areaAt(currentLocation.x, currentLocation.y);
    transitMapId = currentLocation.floor;
    transitType = Routing::BaseEdge::WALKWAY;
    typeAfterTransit = Routing::BaseEdge::WALKWAY;
    followingTransitArea = transitArea;
    isTransiting = false;
}

void CoreEngine::calculateNavigationTimeAndDistance(bool setTotals) {
    applyTotals(totalRoute(pathResult.nodes), setTotals);
}

void CoreEngine::takeTotalsFromLegs(bool setTotals) {
    // The refresh comes first because the measured legs must belong to the current nodes and
    // network. calculateNavigationTimeAndDistance fills the same fields by going through the route
    // afresh.
    routeLegs.refresh(pathResult.nodes, dataStore.vertexMap);
    applyTotals(routeLegs.totals(pathResult.nodes), setTotals);
}

void CoreEngine::applyTotals(const Routing::RouteLegs::Totals& totals, bool setTotals) {
    apiNavigationTime = totals.apiTime;
    // apiDuration keeps its last live value when the route has none, so it has to be read together
    // with apiNavigationTime.
    if (totals.apiTime) apiDuration = totals.apiSeconds;
    timeRemaining = totals.seconds;
    distanceRemaining = totals.metres;
    // The totals are set when a route is taken up and stay put while fixes shorten the rest: a
    // route of 300 s with 240 s to go still has a total of 300.
    if (setTotals) {
        totalTime = totals.seconds;
        totalDistance = totals.metres;
    }
}

void CoreEngine::checkIfNeedToShowPromo(Vertex* v) {
    if (!v) return;
    const FixTracker::NearbyPromotion nearby = FixTracker::nearbyPromotion(
        dataStore.promotions, [this, v](int poiId) { return findPoiOnMap(poiId, v->mapId); }, v->x, v->y, mapScale());
    const int bestPromotion = nearby.promotionId;
    const int bestReference = nearby.referenceId;
    // Returning before lastPromotedId is set means that a promotion met without a callback can
    // still be announced once one is attached.
    if (!callback) return;
    if (bestPromotion != -1 && bestPromotion != lastPromotedId) {
        CallbackOutbox::post([cb = callback, bestPromotion, bestReference] {
            cb->onShopNearByPromoMessage(bestPromotion, bestReference);
        });
    }
    // Moving out of reach gives -1 and does not clear the memory: promotion 7, none, 7 is
    // announced once, while 7, 8, 7 is announced three times.
    if (bestPromotion != -1) lastPromotedId = bestPromotion;
}

// ---------------------------------------------------------------------------
// step messages: applying the guidance builder's steps to the route and the
// position, the transit report, the route step indicators

int CoreEngine::getDirection(Point a, Point b, Point c) { return Routing::turnDirection(a, b, c); }

// Only the outermost hold asks the voice for its language, so phrases spoken during one entry
// share it even if the setting changes meanwhile. A hold opened inside another, as by a re-route
// during a fix, changes nothing when it opens or closes.
CoreEngine::SpokenLanguageHold::SpokenLanguageHold(CoreEngine& e) : engine(e), owner(!e.holdsSpokenLanguage) {
    if (!owner) return;
    engine.spokenLanguage = engine.ttsBridge ? engine.ttsBridge->getLanguage() : std::string();
    engine.holdsSpokenLanguage = true;
}

CoreEngine::SpokenLanguageHold::~SpokenLanguageHold() {
    if (owner) engine.holdsSpokenLanguage = false;
}

float CoreEngine::calibratedBearing() const { return bearingReader ? bearingReader() : compassHeading; }

std::string CoreEngine::localized(const std::string& key) const { return localization.getLocalizedString(key); }

std::string CoreEngine::spoken(const std::string& key) const {
    if (!ttsBridge) return std::string();
    // Outside a hold the cached language may be out of date, so the voice is asked directly.
    return localization.getLocalizedString(key, holdsSpokenLanguage ? spokenLanguage : ttsBridge->getLanguage());
}

GuidanceBuilder::Phrasebook CoreEngine::phrasebook() const {
    GuidanceBuilder::Phrasebook words;
    // These functions capture the engine by pointer, so the phrasebook must not outlive it.
    words.localized = [this](const std::string& key) { return localized(key); };
    words.spoken = [this](const std::string& key) { return spoken(key); };
    words.speaks = ttsBridge != nullptr;
    return words;
}

void CoreEngine::updatePathMessage(std::string* text, std::string* subText, std::string* icon, float* distanceA,
                                   float* distanceB, std::string* ttsText) {
    (void)subText;
    (void)distanceA;
    (void)distanceB;
    // Still walking out through a checkpoint hall (or over to another floor
    // map), the user follows that leg, not the route start's direction.
    const Vertex* here = currentLocationVertex.get();
    // The distance is tested first because it is cheap: with a limit of 200, a gap of 150 between
    // the vertex and the fix answers false without looking at any leg.
    const auto onOtherLeg = [this, here] {
        const float limit = static_cast<float>(getConfig().rerouteThreshold * mapScale());
        const float dx = here->x - currentLocation.x, dy = here->y - currentLocation.y;
        return std::sqrt(dx * dx + dy * dy) > limit &&
               onLegTheSnapCannotFollow(currentLocation.x, currentLocation.y, currentLocation.floor, limit);
    };
    const GuidanceBuilder::ApproachStep step = GuidanceBuilder::approach(
        pathResult.nodes, *currentLocationVertex, [this] { return calibratedBearing(); },
        [this](float x, float y) { return areaAt(x, y); }, mapScale(), *this, &wrongWayCheck, onOtherLeg);
    // A step without an icon leaves the one already there, which matters when getPathMessage calls
    // this a second time for the same message.
    if (!step.icon.empty()) *icon = step.icon;
    *text = localized(step.key);
    if (ttsBridge) *ttsText = spoken(step.key);
}

void CoreEngine::reportNoTransit() {
    if (Callback* cb = callback) {
        CallbackOutbox::post([cb] { cb->onPathTypeChecked(BaseEdge::WALKWAY, 0, -1, -1, BaseEdge::WALKWAY, -1, -1); });
    }
}

void CoreEngine::reportTransit() {
    if (Callback* cb = callback) {
        // The transit fields are copied now, because the state may be reset before the callback is
        // delivered.
        CallbackOutbox::post([cb, type = transitType, turn = turnAfterTransit, mapId = transitMapId,
                              areaId = transitArea.getId(), after = typeAfterTransit,
                              followingMapId = followingTransitMapId, followingAreaId = followingTransitArea.getId()] {
            cb->onPathTypeChecked(type, turn, mapId, areaId, after, followingMapId, followingAreaId);
        });
    }
}

void CoreEngine::snapOntoRoute() {
    Vertex* here = currentLocationVertex.get();
    const float slack = static_cast<float>(kReachSlackMetres * mapScale());
    const std::optional<FixTracker::RouteSnap> snap = FixTracker::nearestWalkableLeg(
        pathResult.nodes, currentLocation.x, currentLocation.y, currentLocation.floor, slack);
    // No walkable leg on this floor: keep the vertex rather than move it to (0, 0).
    if (!snap) return;
    // The skipped legs are looked up before the vertex moves and before the caller trims or
    // replaces the route that contains them.
    rememberSkippedTransit(snap->legFrom);
    here->x = snap->x;
    here->y = snap->y;
    here->mapId = currentLocation.floor;
}

void CoreEngine::rememberSkippedTransit(const Vertex* legFrom) {
    const int floor = currentLocation.floor;
    std::optional<FixTracker::Legs> legs = FixTracker::skippedTransitLegs(pathResult.nodes, legFrom, floor);
    // When nothing was skipped, the legs remembered earlier stay. Legs and floor are always stored
    // together, since the later check needs both.
    if (!legs) return;
    passedTransitLegs = std::move(*legs);
    passedTransitFloor = floor;
}

bool CoreEngine::onLegTheSnapCannotFollow(float x, float y, int floor, float limit) const {
    return FixTracker::onLegTheSnapCannotFollow(pathResult.nodes, passedTransitLegs, passedTransitFloor, x, y, floor,
                                                limit);
}

// Writes the step message and moves the transit state on. It returns 0, with nothing written, for
// a route of fewer than two nodes, and 1 otherwise. The output pointers are written without a
// check and must not be null.
int CoreEngine::getPathMessage(int beaconType, std::string* text, std::string* subText, std::string* icon,
                               float* distanceA, float* distanceB, std::string* ttsText) {
    if (pathResult.nodes.size() < 2) return 0;

    if (navigationStep == 2 || navigationStep == 3) {
        const GuidanceBuilder::ApproachStep step = GuidanceBuilder::destinationStep(navigationStep == 2);
        *text = localized(step.key);
        if (ttsBridge) *ttsText = spoken(step.key);
        *icon = step.icon;
        reportNoTransit();
        return 1;
    }

    // This first message is also the starting value of the transit step at the end.
    updatePathMessage(text, subText, icon, distanceA, distanceB, ttsText);
    const bool transiting = freezeLocationWhenTransiting();

    if (!transiting) {
        // isTransiting still holds the state from before this fix, so the transit has just ended.
        // The route start catches up with the user, the route is trimmed, and the message is made
        // again from the new start.
        if (isTransiting) {
            snapOntoRoute();
            pathResult.optimizeResult(dataStore.vertexMap);
            updatePathMessage(text, subText, icon, distanceA, distanceB, ttsText);
        }
        unfreezeCurrentLocationVertex();
        reportNoTransit();
        return 1;
    }

    const double s = mapScale();
    // Read before the branch below, which resets transitType to a walkway; the masking distance
    // depends on that type.
    const float masking = getDistanceForMasking();
    // The host sets the leave distance on the map's configuration only; the AR
    // copy never carries the host's value.
    const bool left = FixTracker::hasLeftTransit(
        pathResult.nodes, *this, Point(currentLocation.x, currentLocation.y, 0.0f), currentLocation.floor, s,
        mapConfig.transitLeaveDistance, static_cast<float>(getConfig().rerouteThreshold * s), hallExit.confirmed());

    // The hold is released first and the vertex snapped to the route, so that the forced re-route
    // starts from where the user came out. If no route is found, the message is made from the old
    // one.
    if (left && isTransiting) {
        unfreezeCurrentLocationVertex();
        snapOntoRoute();
        lastRerouteCause = "transit_end";
        reroute(beaconType, true);
        updatePathMessage(text, subText, icon, distanceA, distanceB, ttsText);
        isTransiting = false;
    }

    const Vertex* here = currentLocationVertex.get();
    // Map units are divided by the scale to compare metres: 300 units at scale 20 are 15 m, which
    // counts as in transit for a masking distance of 18 but not for 12.
    if (planar(transitStartPoint.x, transitStartPoint.y, here->x, here->y) / s <= masking) {
        isTransiting = true;
        reportTransit();
    } else {
        reportNoTransit();
    }

    GuidanceBuilder::TransitStep step{*text, *subText, *icon, *ttsText, *distanceA, *distanceB};
    GuidanceBuilder::transitStep(transitType, mapName(transitMapId), transitArea, phrasebook(), step);
    *text = step.text;
    *subText = step.subText;
    *icon = step.icon;
    *ttsText = step.ttsText;
    *distanceA = step.distanceA;
    *distanceB = step.distanceB;
    return 1;
}

void CoreEngine::updateRouteStepIndictors() {
    std::lock_guard<std::mutex> lock(engineMutex());
    const VertexMap* network = dataStore.vertexMap;
    // The network's stamp is passed along with the memo, so that steps remembered for an earlier
    // network can be told apart from those of the current one. Without a network the stamp is 0.
    routeStepIndicators = GuidanceBuilder::routeStepIndicators(
        pathResult.nodes, [this](int mapId) { return mapName(mapId); }, network, network ? network->stamp() : 0,
        stepIndicatorMemo);
}

} // namespace Velm::Engine
