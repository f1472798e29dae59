// Position fixes: snapping, progress along the route, off-route and floor
// changes, arrival and a passed destination, the transit hold, promotions.
#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "data/DataManager.h"
#include "engine/CallbackOutbox.h"
#include "engine/CoreEngine.h"
#include "engine/FixTracker.h"
#include "engine/MapViewSeam.h"
#include "engine/RouteSummary.h"
#include "platform/Log.h"
#include "platform/Vibration.h"
#include "routing/VertexMap.h"

namespace Velm::Engine {

using Platform::Log;

namespace {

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

} // namespace

void CoreEngine::onIndoorLocationUpdate(int beaconType, SPLocation fix) {
    CallbackOutbox::Scope deliverAfterUnlocking;
    SpokenLanguageHold language(*this);
    // A venue reload must not rebuild the network in the middle of a fix.
    std::lock_guard<std::recursive_mutex> storeLock(dataStore.getStoreMutex());
    const int b = beaconType;
    ++fixesTaken;
    // A fix without a usable position would snap the user onto an arbitrary
    // walkway and hand the host a position it cannot draw. Type 9 carries no
    // position of its own: the stored one is used instead.
    if (b != kNoNewFix && (!std::isfinite(fix.x) || !std::isfinite(fix.y))) {
        Log::write(Platform::LogPriority::Warn, "JNICoreEngine",
                   "position fix ignored: coordinates are not finite (beacon type %d)", b);
        return;
    }
    if (mapViewIsOverviewing() && !(currentLocation.x == 0.0f && currentLocation.y == 0.0f)) return;
    if (fix.floor == 0 && insideRegion) return;

    const double s = mapScale();
    if (b == kLiftBeacon && currentLocation.floor != -1) fix.floor = currentLocation.floor;
    if (b == kLiftBeacon && mapMode == MAP_MODE_NAVIGATION && callback) {
        CallbackOutbox::post([cb = callback, x = fix.x, y = fix.y] { cb->onEntryLiftDetected(x, y); });
    }
    if (b == kNoNewFix) fix = currentLocation;

    VertexMap* vm = dataStore.vertexMap;
    if (!vm) {
        currentLocation = fix;
        return;
    }

    Point shown(fix.x, fix.y, 0.0f);
    const Point snapped = snapToNetwork(shown, fix.floor, &distanceToNetwork);
    if (b != kLiftBeacon && (getConfig().snapToPath || mapMode == MAP_MODE_NAVIGATION)) shown = snapped;

    if (fix.floor != 0) currentLocation = fix;

    Vertex* here = currentLocationVertex.get();
    if (mapMode != MAP_MODE_NAVIGATION) {
        here->x = shown.x;
        here->y = shown.y;
        here->mapId = fix.floor;
        resplice(here);
        checkIfNeedToShowPromo(here);
        previousBeaconType = b;
        return;
    }

    FixTracker::noteHallExit(hallExit, pathResult.nodes, Point(currentLocation.x, currentLocation.y, 0.0f),
                             currentLocation.floor);
    const float deviation = followRoute(b, shown, fix);

    const Config config = getConfig();
    const float offRouteLimit = static_cast<float>(config.rerouteThreshold * s);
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
        rerouteCount = 0;
    }

    updateRouteStepIndictors();
    calculateNavigationTimeAndDistance(false);
    const bool onDestinationFloor = !pathResult.nodes.empty() && pathResult.nodes.back().current &&
                                    pathResult.nodes.back().current->mapId == currentLocation.floor;

    advanceDestinationProgress(config, onDestinationFloor);
    sendStepMessage(b);

    checkIfNeedToShowPromo(here);
    previousBeaconType = b;
}

