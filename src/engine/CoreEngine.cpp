#include "engine/CoreEngine.h"

#include <atomic>
#include <new>

#include "data/DataManager.h"
#include "data/LocalizationManager.h"
#include "engine/CallbackOutbox.h"
#include "engine/EngineBearingEnvironment.h"
#include "engine/IndexedVenueLookups.h"
#include "engine/RoutePlanner.h"
#include "engine/MapViewSeam.h"
#include "host/AnalyticsLogger.h"
#include "platform/Clock.h"
#include "platform/EventDispatcher.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "platform/Stage.h"
#include "positioning/BearingCalculator.h"
#include "positioning/MontionManager.h"
#include "routing/StepFreeSeam.h"
#include "routing/VertexMap.h"

namespace Velm::Engine {

using Platform::Log;

namespace {

// Set once, read from any thread (host calls, frames, the calibration timer).
std::atomic<CoreEngine*> theInstance{nullptr};
// The engine whose step-free flag the routing graph reads.
CoreEngine* stepFreeOwner = nullptr;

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

} // namespace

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

CoreEngine* CoreEngine::peekInstance() { return theInstance.load(std::memory_order_acquire); }

std::mutex& CoreEngine::engineMutex() {
    static std::mutex m;
    return m;
}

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
    dataStore.addRefreshListener(this, 1);
    currentLocationVertex = std::make_unique<Vertex>(Vertex::kCurrentLocationId);
    lastDestinationId = -1;
    lastSourceId = -1;
    currentLocation.floor = -1;
    accelerometerListener = Platform::EventListenerAcceleration::create(
        [this](const Platform::Acceleration&, Platform::Event*) { onAcceleration(); });
    stage.getEventDispatcher().addEventListenerWithFixedPriority(accelerometerListener, 1);
    installStepFreeReader(this);
    EngineBearingEnvironment::install();
}

CoreEngine::~CoreEngine() {
    DataManager* store = &dataStore;
    store->removeRefreshListener(this);
    if (store->vertexMap) store->vertexMap->removeCustomVertex(currentLocationVertex.get());
    stage.getEventDispatcher().removeEventListener(accelerometerListener);
    // Hand the step-free flag back to the process engine when a private one goes.
    if (stepFreeOwner == this) {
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
    return s > 0.0 ? s : 1.0;
}

void CoreEngine::setVenueLookups(std::shared_ptr<VenueLookups> replacement) {
    lookups = replacement ? std::move(replacement) : std::make_shared<IndexedVenueLookups>();
}

Data::Area CoreEngine::areaAt(float x, float y) const { return lookups->areaAt(dataStore, x, y); }

int CoreEngine::areaIdAt(float x, float y) const { return lookups->areaIdAt(dataStore, x, y); }

const Data::POI* CoreEngine::findPoiOnMap(int poiId, int mapId) const {
    return lookups->findPoiOnMap(dataStore, poiId, mapId);
}

std::string CoreEngine::mapName(int mapId) const {
    for (const Data::Map& m : dataStore.maps) {
        if (m.getId() == mapId) return m.getName();
    }
    return std::string();
}

CoreEngine::Point CoreEngine::snapToNetwork(Point p, int mapId, double* distance) const {
    VertexMap* vm = dataStore.vertexMap;
    if (!vm) return Point();
    return lookups->snapToNetwork(*vm, Point(p.x, p.y, 0.0f), mapId, distance);
}

void CoreEngine::resplice(Vertex* vertex) {
    VertexMap* vm = dataStore.vertexMap;
    if (!vm) return;
    vm->removeCustomVertex(vertex);
    vm->addCustomVertex(vertex, true);
}

// ---------------------------------------------------------------------------
// configuration, modes and small operations

CoreEngine::Config CoreEngine::getConfig() const { return mapViewIsRunningSceneAR() ? arConfig : mapConfig; }

void CoreEngine::setConfig(const Config& config) { mapConfig = config; }

void CoreEngine::setMapMode(MapMode mode) {
    mapMode = mode;
    if (mode == MAP_MODE_NAVIGATION) {
        setEnableCompass(true, false);
        setRecenterModeEnabled(false);
        setEnableOverViewMode(false);
        navigationStep = 1;
        nearDestination = false;
        transitMapId = 0;
        transitType = Routing::BaseEdge::WALKWAY;
        transitArea = Data::Area();
        onIndoorLocationUpdate(previousBeaconType, currentLocation);
    } else if (mode == MAP_MODE_FREE) {
        setEnableCompass(false, false);
    }
    if (Callback* cb = callback) CallbackOutbox::post([cb, mode] { cb->onMapModeChanged(mode); });
}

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
    compassHeading = static_cast<float>(heading + dataStore.mapDirection);
}

void CoreEngine::onDataUpdated() {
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
    if (c.snapToPath && c.snapAccuracyRegion) return static_cast<float>(distanceToNetwork);
    return 18.0f * stage.getContentScaleFactor();
}

int CoreEngine::getBlueDotStayTimeout() const {
    VertexMap* vm = dataStore.vertexMap;
    return vm ? vm->getLastBlueDotStayTime() : 0;
}

float CoreEngine::getDistanceForMasking() const {
    using Routing::BaseEdge;
    if (BaseEdge::isCheckpoint(transitType) || transitType == BaseEdge::SHUTTLE_BUS) return 18.0f;
    if (transitType == BaseEdge::PEOPLE_MOVER) return std::numeric_limits<float>::max();
    return 8.0f;
}

std::vector<CoreEngine::RouteStepIndicator> CoreEngine::getRouteStepIndictors() const {
    std::lock_guard<std::mutex> lock(engineMutex());
    return routeStepIndicators;
}

void CoreEngine::calibratingStatusIndexChange(int index) {
    if (Callback* cb = callback) CallbackOutbox::post([cb, index] { cb->onCalibratingStatusIndexChange(index); });
}

void CoreEngine::onExitIndoor() {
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
    if (now == lastFacingCheckSecond && deviceFacing != 0) {
        Log::debug("JNICoreEngine", "skip faceing checking");
        return;
    }
    lastFacingCheckSecond = now;
    const float p = (motion ? motion->getPitchAngle() : 0.0f) * 57.29578f;
    if (deviceFacing == 0) {
        deviceFacing = 1;
    } else if (deviceFacing == 2 && p >= 65.0f && p <= 180.0f) {
        deviceFacing = 1;
    } else if (p <= 50.0f || p >= 180.0f) {
        deviceFacing = 2;
    }
    if (previousBeaconType != 1 || navigationStep == 2) deviceFacing = 2;
    Callback* cb = callback;
    if (deviceFacing == 1) {
        CallbackOutbox::post([cb] { cb->onCameraFacedFront(); });
    } else if (deviceFacing == 2) {
        CallbackOutbox::post([cb] { cb->onCameraFacedDown(); });
    }
}

} // namespace Velm::Engine
