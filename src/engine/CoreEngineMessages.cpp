// Step messages: applying the guidance builder's decisions (look-ahead, the
// walking and transit steps) to the engine's route and position, the transit
// hold, and the route step indicators.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "data/DataManager.h"
#include "data/LocalizationManager.h"
#include "engine/CallbackOutbox.h"
#include "engine/CoreEngine.h"
#include "engine/FixTracker.h"
#include "engine/GuidanceBuilder.h"
#include "routing/TurnDirection.h"

namespace Velm::Engine {

using Routing::BaseEdge;
using Routing::PathNode;

namespace {

bool isLift(int t) { return BaseEdge::isLift(t); }

// How far past its straight distance a fix may be taken along walkways.
constexpr double kReachSlackMetres = 5.0;
// How far past a sharp bend the walk before it still counts as the user's.
constexpr double kBendGraceMetres = 6.0;

} // namespace

int CoreEngine::getDirection(Point a, Point b, Point c) { return Routing::turnDirection(a, b, c); }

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
    return localization.getLocalizedString(key, holdsSpokenLanguage ? spokenLanguage : ttsBridge->getLanguage());
}

void CoreEngine::updatePathMessage(std::string* text, std::string* subText, std::string* icon, float* distanceA,
                                   float* distanceB, std::string* ttsText) {
    (void)subText;
    (void)distanceA;
    (void)distanceB;
    // Still walking out through a checkpoint hall (or over to another floor
    // map), the user follows that leg, not the route start's direction.
    const Vertex* here = currentLocationVertex.get();
    const auto onOtherLeg = [this, here] {
        const float limit = static_cast<float>(getConfig().rerouteThreshold * mapScale());
        const float dx = here->x - currentLocation.x, dy = here->y - currentLocation.y;
        return std::sqrt(dx * dx + dy * dy) > limit &&
               onLegTheSnapCannotFollow(currentLocation.x, currentLocation.y, currentLocation.floor, limit);
    };
    // Position noise can carry the route start a few metres past a sharp bend
    // (the way out of a hall doubling back beside it) before the user gets
    // there: facing along the walk before the bend is then no wrong way.
    const float bendGrace = static_cast<float>(kBendGraceMetres * mapScale());
    const auto sharpBend = [](float a, float b) {
        float d = std::fabs(a - b);
        if (d > 180.0f) d = 360.0f - d;
        return d > 110.0f;
    };
    const auto veto = [&, this](float walkBearing, float heading) {
        if (onOtherLeg()) return true;
        if (walkBearingKnown && sharpBend(lastWalkBearing, walkBearing))
            return !GuidanceBuilder::facesAway(lastWalkBearing, heading);
        return bendBearingKnown && !GuidanceBuilder::facesAway(bendBearing, heading);
    };
    const auto observe = [&, this](float walkBearing) {
        if (walkBearingKnown && sharpBend(lastWalkBearing, walkBearing)) {
            bendBearingKnown = true;
            bendBearing = lastWalkBearing;
            bendAt = Point(here->x, here->y, 0.0f);
        } else if (bendBearingKnown && std::hypot(here->x - bendAt.x, here->y - bendAt.y) > bendGrace) {
            bendBearingKnown = false;
        }
        walkBearingKnown = true;
        lastWalkBearing = walkBearing;
    };
    const GuidanceBuilder::ApproachStep step = GuidanceBuilder::approach(
        pathResult.nodes, *currentLocationVertex, [this] { return calibratedBearing(); },
        [this](float x, float y) { return areaAt(x, y); }, mapScale(), *this, veto, observe, &wrongWayMemory,
        fixesTaken);
    if (!step.icon.empty()) *icon = step.icon;
    *text = localized(step.key);
    if (ttsBridge) *ttsText = spoken(step.key);
}

void CoreEngine::reportNoTransit() {
    if (Callback* cb = callback) {
        CallbackOutbox::post([cb] { cb->onPathTypeChecked(BaseEdge::WALKWAY, 0, -1, -1, BaseEdge::WALKWAY, -1, -1); });
    }
}

void CoreEngine::snapOntoRoute() {
    Vertex* here = currentLocationVertex.get();
    const float slack = static_cast<float>(kReachSlackMetres * mapScale());
    const std::optional<FixTracker::RouteSnap> snap = FixTracker::nearestWalkableLeg(
        pathResult.nodes, currentLocation.x, currentLocation.y, currentLocation.floor, slack);
    // No walkable leg on this floor: keep the vertex rather than move it to (0, 0).
    if (!snap) return;
    rememberSkippedTransit(snap->legFrom);
    here->x = snap->x;
    here->y = snap->y;
    here->mapId = currentLocation.floor;
}

