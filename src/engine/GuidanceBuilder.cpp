#include "engine/GuidanceBuilder.h"

#include <cmath>
#include <limits>
#include <optional>

#include <glm/vec2.hpp>

#include "engine/LeadingSimplification.h"
#include "engine/TextTemplate.h"
#include "engine/WrongWayCheck.h"
#include "routing/TurnDirection.h"
#include "util/MeasurementHelper.h"

namespace Velm::Engine {

using Routing::BaseEdge;
using Routing::PathNode;
using Routing::Point;

namespace {

constexpr float kSimplifyEpsilon = 9.8f;
// A second ride of the same kind this close (metres of walking) after the first is one ride.
constexpr double kChainWalkLimit = 40.0;
// How far along the route the direction of the walk is read.
constexpr float kAheadMetres = 3.0f;

bool isWalking(int t) { return BaseEdge::isWalkable(t); }
bool isLift(int t) { return BaseEdge::isLift(t); }
bool isRide(int t) { return BaseEdge::isRide(t); }

glm::vec2 xy(const Routing::Vertex* v) { return glm::vec2(v->x, v->y); }
Point flat(const Routing::Vertex* v) { return Point(v->x, v->y, 0.0f); }
Point flat(const glm::vec2& p) { return Point(p.x, p.y, 0.0f); }

// The walk from the user to the next transit (its vertices), and the look-ahead
// to that transit: its kind, floors, area, start, and a second ride chained to it.
std::vector<glm::vec2> walkToTransit(const std::vector<PathNode>& nodes, const GuidanceBuilder::AreaLookup& areaAt,
                                     TransitLookAhead& state, size_t& lookAhead, Point& turnReference) {
    const size_t n = nodes.size();
    std::vector<glm::vec2> approach;
    // At most a point a node, and room for the walk ahead's last vertex (one
    // block costs less than counting the walk first).
    approach.reserve(n + 1);
    size_t i = 0;
    while (i < n && nodes[i].next && nodes[i].current && isWalking(nodes[i].nextPathType)) {
        approach.push_back(xy(nodes[i].current));
        ++i;
    }
    const bool transitAhead = i < n && nodes[i].next && nodes[i].current;

    lookAhead = 0;
    if (!transitAhead) {
        state.transitType = BaseEdge::WALKWAY;
        state.transitMapId = 0;
        state.transitStartMapId = 0;
        state.transitArea = state.currentArea;
        lookAhead = 0;
        turnReference = state.transitStartPoint;
    } else {
        const PathNode& t = nodes[i];
        const int rideType = t.nextPathType;
        state.transitStartPoint = flat(t.current);
        turnReference = state.transitStartPoint;
        state.transitType = static_cast<BaseEdge::PathType>(rideType);
        state.transitArea = areaAt(t.current->x, t.current->y);
        state.transitMapId = t.next->mapId;
        state.transitStartMapId = t.current->mapId;
        lookAhead = i;

        // The end of the ride, then a second ride of the same kind close after it.
        size_t e = i + 1;
        while (e < n && nodes[e].next && nodes[e].nextPathType == rideType) ++e;
        if (e < n && nodes[e].next) {
            state.transitMapId = nodes[e].next->mapId;
            // The walk between the rides starts with the leg that leaves the
            // first ride; without it a second ride after one long corridor
            // would always be merged.
            double walked = 0.0;
            if (const Routing::Edge* first = nodes[e].getNextEdge()) walked = first->getDistance();
            // The legs walked are summed only when a ride of the same kind
            // asks (in route order, as if summed leg by leg): most routes
            // have none, and the rest of the route need not be looked up.
            size_t summedTo = e + 1;
            const auto walkedTo = [&](size_t k) {
                for (; summedTo < k; ++summedTo) {
                    const PathNode& leg = nodes[summedTo];
                    if (!leg.next || !leg.current) continue;
                    if (const Routing::Edge* edge = leg.getNextEdge()) walked += edge->getDistance();
                }
                return walked;
            };
            bool chained = false;
            for (size_t k = e + 1; k < n; ++k) {
                const PathNode& node = nodes[k];
                if (!node.next || !node.current) continue;
                if (isRide(rideType)) {
                    if (node.nextPathType == rideType) continue;
                    state.transitArea = areaAt(node.next->x, node.next->y);
                    break;
                }
                if (node.nextPathType == rideType) {
                    if (walkedTo(k) > kChainWalkLimit) break;
                    state.transitMapId = node.next->mapId;
                    state.transitArea = areaAt(state.transitStartPoint.x, state.transitStartPoint.y);
                    walked = 0.0;
                    summedTo = k;
                    lookAhead = k;
                    chained = true;
                }
            }
            if (chained && nodes[e].current) turnReference = flat(nodes[e].current);
        }
    }

    return approach;
}

// Where the route leads a few metres on from the user (its end when it is
// shorter): the direction a person on the route walks in, also just before a
// corner, which a vertex under the user's feet cannot give.
glm::vec2 pointAhead(const std::vector<glm::vec2>& walk, const glm::vec2& here, float mapScale) {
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

// The bearing of the walkway under the user, when the walk turns by no more
// than a right angle within the look-ahead: a person walking it then faces
// within a right angle of that walkway, corner or not.
std::optional<float> gentleLegBearing(const std::vector<glm::vec2>& walk, const glm::vec2& here, float mapScale) {
    const float scale = mapScale > 0.0f ? mapScale : 1.0f;
    const float ahead = kAheadMetres * scale;
    const float tiny = 0.05f * scale;
    glm::vec2 leg(0.0f);
    float walked = 0.0f;
    glm::vec2 from = here;
    for (size_t k = 1; k < walk.size() && walked < ahead; ++k) {
        const glm::vec2 d = walk[k] - from;
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        from = walk[k];
        if (length <= tiny) continue;
        if (leg == glm::vec2(0.0f)) {
            leg = d / length;
        } else if (leg.x * d.x + leg.y * d.y < 0.0f) {
            return std::nullopt; // turns back on itself within the look-ahead
        }
        walked += length;
    }
    if (leg == glm::vec2(0.0f)) return std::nullopt;
    return Util::MeasurementHelper::bearingBetweenPositions(here + leg * scale, here);
}

// The user faces away from the walk ahead (towards `ahead`), or faces back
// along the walkway under them where the walk ahead bends only gently; the
// walk's bearing and the heading read go to the out-parameters when judged.
bool isWrongWay(const std::vector<glm::vec2>& approach, const std::vector<glm::vec2>& walk, const glm::vec2& ahead,
                const Routing::Vertex& here, float mapScale, const GuidanceBuilder::HeadingReader& heading,
                float* walkBearing, float* headingRead) {
    if (approach.size() < 2) return false;
    *walkBearing = Util::MeasurementHelper::bearingBetweenPositions(ahead, xy(&here));
    *headingRead = heading();
    if (GuidanceBuilder::facesAway(*walkBearing, *headingRead)) return true;
    // A metre or two before a corner the point ahead lies round it, and a
    // person who turned back is only about a right angle off that direction.
    const std::optional<float> leg = gentleLegBearing(walk, xy(&here), mapScale);
    return leg && GuidanceBuilder::facesBack(*leg, *headingRead);
}

// What comes after the transit: the exit, the first turn, the transit after it.
void lookPastTransit(const std::vector<PathNode>& nodes, size_t lookAhead, const Point& turnReference,
                     const GuidanceBuilder::AreaLookup& areaAt, TransitLookAhead& state) {
    const size_t n = nodes.size();
    state.typeAfterTransit = BaseEdge::WALKWAY;
    state.followingTransitArea = Data::Area();
    state.followingTransitMapId = 0;
    if (lookAhead < n) {
        size_t e2 = lookAhead + 1;
        bool exitFound = false;
        while (e2 < n) {
            if (!nodes[e2].next || !nodes[e2].current) break;
            if (nodes[e2].nextPathType != state.transitType) {
                exitFound = true;
                break;
            }
            ++e2;
        }
        if (exitFound) {
            state.typeAfterTransit = static_cast<BaseEdge::PathType>(nodes[e2].nextPathType);
            state.transitExitPoint = flat(nodes[e2].current);

            std::vector<glm::vec2> departure;
            departure.reserve(n - e2);
            for (size_t k = e2 + 1; k < n && isWalking(nodes[k].nextPathType); ++k) {
                if (!nodes[k].next || !nodes[k].current) break;
                if (nodes[k].getNextEdge()) departure.push_back(xy(nodes[k].current));
            }

            size_t y = e2 + 1;
            while (y + 2 <= n && y < n && nodes[y].nextPathType == state.typeAfterTransit) ++y;
            ++y;
            while (y < n && nodes[y].next && isWalking(nodes[y].nextPathType)) ++y;
            if (y < n && nodes[y].next && nodes[y].current) {
                const PathNode& following = nodes[y];
                departure.push_back(xy(following.current));
                state.followingTransitMapId = following.next->mapId;
                if (isRide(following.nextPathType)) {
                    for (size_t k = y + 1; k < n; ++k) {
                        if (nodes[k].nextPathType != state.typeAfterTransit) {
                            if (nodes[k].next) state.followingTransitArea = areaAt(nodes[k].next->x, nodes[k].next->y);
                            break;
                        }
                    }
                } else {
                    state.followingTransitArea = areaAt(following.next->x, following.next->y);
                }
            }

            // The turn reads the simplification's first two points only.
            departure = leadingSimplifiedPoints(departure, kSimplifyEpsilon, 2);
            const Point p = isLift(state.transitType) ? state.transitExitPoint : turnReference;
            state.turnAfterTransit =
                departure.size() >= 2 ? Routing::turnDirection(flat(departure[1]), flat(departure[0]), p) : 1;
        }
    } else {
        state.turnAfterTransit = 1;
    }
}

// The walking step: wrong way, straight on, or the turn at the next bend.
GuidanceBuilder::ApproachStep walkingStep(const std::vector<glm::vec2>& approach, bool wrongWay) {
    GuidanceBuilder::ApproachStep step;
    std::string& key = step.key;
    if (wrongWay) {
        key = "KESTRAMAP_ERROR_WRONG_DIRECTION";
    } else if (approach.size() < 3) {
        key = "KESTRAMAP_NAV_STEP_MSG_STRAIGHT";
        step.icon = "nav_icon_straight@2x";
    } else {
        const int turn = Routing::turnDirection(flat(approach[2]), flat(approach[1]), flat(approach[0]));
        if (turn == 2 || turn == 4) {
            key = "KESTRAMAP_NAV_STEP_MSG_TURN_LEFT";
            step.icon = "icon_nav_left@2x";
        } else if (turn == 3 || turn == 5) {
            key = "KESTRAMAP_NAV_STEP_MSG_TURN_RIGHT";
            step.icon = "icon_nav_right@2x";
        } else {
            key = "KESTRAMAP_NAV_STEP_MSG_STRAIGHT";
            step.icon = "nav_icon_straight@2x";
        }
    }
    return step;
}

} // namespace

GuidanceBuilder::ApproachStep GuidanceBuilder::approach(const std::vector<PathNode>& nodes, const Routing::Vertex& here,
                                                        const HeadingReader& heading, const AreaLookup& areaAt,
                                                        double mapScale, TransitLookAhead& state, WrongWayCheck* check,
                                                        const OtherLegVeto& onOtherLeg) {
    state.currentArea = areaAt(here.x, here.y);
    size_t lookAhead = 0;
    Point turnReference;
    std::vector<glm::vec2> approach = walkToTransit(nodes, areaAt, state, lookAhead, turnReference);
    // The wrong-way check reads the route's own direction at the user: the
    // simplified approach can drop a corner a few metres ahead (or a short
    // spur), and its second point then lies round the corner, so a person
    // walking the route was told they walk the wrong way.
    // The walk ahead runs on to the end of the last walkway (the approach
    // lists only the vertices legs leave from).
    std::vector<glm::vec2> walkAhead = std::move(approach);
    // The step reads the simplification's first three points and whether it has that many.
    approach = leadingSimplifiedPoints(walkAhead, kSimplifyEpsilon, 3);
    const size_t walked = walkAhead.size();
    if (walked > 0 && walked <= nodes.size() && nodes[walked - 1].next) walkAhead.push_back(xy(nodes[walked - 1].next));
    const glm::vec2 ahead = pointAhead(walkAhead, xy(&here), static_cast<float>(mapScale));
    const glm::vec2 toAhead = ahead - xy(&here);
    // Standing at the very end of the walk there is no direction to judge.
    const bool aheadKnown = std::sqrt(toAhead.x * toAhead.x + toAhead.y * toAhead.y) > 0.25 * mapScale;
    float walkBearing = 0.0f, headingRead = 0.0f;
    const bool judged = aheadKnown && approach.size() >= 2;
    bool wrongWay = judged && isWrongWay(approach, walkAhead, ahead, here, static_cast<float>(mapScale), heading,
                                         &walkBearing, &headingRead);
    if (wrongWay && ((onOtherLeg && onOtherLeg()) || (check && check->excuses(walkBearing, headingRead))))
        wrongWay = false;
    if (check) {
        wrongWay = check->warns(wrongWay);
        if (judged) check->observe(walkBearing, Point(here.x, here.y, 0.0f), mapScale);
    }
    lookPastTransit(nodes, lookAhead, turnReference, areaAt, state);
    return walkingStep(approach, wrongWay);
}

float GuidanceBuilder::maskingDistance(int transitType) {
    if (BaseEdge::isCheckpoint(transitType) || transitType == BaseEdge::SHUTTLE_BUS) return 18.0f;
    if (transitType == BaseEdge::PEOPLE_MOVER) return std::numeric_limits<float>::max();
    return 8.0f;
}

GuidanceBuilder::ApproachStep GuidanceBuilder::destinationStep(bool arrived) {
    if (arrived) return ApproachStep{"KESTRAMAP_NAV_ARRIVED_DEST", "icon_nav_des_white@2x"};
    return ApproachStep{"KESTRAMAP_NAV_BYPASS_DEST", "icon_nav_bypass@2x"};
}

bool GuidanceBuilder::facesAway(float walkBearing, float heading) {
    const float x =
        Util::MeasurementHelper::roundDegree(Util::MeasurementHelper::roundDegree(360.0f - heading) - walkBearing);
    // More than 110 degrees off the route's direction, to either side (the
    // band 110..290 read 80 degrees to the left as the wrong way, so a
    // person turning a corner one way was warned and the other way not).
    return x >= 110.0f && x <= 250.0f;
}

bool GuidanceBuilder::facesBack(float walkBearing, float heading) {
    const float x =
        Util::MeasurementHelper::roundDegree(Util::MeasurementHelper::roundDegree(360.0f - heading) - walkBearing);
    return x >= 150.0f && x <= 210.0f;
}

void GuidanceBuilder::transitStep(BaseEdge::PathType transitType, const std::string& floorName,
                                  const Data::Area& transitArea, const Phrasebook& words, TransitStep& step) {
    std::string spokenFloorName;
    if (words.speaks) {
        spokenFloorName = floorName;
        if (floorName.size() == 2 && floorName[0] == 'L') {
            spokenFloorName =
                fillTemplate(words.spoken("KESTRAMAP_NAV_TARGET_FLOOR_NAME_TTS"), {std::string(1, floorName[1])});
        }
    }

    const auto floorStep = [&](const char* key, const char* iconName) {
        step.text = fillTemplate(words.localized(key), {floorName});
        if (words.speaks) step.ttsText = fillTemplate(words.spoken(key), {spokenFloorName});
        step.icon = iconName;
    };
    const auto checkpointStep = [&](const char* key, const char* warningKey, const char* iconName) {
        step.text = words.localized(key);
        if (words.speaks) step.ttsText = fillTemplate("%s,\n %s", {words.spoken(key), words.spoken(warningKey)});
        step.icon = iconName;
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
        step.distanceA = 0.0f;
        step.distanceB = 0.0f;
        break;
    case BaseEdge::PEOPLE_MOVER:
        step.text = words.localized("KESTRAMAP_NAV_TAKING_APM");
        if (words.speaks && !transitArea.getName().empty()) step.ttsText = step.text;
        step.icon = "nav_icon_apm@2x";
        break;
    case BaseEdge::SHUTTLE_BUS:
        step.text = words.localized("KESTRAMAP_NAV_STEP_TAKING_SHUTTLE");
        if (words.speaks) step.ttsText = words.spoken("KESTRAMAP_NAV_STEP_TAKING_SHUTTLE");
        step.icon = "nav_icon_shuttle@2x";
        step.subText = std::string();
        step.distanceA = 0.0f;
        step.distanceB = 0.0f;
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
}

namespace {

using Indicator = GuidanceBuilder::RouteStepIndicator;

// The walk over the route's nodes that lists the indicators.
struct IndicatorWalk {
    int prevType = BaseEdge::WALKWAY;
    int currentMap = -1;
};

// What one node did to the list.
struct IndicatorEvent {
    bool listed = false;
    int named = 0; // the map the listed entry's name is of
    bool backMapSet = false; // re-targeted the entry listed last
    int backMap = 0;
};

IndicatorEvent indicatorAt(const std::vector<PathNode>& nodes, size_t k, IndicatorWalk& walk,
                           std::vector<Indicator>& routeStepIndicators,
                           const std::function<std::string(int)>& mapName) {
    IndicatorEvent event;
    const size_t n = nodes.size();
    const PathNode& node = nodes[k];
    const Routing::Vertex* own = node.current;
    if (!own) return event;
    const int t = node.nextPathType;
    int& prevType = walk.prevType;
    int& currentMap = walk.currentMap;

    if (k == 0) {
        currentMap = own->mapId;
        Indicator first;
        first.position = own->getPosition();
        first.mapId = currentMap;
        first.pathType = t;
        if (n > 1 && nodes[1].current) first.nextMapId = nodes[1].current->mapId;
        first.name = mapName(currentMap);
        routeStepIndicators.push_back(first);
        event.listed = true;
        event.named = currentMap;
        return event;
    }
    if (k == n - 1) {
        Indicator last;
        last.position = own->getPosition();
        last.mapId = own->mapId;
        last.nextMapId = own->mapId;
        last.pathType = t;
        last.name = mapName(own->mapId);
        routeStepIndicators.push_back(last);
        event.listed = true;
        event.named = own->mapId;
        return event;
    }

    if (isLift(t) && isLift(prevType)) {
        if (node.next && !routeStepIndicators.empty()) {
            routeStepIndicators.back().nextMapId = node.next->mapId;
            currentMap = node.next->mapId;
            event.backMapSet = true;
            event.backMap = node.next->mapId;
        }
        return event;
    }

    const bool continuesLeg = (!isLift(t) && (t == prevType || t == BaseEdge::WALKWAY)) || t == BaseEdge::WALKWAY_2 ||
                              t == BaseEdge::WALKWAY_3;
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
    if (!create) return event;

    Indicator step;
    step.position = (own->mapId != currentMap && node.previous) ? node.previous->getPosition() : own->getPosition();
    step.mapId = currentMap;
    step.nextMapId = nodes[k + 1].current ? nodes[k + 1].current->mapId : 0;
    step.pathType = t;
    step.nodeValue = 0;
    step.name = mapName(currentMap);
    const int named = currentMap;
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
    if (add) {
        routeStepIndicators.push_back(step);
        event.listed = true;
        event.named = named;
    }
    prevType = t;
    currentMap = own->mapId;
    if (isWalking(t)) prevType = BaseEdge::WALKWAY;
    return event;
}

} // namespace

std::vector<GuidanceBuilder::RouteStepIndicator> GuidanceBuilder::routeStepIndicators(
    const std::vector<Routing::PathNode>& nodes, const std::function<std::string(int)>& mapName) {
    std::vector<RouteStepIndicator> routeStepIndicators;
    IndicatorWalk walk;
    for (size_t k = 0; k < nodes.size(); ++k) indicatorAt(nodes, k, walk, routeStepIndicators, mapName);
    return routeStepIndicators;
}

std::vector<GuidanceBuilder::RouteStepIndicator> GuidanceBuilder::routeStepIndicators(
    const std::vector<Routing::PathNode>& nodes, const std::function<std::string(int)>& mapName,
    const Routing::VertexMap* network, uint64_t stamp, StepIndicatorMemo& memo) {
    const size_t n = nodes.size();
    std::vector<RouteStepIndicator> list;
    IndicatorWalk walk;
    if (memo.tail.matches(nodes, network, stamp)) {
        const size_t resume = memo.tail.firstKept(nodes);
        for (size_t k = 0; k < resume; ++k) indicatorAt(nodes, k, walk, list, mapName);
        const StepIndicatorMemo::At& at = memo.at[memo.tail.keptIndex(nodes, resume)];
        // The rest of the walk is the memo's when it reaches the tail as it did.
        if (walk.prevType == at.prevType && walk.currentMap == at.currentMap && !list.empty() == at.listed) {
            if (at.backMapSet) list.back().nextMapId = at.backMap;
            for (size_t i = at.listedBefore; i < memo.list.size(); ++i) {
                list.push_back(memo.list[i]);
                list.back().name = mapName(memo.named[i]);
            }
            return list;
        }
        list.clear();
        walk = IndicatorWalk();
    }

    // The whole walk, noting where it stands at every node.
    std::vector<StepIndicatorMemo::At> at(n);
    std::vector<IndicatorEvent> events(n);
    std::vector<int> named;
    for (size_t k = 0; k < n; ++k) {
        at[k] = StepIndicatorMemo::At{walk.prevType, walk.currentMap, !list.empty(), list.size(), false, 0};
        events[k] = indicatorAt(nodes, k, walk, list, mapName);
        if (events[k].listed) named.push_back(events[k].named);
    }
    // From each node on: the entry listed last before it gets the last map
    // re-targeted before the next entry is listed.
    bool set = false;
    int value = 0;
    for (size_t k = n; k-- > 0;) {
        if (events[k].listed) {
            set = false;
        } else if (events[k].backMapSet && !set) {
            set = true;
            value = events[k].backMap;
        }
        at[k].backMapSet = set;
        at[k].backMap = value;
    }
    memo = StepIndicatorMemo();
    // The indicators read a node's previous vertex too (where a floor change starts).
    const size_t head = memo.tail.keep(nodes, network, stamp, true);
    if (head < n) {
        memo.at.assign(at.begin() + static_cast<std::ptrdiff_t>(head), at.end());
        memo.list = list;
        memo.named = std::move(named);
    }
    return list;
}

} // namespace Velm::Engine