float CoreEngine::followRoute(int b, const Point& shown, const SPLocation& fix) {
    Vertex* here = currentLocationVertex.get();
    float deviation = 0.0f;
    if (b == kLiftBeacon) {
        here->x = currentLocation.x;
        here->y = currentLocation.y;
    } else if (here->mapId == currentLocation.floor) {
        double remaining = std::numeric_limits<double>::max();
        Vertex* legFrom = nullptr;
        const Point q = pathResult.nearestPolylineLocationToCoordinate(
            Point(currentLocation.x, currentLocation.y, 0.0f), currentLocation.floor, Routing::BaseEdge::WALKWAY,
            nullptr, &remaining, &legFrom);
        const bool onRoute = remaining != std::numeric_limits<double>::max();
        const bool areaChanged = areaIdAt(here->x, here->y) != areaIdAt(currentLocation.x, currentLocation.y);
        // Where the route doubles back on itself, a fix can lie nearer a leg
        // further on than the one the user walks: moving there would skip the
        // walkways between. Along walkways the route start advances no further
        // than the fix is from it (give or take the off-route distance).
        const bool plausible = !onRoute || !skipsWalkwaysBeyondReach(
                                               q, legFrom, here, static_cast<float>(kProgressSlackMetres * mapScale()));
        if ((remaining <= bestRemaining && plausible) || areaChanged) {
            if (areaChanged) unfreezeCurrentLocationVertex();
            // Without a walkable leg there is no point to move to; (0, 0) would
            // throw the position off the venue.
            if (onRoute) {
                rememberSkippedTransit(legFrom);
                here->x = q.x;
                here->y = q.y;
                // Trimming a route that starts at the user re-splices the position
                // itself; splicing here as well would only repeat that work.
                if (pathResult.from != here) resplice(here);
                bestRemaining = static_cast<float>(remaining);
                pathResult.optimizeResult(dataStore.vertexMap);
            }
        }
        if (pathResult.nodes.empty() || !pathResult.nodes.front().current) {
            deviation = std::numeric_limits<float>::max();
        } else {
            const Vertex* first = pathResult.nodes.front().current;
            deviation = planar(first->x, first->y, currentLocation.x, currentLocation.y);
        }
    } else {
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
    FixTracker::DestinationProgress progress{navigationStep, nearDestination, bypassTimerSet, bypassTime};
    // Held in a hall the route ends in, the user walks on to the destination
    // while the route start waits at the hall's entrance.
    float toGo = distanceRemaining;
    if (isTransiting && Routing::BaseEdge::isCheckpoint(transitType)) {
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

bool CoreEngine::skipsWalkwaysBeyondReach(const Point& q, const Vertex* legFrom, const Vertex* start,
                                          float slack) const {
    const Point fix(currentLocation.x, currentLocation.y, 0.0f);
    return FixTracker::skipsWalkwaysBeyondReach(pathResult.nodes, fix, currentLocation.floor, q, legFrom, start, slack,
                                                hallExit.confirmed());
}

bool CoreEngine::freezeLocationWhenTransiting() const {
    const double s = mapScale();
    const Point fix(currentLocation.x, currentLocation.y, 0.0f);
    return FixTracker::holdsPositionInTransit(
        pathResult.nodes, *this, fix, currentLocation.floor, s,
        [this] { return areaIdAt(currentLocation.x, currentLocation.y); },
        [this, s] { return static_cast<float>(getConfig().rerouteThreshold * s); }, hallExit.confirmed());
}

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
    const RouteTotals totals = totalRoute(pathResult.nodes);
    apiNavigationTime = totals.apiTime;
    if (totals.apiTime) apiDuration = totals.apiSeconds;
    timeRemaining = totals.seconds;
    distanceRemaining = totals.metres;
    if (setTotals) {
        totalTime = totals.seconds;
        totalDistance = totals.metres;
    }
}

void CoreEngine::checkIfNeedToShowPromo(Vertex* v) {
    if (!v) return;
    const double s = mapScale();
    float bestDistance = 1e9f;
    int bestPromotion = -1;
    int bestReference = -1;
    for (const Data::Promotion& promotion : dataStore.promotions) {
        if (promotion.getPromotionType() != 2 || promotion.getActiveRadius() <= 0) continue;
        for (int reference : promotion.getReferenceIds()) {
            const Data::POI* poi = findPoiOnMap(reference, v->mapId);
            if (!poi) continue;
            const double dx = static_cast<double>(v->x) - poi->getX();
            const double dy = static_cast<double>(v->y) - poi->getY();
            const double d = std::sqrt(dx * dx + dy * dy) / s;
            if (d < promotion.getActiveRadius() && d < bestDistance) {
                bestDistance = static_cast<float>(d);
                bestPromotion = promotion.getId();
                bestReference = reference;
            }
        }
    }
    if (!callback) return;
    if (bestPromotion != -1 && bestPromotion != lastPromotedId) {
        CallbackOutbox::post([cb = callback, bestPromotion, bestReference] {
            cb->onShopNearByPromoMessage(bestPromotion, bestReference);
        });
    }
    if (bestPromotion != -1) lastPromotedId = bestPromotion;
}

} // namespace Velm::Engine