void CoreEngine::rememberSkippedTransit(const Vertex* legFrom) {
    const int floor = currentLocation.floor;
    std::optional<FixTracker::Legs> legs = FixTracker::skippedTransitLegs(pathResult.nodes, legFrom, floor);
    if (!legs) return;
    passedTransitLegs = std::move(*legs);
    passedTransitFloor = floor;
}

bool CoreEngine::onTransitAhead(float x, float y, float limit) const {
    return FixTracker::onTransitAhead(pathResult.nodes, transitType, transitStartPoint, x, y, limit,
                                      hallExit.confirmed());
}

bool CoreEngine::onLegTheSnapCannotFollow(float x, float y, int floor, float limit) const {
    return FixTracker::onLegTheSnapCannotFollow(pathResult.nodes, passedTransitLegs, passedTransitFloor, x, y, floor,
                                                limit);
}

int CoreEngine::getPathMessage(int beaconType, std::string* text, std::string* subText, std::string* icon,
                               float* distanceA, float* distanceB, std::string* ttsText) {
    if (pathResult.nodes.size() < 2) return 0;

    if (navigationStep == 2 || navigationStep == 3) {
        const bool arrived = navigationStep == 2;
        const std::string key = arrived ? "KESTRAMAP_NAV_ARRIVED_DEST" : "KESTRAMAP_NAV_BYPASS_DEST";
        *text = localized(key);
        if (ttsBridge) *ttsText = spoken(key);
        *icon = arrived ? "icon_nav_des_white@2x" : "icon_nav_bypass@2x";
        reportNoTransit();
        return 1;
    }

    updatePathMessage(text, subText, icon, distanceA, distanceB, ttsText);
    const bool transiting = freezeLocationWhenTransiting();

    if (!transiting) {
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
    const auto metres = [s](const Point& a, float x, float y) {
        const float dx = x - a.x;
        const float dy = y - a.y;
        return std::sqrt(dx * dx + dy * dy) / s;
    };
    const double dStart = metres(transitStartPoint, currentLocation.x, currentLocation.y);
    const double dExit = metres(transitExitPoint, currentLocation.x, currentLocation.y);
    const float masking = getDistanceForMasking();

    // Waiting on the boarding floor is not leaving a lift or a people mover; a
    // fix on neither floor is (the user got out elsewhere).
    const bool offBothFloors = transitMapId != currentLocation.floor && transitStartMapId != currentLocation.floor;
    bool left = false;
    if (isLift(transitType)) {
        left = offBothFloors;
    } else if (transitType == BaseEdge::PEOPLE_MOVER) {
        left = currentArea.getId() == transitArea.getId() ? dExit < 5.0 : offBothFloors;
    } else {
        // The host sets this distance on the map's configuration only; the AR
        // copy never carries the host's value. A checkpoint hall can be longer
        // than that distance: a person still inside it has not left it, and a
        // re-route from there would send them back to its entrance.
        left =
            dStart >= mapConfig.transitLeaveDistance &&
            !onTransitAhead(currentLocation.x, currentLocation.y, static_cast<float>(getConfig().rerouteThreshold * s));
    }

    if (left && isTransiting) {
        unfreezeCurrentLocationVertex();
        snapOntoRoute();
        lastRerouteCause = "transit_end";
        reroute(beaconType, true);
        updatePathMessage(text, subText, icon, distanceA, distanceB, ttsText);
        isTransiting = false;
    }

    const Vertex* here = currentLocationVertex.get();
    if (metres(transitStartPoint, here->x, here->y) <= masking) {
        isTransiting = true;
        if (Callback* cb = callback) {
            CallbackOutbox::post([cb, type = transitType, turn = turnAfterTransit, mapId = transitMapId,
                                  areaId = transitArea.getId(), after = typeAfterTransit,
                                  followingMapId = followingTransitMapId,
                                  followingAreaId = followingTransitArea.getId()] {
                cb->onPathTypeChecked(type, turn, mapId, areaId, after, followingMapId, followingAreaId);
            });
        }
    } else {
        reportNoTransit();
    }

    GuidanceBuilder::Phrasebook words;
    words.localized = [this](const std::string& key) { return localized(key); };
    words.spoken = [this](const std::string& key) { return spoken(key); };
    words.speaks = ttsBridge != nullptr;
    GuidanceBuilder::TransitStep step{*text, *subText, *icon, *ttsText, *distanceA, *distanceB};
    GuidanceBuilder::transitStep(transitType, mapName(transitMapId), transitArea, words, step);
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
    routeStepIndicators =
        GuidanceBuilder::routeStepIndicators(pathResult.nodes, [this](int mapId) { return mapName(mapId); });
}

} // namespace Velm::Engine
