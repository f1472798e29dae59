// Step messages: the look-ahead to the next transit, the wrong-way check, the
// turn classifier, the localised texts, and the route step indicators.
#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/vec2.hpp>

#include "data/DataManager.h"
#include "data/LocalizationManager.h"
#include "engine/CallbackOutbox.h"
#include "engine/CoreEngine.h"
#include "engine/TextTemplate.h"
#include "positioning/BearingCalculator.h"
#include "routing/DouglasPeucker.h"
#include "routing/TurnDirection.h"
#include "util/MeasurementHelper.h"

namespace Velm::Engine {

using Routing::BaseEdge;
using Routing::PathNode;

namespace {

constexpr float kSimplifyEpsilon = 9.8f;
constexpr double kChainWalkLimit = 40.0;

bool isWalking(int t) { return BaseEdge::isWalkable(t); }
bool isLift(int t) { return BaseEdge::isLift(t); }
bool isRide(int t) { return BaseEdge::isRide(t); }

glm::vec2 xy(const Routing::Vertex* v) { return glm::vec2(v->x, v->y); }
CoreEngine::Point flat(const Routing::Vertex* v) { return CoreEngine::Point(v->x, v->y, 0.0f); }
CoreEngine::Point flat(const glm::vec2& p) { return CoreEngine::Point(p.x, p.y, 0.0f); }

// Where the route leads a few metres on from the user (its end when it is
// shorter): the direction a person on the route walks in, also just before a
// corner, which a vertex under the user's feet cannot give.
glm::vec2 pointAhead(const std::vector<glm::vec2>& walk, const glm::vec2& here, float mapScale) {
    constexpr float kAheadMetres = 3.0f;
    float left = kAheadMetres * (mapScale > 0.0f ? mapScale : 1.0f);
    glm::vec2 from = here;
    for (size_t k = 1; k < walk.size(); ++k) {
        const glm::vec2 d = walk[k] - from;
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        if (length >= left) return from + d * (left / length);
        left -= length;
        from = walk[k];
    }
    return walk.empty() ? here : walk.back();
}

} // namespace

int CoreEngine::getDirection(Point a, Point b, Point c) { return Routing::turnDirection(a, b, c); }

std::string CoreEngine::localized(const std::string& key) const {
    return LocalizationManager::getInstance()->getLocalizedString(key);
}

std::string CoreEngine::spoken(const std::string& key) const {
    if (!ttsBridge) return std::string();
    return LocalizationManager::getInstance()->getLocalizedString(key, ttsBridge->getLanguage());
}

void CoreEngine::updatePathMessage(std::string* text, std::string* subText, std::string* icon, float* distanceA,
                                   float* distanceB, std::string* ttsText) {
    (void)subText;
    (void)distanceA;
    (void)distanceB;
    const Vertex* here = currentLocationVertex.get();
    currentArea = areaAt(here->x, here->y);

    const std::vector<PathNode> nodes = pathResult.nodes;
    const size_t n = nodes.size();

    // Approach: the walk from the user to the next transit.
    std::vector<glm::vec2> approach;
    size_t i = 0;
    while (i < n && nodes[i].next && nodes[i].current && isWalking(nodes[i].nextPathType)) {
        approach.push_back(xy(nodes[i].current));
        ++i;
    }
    const bool transitAhead = i < n && nodes[i].next && nodes[i].current;

    Point turnReference;
    size_t lookAhead = 0;
    if (!transitAhead) {
        transitType = BaseEdge::WALKWAY;
        transitMapId = 0;
        transitStartMapId = 0;
        transitArea = currentArea;
        lookAhead = 0;
        turnReference = transitStartPoint;
    } else {
        const PathNode& t = nodes[i];
        const int rideType = t.nextPathType;
        transitStartPoint = flat(t.current);
        turnReference = transitStartPoint;
        transitType = static_cast<PathType>(rideType);
        transitArea = areaAt(t.current->x, t.current->y);
        transitMapId = t.next->mapId;
        transitStartMapId = t.current->mapId;
        lookAhead = i;

        // The end of the ride, then a second ride of the same kind close after it.
        size_t e = i + 1;
        while (e < n && nodes[e].next && nodes[e].nextPathType == rideType) ++e;
        if (e < n && nodes[e].next) {
            transitMapId = nodes[e].next->mapId;
            // The walk between the rides starts with the leg that leaves the
            // first ride; without it a second ride after one long corridor
            // would always be merged.
            double walked = 0.0;
            if (const Routing::Edge* first = nodes[e].getNextEdge()) walked = first->getDistance();
            bool chained = false;
            for (size_t k = e + 1; k < n; ++k) {
                const PathNode& node = nodes[k];
                if (!node.next || !node.current) continue;
                if (isRide(rideType)) {
                    if (node.nextPathType == rideType) continue;
                    transitArea = areaAt(node.next->x, node.next->y);
                    break;
                }
                if (node.nextPathType == rideType) {
                    if (walked > kChainWalkLimit) break;
                    transitMapId = node.next->mapId;
                    transitArea = areaAt(transitStartPoint.x, transitStartPoint.y);
                    walked = 0.0;
                    lookAhead = k;
                    chained = true;
                }
                if (const Routing::Edge* edge = node.getNextEdge()) walked += edge->getDistance();
            }
            if (chained && nodes[e].current) turnReference = flat(nodes[e].current);
        }
    }

    // The wrong-way check reads the route's own direction at the user: the
    // simplified approach can drop a corner a few metres ahead (or a short
    // spur), and its second point then lies round the corner, so a person
    // walking the route was told they walk the wrong way.
    const glm::vec2 ahead = pointAhead(approach, xy(here), static_cast<float>(mapScale()));
    approach = Routing::DouglasPeucker::douglasPeucker(approach, kSimplifyEpsilon);

    bool wrongWay = false;
    if (approach.size() >= 2) {
        const float b = Util::MeasurementHelper::bearingBetweenPositions(ahead, xy(here));
        const float h = bearingReader ? bearingReader() : Positioning::BearingCalculator::getInstance()->getBearing();
        const float x = Util::MeasurementHelper::roundDegree(Util::MeasurementHelper::roundDegree(360.0f - h) - b);
        wrongWay = x >= 110.0f && x <= 290.0f;
    }

    // What comes after the transit: the exit, the first turn, the transit after it.
    typeAfterTransit = BaseEdge::WALKWAY;
    followingTransitArea = Data::Area();
    followingTransitMapId = 0;
    if (lookAhead < n) {
        size_t e2 = lookAhead + 1;
        bool exitFound = false;
        while (e2 < n) {
            if (!nodes[e2].next || !nodes[e2].current) break;
            if (nodes[e2].nextPathType != transitType) {
                exitFound = true;
                break;
            }
            ++e2;
        }
        if (exitFound) {
            typeAfterTransit = static_cast<PathType>(nodes[e2].nextPathType);
            transitExitPoint = flat(nodes[e2].current);

            std::vector<glm::vec2> departure;
            for (size_t k = e2 + 1; k < n && isWalking(nodes[k].nextPathType); ++k) {
                if (!nodes[k].next || !nodes[k].current) break;
                if (nodes[k].getNextEdge()) departure.push_back(xy(nodes[k].current));
            }

            size_t y = e2 + 1;
            while (y + 2 <= n && y < n && nodes[y].nextPathType == typeAfterTransit) ++y;
            ++y;
            while (y < n && nodes[y].next && isWalking(nodes[y].nextPathType)) ++y;
            if (y < n && nodes[y].next && nodes[y].current) {
                const PathNode& following = nodes[y];
                departure.push_back(xy(following.current));
                followingTransitMapId = following.next->mapId;
                if (isRide(following.nextPathType)) {
                    for (size_t k = y + 1; k < n; ++k) {
                        if (nodes[k].nextPathType != typeAfterTransit) {
                            if (nodes[k].next) followingTransitArea = areaAt(nodes[k].next->x, nodes[k].next->y);
                            break;
                        }
                    }
                } else {
                    followingTransitArea = areaAt(following.next->x, following.next->y);
                }
            }

            departure = Routing::DouglasPeucker::douglasPeucker(departure, kSimplifyEpsilon);
            const Point p = isLift(transitType) ? transitExitPoint : turnReference;
            turnAfterTransit = departure.size() >= 2 ? getDirection(flat(departure[1]), flat(departure[0]), p) : 1;
        }
    } else {
        turnAfterTransit = 1;
    }

    std::string key;
    if (wrongWay) {
        key = "KESTRAMAP_ERROR_WRONG_DIRECTION";
    } else if (approach.size() < 3) {
        key = "KESTRAMAP_NAV_STEP_MSG_STRAIGHT";
        *icon = "nav_icon_straight@2x";
    } else {
        const int turn = getDirection(flat(approach[2]), flat(approach[1]), flat(approach[0]));
        if (turn == 2 || turn == 4) {
            key = "KESTRAMAP_NAV_STEP_MSG_TURN_LEFT";
            *icon = "icon_nav_left@2x";
        } else if (turn == 3 || turn == 5) {
            key = "KESTRAMAP_NAV_STEP_MSG_TURN_RIGHT";
            *icon = "icon_nav_right@2x";
        } else {
            key = "KESTRAMAP_NAV_STEP_MSG_STRAIGHT";
            *icon = "nav_icon_straight@2x";
        }
    }
    *text = localized(key);
    if (ttsBridge) *ttsText = spoken(key);
}

void CoreEngine::reportNoTransit() {
    if (Callback* cb = callback) {
        CallbackOutbox::post([cb] { cb->onPathTypeChecked(BaseEdge::WALKWAY, 0, -1, -1, BaseEdge::WALKWAY, -1, -1); });
    }
}

void CoreEngine::snapOntoRoute() {
    Vertex* here = currentLocationVertex.get();
    double remaining = std::numeric_limits<double>::max();
    const Point q = pathResult.nearestPolylineLocationToCoordinate(Point(currentLocation.x, currentLocation.y, 0.0f),
                                                                  currentLocation.floor, BaseEdge::WALKWAY, nullptr,
                                                                  &remaining);
    // No walkable leg on this floor: keep the vertex rather than move it to (0, 0).
    if (remaining == std::numeric_limits<double>::max()) return;
    here->x = q.x;
    here->y = q.y;
    here->mapId = currentLocation.floor;
}

void CoreEngine::rememberSkippedTransit(const Vertex* legFrom) {
    std::vector<std::pair<Point, Point>> legs;
    bool skipsTransit = false;
    const int floor = currentLocation.floor;
    for (const PathNode& node : pathResult.nodes) {
        if (!node.current || !node.next || node.current == legFrom) break;
        skipsTransit = skipsTransit || !isWalking(node.nextPathType);
        if (node.current->mapId == floor && node.next->mapId == floor)
            legs.emplace_back(flat(node.current), flat(node.next));
    }
    if (!skipsTransit) return;
    passedTransitLegs = std::move(legs);
    passedTransitFloor = floor;
}

namespace {

float distanceToLeg(const glm::vec2& p, const glm::vec2& u, const glm::vec2& v) {
    const glm::vec2 d = v - u;
    const float length2 = d.x * d.x + d.y * d.y;
    float t = length2 > 0.0f ? ((p.x - u.x) * d.x + (p.y - u.y) * d.y) / length2 : 0.0f;
    t = std::min(1.0f, std::max(0.0f, t));
    const glm::vec2 q = u + d * t;
    return std::hypot(p.x - q.x, p.y - q.y);
}

} // namespace

bool CoreEngine::onTransitAhead(float x, float y, float limit) const {
    const glm::vec2 p(x, y);
    bool inRun = false;
    for (const PathNode& node : pathResult.nodes) {
        if (!node.current || !node.next) break;
        if (!inRun) {
            inRun = node.nextPathType == transitType && node.current->x == transitStartPoint.x &&
                    node.current->y == transitStartPoint.y;
            if (!inRun) continue;
        } else if (node.nextPathType != transitType) {
            break;
        }
        if (distanceToLeg(p, xy(node.current), xy(node.next)) <= limit) return true;
    }
    return false;
}

bool CoreEngine::onLegTheSnapCannotFollow(float x, float y, int floor, float limit) const {
    const glm::vec2 p(x, y);
    if (floor == passedTransitFloor) {
        for (const auto& [a, b] : passedTransitLegs)
            if (distanceToLeg(p, glm::vec2(a.x, a.y), glm::vec2(b.x, b.y)) <= limit) return true;
    }
    // The legs at the route start that position updates cannot move along: a
    // checkpoint hall, a walkway over to another floor map.
    for (const PathNode& node : pathResult.nodes) {
        if (!node.current || !node.next) break;
        const bool followed = isWalking(node.nextPathType) && node.current->mapId == node.next->mapId;
        if (followed) {
            // The user's own vertex next to a node gives a leg of almost nothing.
            const glm::vec2 d = xy(node.next) - xy(node.current);
            if (std::sqrt(d.x * d.x + d.y * d.y) > 0.5 * mapScale()) break;
            continue;
        }
        if (node.current->mapId == floor && distanceToLeg(p, xy(node.current), xy(node.next)) <= limit) return true;
    }
    return false;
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
            pathResult.optimizeResult();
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
        left = dStart >= mapConfig.transitLeaveDistance &&
               !onTransitAhead(currentLocation.x, currentLocation.y,
                               static_cast<float>(getConfig().rerouteThreshold * s));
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
            CallbackOutbox::post([cb, type = transitType, turn = turnAfterTransit, mapId = transitMapId, areaId = transitArea.getId(),
                                   after = typeAfterTransit, followingMapId = followingTransitMapId,
                                   followingAreaId = followingTransitArea.getId()] {
                cb->onPathTypeChecked(type, turn, mapId, areaId, after, followingMapId, followingAreaId);
            });
        }
    } else {
        reportNoTransit();
    }

    const std::string floorName = mapName(transitMapId);
    std::string spokenFloorName;
    if (ttsBridge) {
        spokenFloorName = floorName;
        if (floorName.size() == 2 && floorName[0] == 'L') {
            spokenFloorName =
                fillTemplate(spoken("KESTRAMAP_NAV_TARGET_FLOOR_NAME_TTS"), {std::string(1, floorName[1])});
        }
    }

    const auto floorStep = [&](const char* key, const char* iconName) {
        *text = fillTemplate(localized(key), {floorName});
        if (ttsBridge) *ttsText = fillTemplate(spoken(key), {spokenFloorName});
        *icon = iconName;
    };
    const auto checkpointStep = [&](const char* key, const char* warningKey, const char* iconName) {
        *text = localized(key);
        if (ttsBridge) *ttsText = fillTemplate("%s,\n %s", {spoken(key), spoken(warningKey)});
        *icon = iconName;
    };

    switch (transitType) {
    case BaseEdge::ESCALATOR_UP:
        floorStep("KESTRAMAP_NAV_STEP_ESCALATOR_UP_TO", "icon_escalator_up@2x");
        break;
    case BaseEdge::ESCALATOR_DOWN:
        floorStep("KESTRAMAP_NAV_STEP_ESCALATOR_DOWN_TO", "icon_escalator_down@2x");
        break;
    case BaseEdge::STAIRCASE_UP:
        floorStep("KESTRAMAP_NAV_STEP_STAIRCASE_UP_TO", "icon_stair_up@2x");
        break;
    case BaseEdge::STAIRCASE_DOWN:
        floorStep("KESTRAMAP_NAV_STEP_STAIRCASE_DOWN_TO", "icon_stair_down@2x");
        break;
    case BaseEdge::LIFT_UP:
        floorStep("KESTRAMAP_NAV_STEP_LIFT_UP_TO", "icon_nav_lift@2x");
        break;
    case BaseEdge::LIFT_DOWN:
        floorStep("KESTRAMAP_NAV_STEP_LIFT_DOWN_TO", "icon_nav_lift@2x");
        break;
    case BaseEdge::DEPARTURE_IMMIGRATION:
        checkpointStep("KESTRAMAP_NAV_STEP_IMMIGRATION_CHECK", "KESTRAMAP_NAV_BLOCKER_MSG_IMMIGRATION_CHECK_NO_PHONE",
                       "nav_icon_immigration@2x");
        *distanceA = 0.0f;
        *distanceB = 0.0f;
        break;
    case BaseEdge::PEOPLE_MOVER:
        *text = localized("KESTRAMAP_NAV_TAKING_APM");
        if (ttsBridge && !transitArea.getName().empty()) *ttsText = *text;
        *icon = "nav_icon_apm@2x";
        break;
    case BaseEdge::SHUTTLE_BUS:
        *text = localized("KESTRAMAP_NAV_STEP_TAKING_SHUTTLE");
        if (ttsBridge) *ttsText = spoken("KESTRAMAP_NAV_STEP_TAKING_SHUTTLE");
        *icon = "nav_icon_shuttle@2x";
        *subText = std::string();
        *distanceA = 0.0f;
        *distanceB = 0.0f;
        break;
    case BaseEdge::SECURITY:
        checkpointStep("KESTRAMAP_NAV_STEP_SECURITY_CHECK", "KESTRAMAP_NAV_BLOCKER_MSG_SECURITY_WARNING",
                       "nav_icon_immigration@2x");
        break;
    case BaseEdge::CUSTOMS:
        checkpointStep("KESTRAMAP_NAV_STEP_CUSTOM_CHECK", "KESTRAMAP_NAV_BLOCKER_MSG_CUSTOM_WARNING",
                       "nav_icon_customs@2x");
        break;
    case BaseEdge::ARRIVAL_IMMIGRATION:
        checkpointStep("KESTRAMAP_NAV_STEP_ARR_IMMIGRATION_CHECK",
                       "KESTRAMAP_NAV_BLOCKER_MSG_IMMIGRATION_CHECK_NO_PHONE", "nav_icon_immigration@2x");
        break;
    default:
        break;
    }
    return 1;
}

