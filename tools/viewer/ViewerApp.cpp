/*
 * Turns key presses, POI taps and elapsed time into a trip between two POIs and a simulated walk
 * along it, and reports both as panel text. Two taps set the ends of the trip, planTrip has the
 * engine find the route, and toggleWalk creates the walker and a timed list of fixes. After that,
 * advance must be called once per frame: it feeds the fixes that are due, and the walker's events
 * come back through onWalkEvent into the fields that panelLines and summaryLine read. A reroute
 * event makes advance replace the rest of the plan. The AR view shares the engine's route but
 * swaps the stage's scene and has its own compass correction.
 */
#include "ViewerApp.h"

#include <cmath>
#include <cstdio>

#include "ar/AugmentedRealitySceneV2.h"
#include "data/DataManager.h"
#include "host/desktop/DesktopHost.h"
#include "platform/Rotation.h"
#include "platform/Stage.h"
#include "positioning/BearingCalculator.h"
#include "data/LocalizationManager.h"
#include "platform/Log.h"

namespace Velm::Viewer {

namespace {
using Engine::CoreEngine;
constexpr const char* kTag = "velm view";
// A walker re-routed on every fix would never finish: past this many new
// routes the rest of the last plan is walked as it stands.
constexpr std::size_t kMaxReplans = 200;

// The negated comparison also catches NaN, which would pass a plain "seconds < 0" test. Rounding
// comes before the split, so 59.6 becomes 60 and prints as "1 min 00 s", never as "60 s".
std::string minutesAndSeconds(double seconds) {
    if (!(seconds >= 0.0) || seconds > 1e9) return "?";
    const long whole = std::lround(seconds);
    char text[32];
    if (whole >= 60) {
        std::snprintf(text, sizeof text, "%ld min %02ld s", whole / 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld s", whole);
    }
    return text;
}

// Uses the same NaN, negative and upper-limit guard as minutesAndSeconds; the limit also keeps the
// text well inside the 32-byte buffer.
std::string metres(double m) {
    if (!(m >= 0.0) || m > 1e9) return "?";
    char text[32];
    std::snprintf(text, sizeof text, "%.0f m", m);
    return text;
}
} // namespace

ViewerApp::ViewerApp(Settings settings) : settings_(std::move(settings)) {
    // A speed of zero or less would stop walkTime_ or run it backwards, and no further fix would
    // fall due.
    if (settings_.speed <= 0.0) settings_.speed = 1.0;
    // From here on POI taps arrive at onPOISelect, so the controller holds a raw pointer to this
    // object until the destructor takes it back.
    MapView::MapController::getInstance()->setCallback(this);
}

// With an AR scene held this goes back to the map, otherwise it opens the AR view; arScene_ alone
// decides which. Leaving needs a newly made map scene, while entering needs a host to play the
// phone's sensor.
void ViewerApp::toggleAugmentedReality() {
    auto& stage = Platform::Stage::getInstance();
    if (arScene_) {
        arScene_.reset();
        MapView::MapController::getInstance()->setARScene(nullptr);
        if (settings_.makeMapScene) {
            if (auto map = settings_.makeMapScene()) {
                stage.replaceScene(map);
                // The new map scene doesn't know which floor was showing, so it is set again once
                // the scene is on the stage. An id of 0 counts as no remembered floor.
                if (floorBeforeAR_ != 0) MapView::MapController::getInstance()->setCurrnetFloorById(floorBeforeAR_);
            }
        }
        status_ = "map view";
        return;
    }
    if (!settings_.host) return;
    // The AR view gets a compass correction of its own: the simulated sensor reads
    // the venue's north exactly, so the correction is the map's own direction and
    // no walk is needed to learn it. The engine's guidance keeps the walker's compass.
    if (!arBearing_) {
        // Made once and kept for later AR views, so the correction is added a single time, not
        // again at each opening.
        arBearing_ = std::make_unique<Positioning::BearingCalculator>(nullptr);
        arBearing_->addCalibrationCount(static_cast<float>(DataManager::getInstance()->mapDirection));
    }
    // The sensor gets its pose before the scene is created, so the scene can start out looking
    // along the route instead of at an old attitude.
    holdPhone();
    auto scene = AR::AugmentedRealitySceneV2::create(CoreEngine::getInstance(), arBearing_.get());
    if (!scene) {
        status_ = "the AR view could not be made";
        return;
    }
    // Read before the stage changes scenes, and only after creation succeeded, so a failed attempt
    // leaves the remembered floor alone.
    floorBeforeAR_ = MapView::MapController::getInstance()->getCurrnetFloorId();
    arScene_ = scene;
    stage.replaceScene(scene);
    status_ = "AR view: the camera looks the way ahead";
}

// Takes the direction of the route's first leg as the way the walker faces and turns the host's
// simulated sensor to match. Without an engine, a route or a usable first leg, facing_ keeps its
// last value and the phone is still posed with it.
void ViewerApp::holdPhone() {
    if (!settings_.host) return;
    CoreEngine* engine = CoreEngine::getInstance();
    if (engine) {
        const CoreEngine::PathResult route = engine->getPathResult();
        if (!route.nodes.empty() && route.nodes.front().current && route.nodes.front().next) {
            const Routing::Point a = route.nodes.front().current->getPosition();
            const Routing::Point b = route.nodes.front().next->getPosition();
            // Venue y grows downwards: up the map is -y.
            if (std::hypot(b.x - a.x, b.y - a.y) > 1e-3f)
                facing_ = static_cast<float>(std::atan2(b.x - a.x, -(b.y - a.y)) * 180.0 / M_PI);
        }
    }
    // Upright, turned by the device's yaw from north (the map's up is the map direction from north).
    const float yaw = facing_ - static_cast<float>(DataManager::getInstance()->mapDirection);
    // The right-hand rotation applies first: the device is stood up about x, then turned about z.
    // With facing_ at 90 and a map direction of 30 the yaw is 60, and the turn is -60 because yaw
    // counts clockwise.
    const glm::quat q = Platform::quatAboutZ(-yaw) * Platform::quatFromEulerDegrees(Platform::Vec3(90.0f, 0, 0));
    // The host takes the scalar part first: w, x, y, z.
    settings_.host->setQuaternion({q.w, q.x, q.y, q.z});
}

// The controller outlives this object, so both of its links back are cut here. The callback is
// cleared only while it is still this object, so that one registered later by someone else stays
// in place.
ViewerApp::~ViewerApp() {
    if (arScene_) MapView::MapController::getInstance()->setARScene(nullptr);
    if (MapView::MapController::getInstance()->getCallback() == this)
        MapView::MapController::getInstance()->setCallback(nullptr);
}

// Falls back to a label such as "POI 12" both for an unknown id and for a POI whose localized name
// is empty, so the panel and status always have something to show.
std::string ViewerApp::poiName(int poiId) const {
    const Data::POI* poi = DataManager::getInstance()->findPoiById(poiId);
    if (!poi) return "POI " + std::to_string(poiId);
    std::string name =
        LocalizationManager::getInstance()->getServerLocalizedString(poi->getName(), settings_.languageCode);
    return name.empty() ? "POI " + std::to_string(poiId) : name;
}

// Any earlier route and walk are dropped once both ends are set and there is an engine. With an
// end missing it returns before touching status_, which toggleWalk relies on to choose its own
// hint.
bool ViewerApp::planTrip() {
    routeFound_ = false;
    if (settings_.fromPoi == 0 || settings_.toPoi == 0) return false;
    CoreEngine* engine = CoreEngine::getInstance();
    if (!engine) return false;
    // The old walker must go before the placer below is made, for the callback reason given in
    // toggleWalk.
    walker_.reset();
    walking_ = paused_ = arrived_ = false;
    stepText_.clear();
    stepIcon_.clear();
    spokenText_.clear();
    // The route is planned from the start as the walk will take it: the user is
    // placed there first, as a fix would. (Planned POI to POI, it would depend on
    // where an earlier walk left the user: the walkway they stand on is split.)
    bool found = false;
    {
        // The placer lives only in this block: it has put the engine's callback back before
        // toggleWalk can create the real walker. The route it caused is read from the engine
        // afterwards.
        Sim::WalkSimulator placer(*engine, "");
        found = placer.startAtPoi(settings_.fromPoi, settings_.toPoi);
    }
    engine->setMapMode(CoreEngine::MAP_MODE_FREE);
    const CoreEngine::PathResult route = engine->getPathResult();
    if (!found || route.empty()) {
        status_ = "no route from " + poiName(settings_.fromPoi) + " to " + poiName(settings_.toPoi);
        Platform::Log::debug(kTag, "%s", status_.c_str());
        return false;
    }
    routeFound_ = true;
    // The route's weight is used as its walking time in seconds. It is kept apart from
    // timeRemaining_, which walk events overwrite, so the panel can go on showing the planned
    // time.
    routeSeconds_ = route.weight;
    timeRemaining_ = route.weight;
    // No distance is known until the first walk event brings one; panelLines and summaryLine show
    // this field only when there is a walker.
    distanceRemaining_ = 0.0f;
    status_ = "route planned: press Space to walk it";
    // Show the start's floor, where the route begins.
    if (const Data::POI* from = DataManager::getInstance()->findPoiById(settings_.fromPoi))
        MapView::MapController::getInstance()->setCurrnetFloorById(from->getMapId());
    // routeFound_ is already true here, so toggleWalk goes straight on to start the walk and
    // doesn't call planTrip again.
    if (settings_.walkAtStart) toggleWalk();
    return true;
}

// A walk in progress is only paused or resumed. In other cases, including after an arrival, a new
// walker starts from the first POI, with a route planned first if there is none.
void ViewerApp::toggleWalk() {
    if (walking_ && !arrived_) {
        paused_ = !paused_;
        status_ = paused_ ? "walk paused" : "walking";
        return;
    }
    if (!routeFound_ && !planTrip()) {
        // planTrip sets its own message when it finds no route, so this hint fills in only when
        // nothing has been said yet.
        if (status_.empty()) status_ = "pick a start and a destination first (tap two POI labels)";
        return;
    }
    CoreEngine* engine = CoreEngine::getInstance();
    // The old walker goes first: each one puts back the engine callback it found
    // when it goes, and a newer one must not find (and later restore) a dead one.
    walker_.reset();
    walker_ = std::make_unique<Sim::WalkSimulator>(*engine, settings_.languageCode);
    // The sink is set before startAtPoi so that events raised while starting are not lost.
    // Capturing this is sound because walker_ belongs to this object.
    walker_->setSink([this](const Sim::WalkEvent& e) { onWalkEvent(e); });
    if (!walker_->startAtPoi(settings_.fromPoi, settings_.toPoi)) {
        status_ = "no route from " + poiName(settings_.fromPoi) + " to " + poiName(settings_.toPoi);
        walker_.reset();
        return;
    }
    // Fix times in the plan count from the plan's own start; advance adds planBase_ to place them
    // on the walker's clock.
    plan_ = Sim::WalkSimulator::planFixes(engine->getPathResult(), DataManager::getInstance()->mapScale,
                                          Sim::WalkOptions());
    nextFix_ = 0;
    // The walk clock starts at the walker's current time, so a fix planned for 3 s falls due once
    // 3 walk seconds have been added.
    planBase_ = walker_->now();
    walkTime_ = planBase_;
    replans_ = 0;
    walking_ = true;
    paused_ = arrived_ = rerouted_ = false;
    status_ = "walking";
}

// Changes only how fast walkTime_ grows from the next frame on, so switching in the middle of a
// walk skips and repeats no fixes.
void ViewerApp::toggleSpeed() { settings_.speed = settings_.speed > 1.0 ? 1.0 : 10.0; }

// Runs while advance is inside feed, or while the walker is starting. The remaining time and
// distance are taken from events of every kind, not just from steps.
void ViewerApp::onWalkEvent(const Sim::WalkEvent& e) {
    if (e.kind == "step") {
        stepText_ = e.text;
        stepIcon_ = e.icon;
    } else if (e.kind == "speech") {
        spokenText_ = e.text;
    } else if (e.kind == "arrival") {
        arrived_ = true;
    } else if (e.kind == "reroute") {
        // Only a flag: advance replans after feed has returned, so the plan isn't exchanged in the
        // middle of a fix.
        rerouted_ = true;
    }
    timeRemaining_ = e.timeRemaining;
    distanceRemaining_ = e.distanceRemaining;
}

// Plans new fixes along the engine's changed route, starting at the last fix's true position so
// the walker doesn't jump. If there is no usable route, the limit is reached or the new plan comes
// out empty, the old plan stays untouched and the walk carries on with it.
void ViewerApp::replanAfterReroute() {
    CoreEngine* engine = CoreEngine::getInstance();
    const CoreEngine::PathResult route = engine->getPathResult();
    if (route.nodes.empty() || !route.nodes.front().current || replans_ >= kMaxReplans) return;
    const Sim::SimulatedFix& last = walker_->lastFix();
    const Routing::Point from(last.trueX, last.trueY, 0.0f);
    std::vector<Sim::SimulatedFix> replanned =
        Sim::WalkSimulator::planFixes(route, DataManager::getInstance()->mapScale, Sim::WalkOptions(), &from);
    if (replanned.empty()) return;
    ++replans_;
    plan_ = std::move(replanned);
    nextFix_ = 0;
    // The new plan's times count from the fix that caused the reroute: if that was at 42 s, a new
    // fix at 1 s is due at 43 s.
    planBase_ = last.time;
}

void ViewerApp::advance(double realSeconds) {
    if (!walking_ || paused_ || !walker_ || !(realSeconds > 0.0)) return;
    // A frame of 0.05 real seconds adds 0.5 walk seconds at ten times speed.
    walkTime_ += realSeconds * settings_.speed;
    // One frame may owe several fixes, and they are fed in order. The condition is evaluated
    // afresh each time round because a replan replaces plan_, nextFix_ and planBase_ together.
    while (nextFix_ < plan_.size() && plan_[nextFix_].time + planBase_ <= walkTime_) {
        // A copy, because the times in plan_ must stay relative to planBase_.
        Sim::SimulatedFix fix = plan_[nextFix_++];
        fix.time += planBase_;
        // Cleared before each feed, so that the test below sees only a reroute caused by this fix.
        rerouted_ = false;
        walker_->feed(fix);
        if (rerouted_ && nextFix_ < plan_.size()) replanAfterReroute();
    }
    if (nextFix_ >= plan_.size()) {
        // walker_ is kept after the walk ends, so the panel and the summary can still show its
        // last figures.
        walking_ = false;
        status_ = arrived_ ? "arrived: press Space to walk it again" : "the walk ended before the destination";
    }
}

// Taps are ignored while the walk is moving but count during a pause. With both ends already set,
// a tap begins a new trip: tapping 7, 9 and 4 plans 7 to 9, then makes 4 the new start with no
// destination.
void ViewerApp::onPOISelect(int poiId) {
    if (walking_ && !paused_) return;
    if (settings_.fromPoi == 0 || settings_.toPoi != 0) {
        settings_.fromPoi = poiId;
        settings_.toPoi = 0;
        routeFound_ = false;
        status_ = "start: " + poiName(poiId) + "; now tap the destination";
        return;
    }
    settings_.toPoi = poiId;
    planTrip();
}

// Steps through the venue's maps in their stored order and stops at either end instead of
// wrapping. A current floor that isn't in the list is treated as the first one.
void ViewerApp::changeFloor(int direction) {
    const auto& maps = DataManager::getInstance()->maps;
    if (maps.empty()) return;
    MapView::MapController* controller = MapView::MapController::getInstance();
    const int current = controller->getCurrnetFloorId();
    std::size_t index = 0;
    for (std::size_t i = 0; i < maps.size(); ++i)
        if (maps[i].getId() == current) index = i;
    // Signed arithmetic, so that going down from index 0 gives -1 and is caught below, where an
    // unsigned index would wrap round.
    const long next = static_cast<long>(index) + direction;
    if (next < 0 || next >= static_cast<long>(maps.size())) return;
    controller->setCurrnetFloorById(maps[static_cast<std::size_t>(next)].getId());
}

void ViewerApp::nextLanguage() {
    const auto& languages = DataManager::getInstance()->languages;
    if (languages.empty()) return;
    auto it = languages.find(settings_.languageCode);
    // The order of the tests matters: the iterator is advanced only if the current code was found,
    // since end() must not be incremented. An unknown code and the last language both lead to the
    // first.
    if (it == languages.end() || ++it == languages.end()) it = languages.begin();
    settings_.languageCode = it->first;
    LocalizationManager::getInstance()->setLanguage(it->first);
    CoreEngine::setLangId(it->second);
    status_ = "language: " + it->first;
}

void ViewerApp::handleKey(ViewerKey key) {
    CoreEngine* engine = CoreEngine::getInstance();
    switch (key) {
    case ViewerKey::FloorUp:
        changeFloor(1);
        break;
    case ViewerKey::FloorDown:
        changeFloor(-1);
        break;
    case ViewerKey::MapMode:
        if (engine) {
            // Free -> locate -> navigation (with a route) -> free.
            CoreEngine::MapMode mode = engine->getMapMode();
            // Free is the default, so locate without a route, navigation and any other mode all
            // come back to it.
            CoreEngine::MapMode next = CoreEngine::MAP_MODE_FREE;
            if (mode == CoreEngine::MAP_MODE_FREE)
                next = CoreEngine::MAP_MODE_LOCATE;
            else if (mode == CoreEngine::MAP_MODE_LOCATE && !engine->getPathResult().empty())
                next = CoreEngine::MAP_MODE_NAVIGATION;
            engine->setMapMode(next);
        }
        break;
    case ViewerKey::Language:
        nextLanguage();
        break;
    case ViewerKey::Walk:
        toggleWalk();
        break;
    case ViewerKey::Speed:
        toggleSpeed();
        break;
    case ViewerKey::Quit:
        // Only recorded here; the caller's loop has to ask wantsToQuit.
        quit_ = true;
        break;
    case ViewerKey::AugmentedReality:
        toggleAugmentedReality();
        break;
    }
}

// These hints are plain text, so they must be kept in step with the key bindings in
// ViewerWindow::handle, which also accepts the arrow keys, W and Q.
std::vector<PanelLine> ViewerApp::keyLines() {
    using S = PanelLine::Style;
    std::vector<PanelLine> lines;
    lines.push_back({S::Heading, "Keys"});
    for (const char* hint : {"drag: pan   right/Ctrl-drag: pinch, turn", "wheel: zoom   double click: zoom in",
                             "tap POI labels: start, then destination", "Space: walk/pause   F: real/10x speed",
                             "PgUp/PgDn: floor   M: mode   L: language", "A: AR view on/off   Esc: quit"})
        lines.push_back({S::Hint, hint});
    return lines;
}

std::string ViewerApp::summaryLine() const {
    std::string line = settings_.fromPoi && settings_.toPoi
                           ? poiName(settings_.fromPoi) + " to " + poiName(settings_.toPoi)
                           : std::string("no trip");
    // A walker exists from the start of a walk until the next planning, so a finished walk is
    // still reported with its figures. Without one, only the planned route can be given.
    if (walker_) {
        line += ": walked " + minutesAndSeconds(walkTime_) + ", " + minutesAndSeconds(timeRemaining_) + " and " +
                metres(distanceRemaining_) + " to go";
        if (arrived_) line += ", arrived";
    } else if (routeFound_) {
        line += ": route of " + minutesAndSeconds(routeSeconds_) + ", not walked";
    }
    return line;
}

std::vector<PanelLine> ViewerApp::panelLines() const {
    using S = PanelLine::Style;
    std::vector<PanelLine> lines;
    MapView::MapController* controller = MapView::MapController::getInstance();
    CoreEngine* engine = CoreEngine::getInstance();
    lines.push_back({S::Heading, settings_.venueName.empty() ? "Velm" : settings_.venueName});
    const Data::Map floor = controller->getCurrentFloor();
    // Indexed by the number of the engine's map mode, so the order must follow that enum. A value
    // outside the four shows as "?", and a missing engine reads as free.
    static const char* modes[] = {"free", "navigation", "locate", "initial"};
    const int mode = engine ? static_cast<int>(engine->getMapMode()) : 0;
    lines.push_back({S::Text, std::string(arScene_ ? "AR view  ·  " : "") + "floor " +
                                  (floor.getName().empty() ? std::to_string(floor.getId()) : floor.getName()) +
                                  "  ·  " + (mode >= 0 && mode < 4 ? modes[mode] : "?") + "  ·  " +
                                  settings_.languageCode});

    lines.push_back({S::Heading, "Trip"});
    lines.push_back({S::Label, "FROM"});
    lines.push_back({S::Text, settings_.fromPoi ? poiName(settings_.fromPoi) : "tap a POI label"});
    lines.push_back({S::Label, "TO"});
    std::string to = settings_.toPoi ? poiName(settings_.toPoi) : (settings_.fromPoi ? "tap a POI label" : "-");
    if (routeFound_) to += "  (" + minutesAndSeconds(routeSeconds_) + " walk)";
    lines.push_back({S::Text, to});
    lines.push_back({S::Heading, "Guidance"});
    lines.push_back({S::Label, "STEP"});
    lines.push_back({S::Text, stepText_.empty() ? "-" : stepText_});
    lines.push_back({S::Label, "ICON"});
    lines.push_back({S::Text, stepIcon_.empty() ? "-" : stepIcon_});
    lines.push_back({S::Label, "SPOKEN"});
    lines.push_back({S::Text, spokenText_.empty() ? "-" : "\u201C" + spokenText_ + "\u201D"});
    lines.push_back({S::Label, "TO GO"});
    lines.push_back({S::Text, walker_ ? minutesAndSeconds(timeRemaining_) + ", " + metres(distanceRemaining_) : "-"});
    lines.push_back({S::Label, "WALK"});
    lines.push_back({S::Text, (walker_ ? minutesAndSeconds(walkTime_) : std::string("not started")) + "  at " +
                                  (settings_.speed > 1.0 ? "10x" : "real") + " speed"});
    if (!status_.empty()) lines.push_back({S::Hint, status_});

    return lines;
}

} // namespace Velm::Viewer