void CoreEngine::updateRouteStepIndictors() {
    std::lock_guard<std::recursive_mutex> lock(engineMutex());
    routeStepIndicators.clear();
    const std::vector<PathNode>& nodes = pathResult.nodes;
    const size_t n = nodes.size();
    int prevType = BaseEdge::WALKWAY;
    int currentMap = -1;

    for (size_t k = 0; k < n; ++k) {
        const PathNode& node = nodes[k];
        const Vertex* own = node.current;
        if (!own) continue;
        const int t = node.nextPathType;

        if (k == 0) {
            currentMap = own->mapId;
            RouteStepIndicator first;
            first.position = own->getPosition();
            first.mapId = currentMap;
            first.pathType = t;
            if (n > 1 && nodes[1].current) first.nextMapId = nodes[1].current->mapId;
            first.name = mapName(currentMap);
            routeStepIndicators.push_back(first);
            continue;
        }
        if (k == n - 1) {
            RouteStepIndicator last;
            last.position = own->getPosition();
            last.mapId = own->mapId;
            last.nextMapId = own->mapId;
            last.pathType = t;
            last.name = mapName(own->mapId);
            routeStepIndicators.push_back(last);
            continue;
        }

        if (isLift(t) && isLift(prevType)) {
            if (node.next && !routeStepIndicators.empty()) {
                routeStepIndicators.back().nextMapId = node.next->mapId;
                currentMap = node.next->mapId;
            }
            continue;
        }

        const bool continuesLeg = (!isLift(t) && (t == prevType || t == BaseEdge::WALKWAY)) ||
                                  t == BaseEdge::WALKWAY_2 || t == BaseEdge::WALKWAY_3;
        bool create = false;
        if (!continuesLeg) {
            create = true;
        } else if (own->mapId != currentMap) {
            create = isWalking(t);
        } else if (isWalking(t)) {
            if (prevType == BaseEdge::PEOPLE_MOVER) {
                create = true;
            } else {
                prevType = BaseEdge::WALKWAY;
            }
        }
        if (!create) continue;

        RouteStepIndicator step;
        step.position = (own->mapId != currentMap && node.previous) ? node.previous->getPosition() : own->getPosition();
        step.mapId = currentMap;
        step.nextMapId = nodes[k + 1].current ? nodes[k + 1].current->mapId : 0;
        step.pathType = t;
        step.nodeValue = 0;
        step.name = mapName(currentMap);
        bool add = true;
        if (isWalking(prevType) && t == BaseEdge::PEOPLE_MOVER) {
            step.position = own->getPosition();
            step.mapId = own->mapId;
            step.nextMapId = -1;
        } else if (isWalking(t) && prevType == BaseEdge::PEOPLE_MOVER) {
            if (node.next) step.position = node.next->getPosition();
            step.mapId = own->mapId;
            step.nextMapId = -1;
        } else {
            // The arrival of an escalator, staircase or lift gets no step of its own.
            add = !BaseEdge::isFloorChange(prevType);
        }
        if (add) routeStepIndicators.push_back(step);
        prevType = t;
        currentMap = own->mapId;
        if (isWalking(t)) prevType = BaseEdge::WALKWAY;
    }
}

} // namespace Velm::Engine
