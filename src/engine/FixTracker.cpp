/*
 * Turns one position fix and the planned route into decisions: where the route start may move,
 * whether a transit still holds the user, whether they have arrived or passed, and whether a
 * re-route may go ahead. Nothing is kept between calls; what must last, such as the hall exit
 * count, the destination progress and the re-route counter, sits in values the caller passes by
 * reference. Most functions walk the route's legs in order and measure planar distances in map
 * units, divided by mapScale where metres are wanted. noteHallExit gathers the evidence that a
 * user is out of a checkpoint hall, and the hall tests take the outcome as exitConfirmed.
 */
#include "engine/FixTracker.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/vec2.hpp>

#include "routing/BaseEdge.h"
#include "routing/GeoCoordinate.h"

namespace Velm::Engine {

namespace {

using Routing::BaseEdge;
using Routing::PathNode;
using Routing::Point;

bool isWalking(int t) { return BaseEdge::isWalkable(t); }
bool isCheckpoint(int t) { return BaseEdge::isCheckpoint(t); }

glm::vec2 xy(const Routing::Vertex* v) { return glm::vec2(v->x, v->y); }
Point flat(const Routing::Vertex* v) { return Point(v->x, v->y, 0.0f); }

float planar(float ax, float ay, float bx, float by) {
    const float dx = bx - ax;
    const float dy = by - ay;
    return std::sqrt(dx * dx + dy * dy);
}

// Projects p onto the line through u and v, then clamps the position to the leg's ends. For a leg
// from (0,0) to (10,0) and p = (13,4), t is 1.3, clamped to 1, so the distance is measured to
// (10,0) and is 5.
float distanceToLeg(const glm::vec2& p, const glm::vec2& u, const glm::vec2& v) {
    const glm::vec2 d = v - u;
    const float length2 = d.x * d.x + d.y * d.y;
    // A leg whose two ends coincide has no direction: t stays 0, which avoids dividing by zero and
    // gives the distance to u.
    float t = length2 > 0.0f ? ((p.x - u.x) * d.x + (p.y - u.y) * d.y) / length2 : 0.0f;
    t = std::min(1.0f, std::max(0.0f, t));
    const glm::vec2 q = u + d * t;
    return std::hypot(p.x - q.x, p.y - q.y);
}

} // namespace

// An engaged result can still hold an empty list: a transit was skipped, but no leg before legFrom
// lies wholly on floor. If legFrom is not on the route, the walk runs over the whole route.
std::optional<FixTracker::Legs> FixTracker::skippedTransitLegs(const Route& route, const Routing::Vertex* legFrom,
                                                               int floor) {
    Legs legs;
    bool skipsTransit = false;
    for (const PathNode& node : route) {
        if (!node.current || !node.next || node.current == legFrom) break;
        skipsTransit = skipsTransit || !isWalking(node.nextPathType);
        // Walkways are collected as well as transit legs, since the transit that makes the list
        // count may come only after them.
        if (node.current->mapId == floor && node.next->mapId == floor)
            legs.emplace_back(flat(node.current), flat(node.next));
    }
    if (!skipsTransit) return std::nullopt;
    return legs;
}

// Compares the fix's distance to the hall with its distance to the walkways that follow, and
// lengthens or resets the run of fixes in exit. Call it once per fix, as each call counts as one.
void FixTracker::noteHallExit(HallExit& exit, const Route& route, const Point& fix, int fixFloor,
                              const Routing::RouteLegs* legs) {
    const glm::vec2 p(fix.x, fix.y);
    float inHall = std::numeric_limits<float>::max();
    float wayOut = std::numeric_limits<float>::max();
    bool hall = false;
    // Most routes have no hall, or it lies far ahead: the legs before it are
    // passed over by type alone, without touching their vertices.
    for (size_t k = 0; k < route.size(); ++k) {
        // The jump is made only until the hall is found; from then on each leg has to be measured
        // in turn. It can land on the route's end, hence the bounds check before route[k] is read.
        if (!hall && legs) k = legs->nextCheckpointOrEnd(route, k);
        if (k >= route.size()) break;
        const PathNode& node = route[k];
        if (!node.current || !node.next) break;
        const bool checkpoint = isCheckpoint(node.nextPathType);
        if (!hall && !checkpoint) continue;
        const bool sameFloor = node.current->mapId == fixFloor && node.next->mapId == fixFloor;
        if (checkpoint) {
            // A hall on another floor cannot be compared with this fix. If it is the first one,
            // hall stays false and the count below returns to 0.
            if (!sameFloor) break;
            hall = true;
            inHall = std::min(inHall, distanceToLeg(p, xy(node.current), xy(node.next)));
            // A further checkpoint after some walkway on the same floor also lands here, so its
            // legs count as hall too.
            continue;
        }
        if (!isWalking(node.nextPathType) || !sameFloor) break;
        wayOut = std::min(wayOut, distanceToLeg(p, xy(node.current), xy(node.next)));
    }
    // Only an unbroken run counts. With the hall 6 units away and the walkway 4, the count rises
    // by one; a later fix at 5 and 5 sets it back to 0. A hall with no walkway after it leaves
    // wayOut at the largest float, so it resets as well.
    exit.inARow = hall && wayOut < inHall ? exit.inARow + 1 : 0;
}

// Finds the run of legs that begins at transitStart, then measures the fix against it. Other
// transits answer at the first leg within limit; a checkpoint must be read to the end of the walk
// out, because that walk can overrule the hall. The fix's floor is not a parameter, so distance
// alone decides.
bool FixTracker::onTransitAhead(const Route& route, int transitType, const Point& transitStart, float x, float y,
                                float limit, bool exitConfirmed) {
    const glm::vec2 p(x, y);
    const bool checkpoint = isCheckpoint(transitType);
    bool inRun = false;
    bool afterRun = false;
    float nearestInRun = std::numeric_limits<float>::max();
    float nearestAfter = std::numeric_limits<float>::max();
    for (const PathNode& node : route) {
        if (!node.current || !node.next) break;
        if (!inRun) {
            // The coordinates are compared exactly, so transitStart has to carry the vertex's own
            // x and y. A rounded or rescaled point would not match, and the run would never begin.
            inRun = node.nextPathType == transitType && node.current->x == transitStart.x &&
                    node.current->y == transitStart.y;
            if (!inRun) continue;
        } else if (!afterRun && node.nextPathType != transitType && !(checkpoint && isCheckpoint(node.nextPathType))) {
            // Checkpoints one after the other (security, then immigration) are one hall.
            if (!checkpoint) break;
            // The leg that ends the run is not passed over: it is measured just below as the first
            // leg of the way out.
            afterRun = true;
        }
        const float d = distanceToLeg(p, xy(node.current), xy(node.next));
        if (!afterRun) {
            if (!checkpoint && d <= limit) return true;
            nearestInRun = std::min(nearestInRun, d);
            continue;
        }
        // The walk out of a hall can run alongside it: a fix nearer that walk
        // than the hall is a user who came out.
        if (!isWalking(node.nextPathType) || node.current->mapId != node.next->mapId) break;
        nearestAfter = std::min(nearestAfter, d);
    }
    // With a limit of 10, a hall 4 units away and a walkway 3 away, the user still counts as
    // inside until exitConfirmed is true. With the hall 12 away the answer is false either way.
    return checkpoint && nearestInRun <= limit && (nearestInRun < nearestAfter || !exitConfirmed);
}

bool FixTracker::onLegTheSnapCannotFollow(const Route& route, const Legs& skippedLegs, int skippedFloor, float x,
                                          float y, int floor, float limit) {
    const glm::vec2 p(x, y);
    // The skipped legs were flattened to bare points and no longer know their floor, so
    // skippedFloor must say which map they belong to.
    if (floor == skippedFloor) {
        for (const auto& [a, b] : skippedLegs)
            if (distanceToLeg(p, glm::vec2(a.x, a.y), glm::vec2(b.x, b.y)) <= limit) return true;
    }
    // The legs at the route start that position updates cannot move along: a
    // checkpoint hall, a walkway over to another floor map.
    // Walkways of less than the limit at the start (the user's own vertex just
    // short of a node) do not hide such a leg after them.
    float lead = 0.0f;
    for (const PathNode& node : route) {
        if (!node.current || !node.next) break;
        const bool followed = isWalking(node.nextPathType) && node.current->mapId == node.next->mapId;
        if (followed) {
            const glm::vec2 d = xy(node.next) - xy(node.current);
            lead += std::sqrt(d.x * d.x + d.y * d.y);
            // With a limit of 10, walkways of 4 and 5 units let the search go on, while another of
            // 2 brings lead to 11 and ends it. The sum is not reset by a transit leg in between.
            if (lead > limit) break;
            continue;
        }
        // Only the leg's first vertex has to be on the user's floor, so a leg that leads to
        // another floor map still counts from the side where it is entered.
        if (node.current->mapId == floor && distanceToLeg(p, xy(node.current), xy(node.next)) <= limit) return true;
    }
    return false;
}

// Adds up the walkways from the route's beginning to q and compares the sum with the straight
// distance from start to the fix. True means the move is not believable. It answers false when it
// cannot judge: a missing vertex, a transit on the way, or a legFrom that is not on the route.
// start must not be null, as it is read once legFrom is reached.
bool FixTracker::skipsWalkwaysBeyondReach(const Route& route, const Point& fix, int fixFloor, const Point& q,
                                          const Routing::Vertex* legFrom, const Routing::Vertex* start, float slack,
                                          bool exitConfirmed) {
    double along = 0.0;
    bool pastCheckpoint = false;
    const float toQ = planar(q.x, q.y, fix.x, fix.y);
    for (const PathNode& node : route) {
        if (!node.current || !node.next) return false;
        if (node.current == legFrom) {
            // Beyond a hall the user is confirmed to have left, the length walked is unknown, so
            // the comparison of distances is dropped.
            if (pastCheckpoint) return false;
            along += planar(node.current->x, node.current->y, q.x, q.y);
            // If 40 units of walkway lead to the leg and q lies 5 further, along is 45. A fix 30
            // units from start with a slack of 10 allows only 40, so the move is refused.
            return along > planar(start->x, start->y, fix.x, fix.y) + slack;
        }
        const bool sameFloor = node.current->mapId == node.next->mapId;
        if (isWalking(node.nextPathType) && sameFloor) {
            if (!pastCheckpoint) along += planar(node.current->x, node.current->y, node.next->x, node.next->y);
            continue;
        }
        // A checkpoint hall on the way is no walk the fix can measure, but a
        // fix nearer the hall than the walkway beyond it is a user still in
        // the hall: a walkway that runs alongside must not carry them past it.
        if (!isCheckpoint(node.nextPathType) || !sameFloor || node.current->mapId != fixFloor) return false;
        const Point flatFix(fix.x, fix.y, 0.0f);
        const Point inHall =
            Routing::GeoCoordinate::nearestPointToPointOnLineSegment(flatFix, flat(node.current), flat(node.next));
        // Either sign is enough to keep the user in the hall: a fix nearer the hall than q, or a
        // way out not yet confirmed.
        if (planar(inHall.x, inHall.y, flatFix.x, flatFix.y) < toQ || !exitConfirmed) return true;
        pastCheckpoint = true;
    }
    return false;
}

// Works in two passes: the first collects the hall's legs and rejects a route that does not end in
// them, the second measures from the last leg back to the first.
std::optional<double> FixTracker::metresLeftInFinalHall(const Route& route, float x, float y, int floor,
                                                        double mapScale) {
    std::vector<std::pair<glm::vec2, glm::vec2>> hall;
    for (const PathNode& node : route) {
        if (!node.current || !node.next) break;
        const bool walking = isWalking(node.nextPathType);
        if (walking && hall.empty()) continue;
        // Walkways are accepted only before the hall. Once a hall leg is stored, a walkway after
        // it means the hall is not the end of the route.
        if (walking || !isCheckpoint(node.nextPathType) || node.current->mapId != floor || node.next->mapId != floor)
            return std::nullopt;
        hall.emplace_back(xy(node.current), xy(node.next));
    }
    if (hall.empty()) return std::nullopt;
    const glm::vec2 p(x, y);
    float after = 0.0f;
    float best = std::numeric_limits<float>::max();
    // Going backwards lets after hold the length of the legs already seen, which is what remains
    // beyond leg k. The decrement inside the condition keeps the unsigned index from wrapping
    // below zero.
    for (size_t k = hall.size(); k-- > 0;) {
        const auto& [u, v] = hall[k];
        const glm::vec2 d = v - u;
        const float length2 = d.x * d.x + d.y * d.y;
        float t = length2 > 0.0f ? ((p.x - u.x) * d.x + (p.y - u.y) * d.y) / length2 : 0.0f;
        t = std::min(1.0f, std::max(0.0f, t));
        const glm::vec2 q = u + d * t;
        const float length = std::sqrt(length2);
        // The smallest total wins, not the nearest leg. For a hall (0,0) to (30,0) to (50,0) and a
        // fix at (15,3), the last leg gives 15.3 + 20 = 35.3 and the first 3 + 15 + 20 = 38, so
        // the result is 35.3 units.
        best = std::min(best, std::hypot(p.x - q.x, p.y - q.y) + (1.0f - t) * length + after);
        after += length;
    }
    // A scale of zero or less is treated as 1, which leaves the result in map units.
    return best / (mapScale > 0.0 ? mapScale : 1.0);
}

// Arrival is tested first, so coming back within the threshold cancels a running timer and a
// passed state. Arrived is returned for every fix that meets the test, not just the first.
FixTracker::DestinationEvent FixTracker::advance(DestinationProgress& p, float remaining, bool onDestinationFloor,
                                                 const Thresholds& thresholds,
                                                 const std::function<double()>& monotonicSeconds) {
    if (remaining <= thresholds.destination && onDestinationFloor) {
        p.bypassTime = 0.0;
        p.bypassTimerSet = false;
        p.navigationStep = 2;
        p.nearDestination = true;
        return DestinationEvent::Arrived;
    }
    if (p.nearDestination) {
        // The timer starts at the first fix that no longer counts as arrived, which may be one on
        // another floor, and later fixes do not restart it.
        if (!p.bypassTimerSet) {
            p.bypassTime = monotonicSeconds();
            p.bypassTimerSet = true;
        }
        // The gap between the two thresholds absorbs jitter: with 20 and 25 metres, a user
        // drifting to 22 gets no event and stays near the destination.
        if (p.navigationStep != 3 && remaining >= thresholds.passDestinationAlert) {
            p.navigationStep = 3;
            p.nearDestination = false;
            return DestinationEvent::Passed;
        }
        return DestinationEvent::None;
    }
    // The ten seconds run from that first fix away, not from the Passed event. Moving off at 100 s
    // and passing at 104 s, the user is navigating again with the first fix after 110 s. Testing
    // bypassTimerSet first spares the clock read.
    if (p.bypassTimerSet && monotonicSeconds() - p.bypassTime > 10.0 && p.navigationStep == 3) {
        p.bypassTime = 0.0;
        p.bypassTimerSet = false;
        p.nearDestination = false;
        p.navigationStep = 1;
        return DestinationEvent::PassedReset;
    }
    return DestinationEvent::None;
}

// Two questions in turn: is the fix still close enough to the transit to be held, and if so, has
// it already reached the area and floor the transit leads to? Only the second lets go of a user
// who is close.
bool FixTracker::holdsPositionInTransit(const Route& route, const TransitLookAhead& transit, const Point& fix,
                                        int fixFloor, double mapScale, const std::function<int()>& fixAreaId,
                                        const std::function<float()>& hallLimit, bool exitConfirmed) {
    const int transitType = transit.transitType;
    const double d = planar(transit.transitStartPoint.x, transit.transitStartPoint.y, fix.x, fix.y) / mapScale;

    bool areaOK = true;
    if (BaseEdge::isRide(transitType)) {
        const int transitAreaId = transit.transitArea.getId();
        // A transit area of 0 accepts whatever area the fix is in, but the ride must still lead
        // out of the current area.
        areaOK = (transitAreaId == fixAreaId() || transitAreaId == 0) && transit.currentArea.getId() != transitAreaId;
    }
    bool floorOK = transit.transitMapId == fixFloor || transit.transitMapId == 0;

    double limit = 30.0;
    // Area and floor do not tell whether a hall has been passed, so both are forced to false:
    // distance and the hall's legs alone decide.
    if (isCheckpoint(transitType)) {
        areaOK = false;
        floorOK = false;
    } else if (transitType == BaseEdge::PEOPLE_MOVER) {
        limit = 50.0;
    }
    // A checkpoint hall can be longer than the limit: a user still inside it
    // is held until they come out of it.
    if (d > limit && !(isCheckpoint(transitType) && onTransitAhead(route, transitType, transit.transitStartPoint, fix.x,
                                                                   fix.y, hallLimit(), exitConfirmed)))
        return false;
    return !(areaOK && floorOK);
}

// Clamps the fix onto each usable walkway and keeps the closest point. Before the first transit
// all walkways on floor compete; after it, distance walked from the exit limits them, and a second
// transit ends the search.
std::optional<FixTracker::RouteSnap> FixTracker::nearestWalkableLeg(const Route& route, float x, float y, int floor,
                                                                    float slack) {
    const glm::vec2 p(x, y);
    // Leaving a transit, the user stands near its exit. The walkways within
    // reach of the exit are the candidates (with those before the transit, for
    // one who never took it): a later stretch of the route that passes close
    // by would skip everything between.
    bool pastTransit = false;
    bool inTransit = false;
    glm::vec2 exit(0.0f);
    float along = 0.0f;
    float reach = 0.0f;
    float best = std::numeric_limits<float>::max();
    glm::vec2 bestPoint(0.0f);
    const Routing::Vertex* bestFrom = nullptr;
    for (const PathNode& node : route) {
        if (!node.current || !node.next) continue;
        const bool walking = isWalking(node.nextPathType);
        if (!walking) {
            if (pastTransit) break;
            inTransit = true;
            continue;
        }
        if (inTransit && !pastTransit) {
            pastTransit = true;
            exit = xy(node.current);
            const glm::vec2 d = p - exit;
            // The user can have walked about as far from the exit as the fix is from it; slack
            // allows for bends and noise.
            reach = std::sqrt(d.x * d.x + d.y * d.y) + slack;
        }
        if (pastTransit && along > reach) break;
        const glm::vec2 a = xy(node.current), b = xy(node.next);
        const glm::vec2 ab = b - a;
        const float length2 = ab.x * ab.x + ab.y * ab.y;
        const float length = std::sqrt(length2);
        // Two neighbouring route vertices are not enough: the first must also have an outgoing
        // edge to the second, or the leg is no candidate.
        if (node.current->mapId == floor && node.next->mapId == floor &&
            node.current->outgoingEdges.firstTo(node.next)) {
            float t = length2 > 0.0f ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / length2 : 0.0f;
            // Past the exit the point itself stays within reach, not only the
            // leg's start: the route can double back beside the exit.
            const float tMax = pastTransit && length > 0.0f ? std::min(1.0f, (reach - along) / length) : 1.0f;
            // With a reach of 12, 8 units already walked and a leg of 10, tMax is 0.4, so the
            // snapped point lies at most 4 units into the leg. tMax cannot be negative, since the
            // loop has stopped once along exceeds reach.
            t = std::min(tMax, std::max(0.0f, t));
            const glm::vec2 q = a + ab * t;
            const float d = std::hypot(p.x - q.x, p.y - q.y);
            if (d < best) {
                best = d;
                bestPoint = q;
                bestFrom = node.current;
            }
        }
        // Counted outside the floor test, so walkways on other floors use up the reach too.
        if (pastTransit) along += length;
    }
    if (!bestFrom) return std::nullopt;
    return RouteSnap{bestFrom, bestPoint.x, bestPoint.y};
}

// Finds the nearest walkway point first, then lets skipsWalkwaysBeyondReach veto it. The point and
// the length left are filled in even when the move is refused; only advances says whether to take
// it.
FixTracker::RouteProgress FixTracker::progressAlongRoute(const Routing::PathResult& route, const Point& fix,
                                                         int fixFloor, const Routing::Vertex* start,
                                                         float bestRemaining, float slack, bool hallExitConfirmed,
                                                         const Routing::RouteLegs* legs) {
    RouteProgress progress;
    const Point p(fix.x, fix.y, 0.0f);
    progress.at =
        legs ? legs->nearest(route.nodes, p, fixFloor, nullptr, &progress.remaining, &progress.legFrom, nullptr)
             : route.nearestPolylineLocationToCoordinate(p, fixFloor, BaseEdge::WALKWAY, nullptr, &progress.remaining,
                                                         &progress.legFrom);
    progress.onRoute = progress.remaining != std::numeric_limits<double>::max();
    const bool plausible =
        !progress.onRoute || !skipsWalkwaysBeyondReach(route.nodes, fix, fixFloor, progress.at, progress.legFrom, start,
                                                       slack, hallExitConfirmed);
    // An equal distance still advances. Off the route, remaining is the largest double, which is
    // above any finite bestRemaining, so advances is false.
    progress.advances = progress.remaining <= bestRemaining && plausible;
    return progress;
}

// The largest float for a route without a first point makes isOffRoute true for any smaller
// threshold, unless a transit holds the position.
float FixTracker::deviationFromStart(const Route& route, const Point& fix) {
    if (route.empty() || !route.front().current) return std::numeric_limits<float>::max();
    const Routing::Vertex* first = route.front().current;
    return planar(first->x, first->y, fix.x, fix.y);
}

bool FixTracker::hasLeftTransit(const Route& route, const TransitLookAhead& transit, const Point& fix, int fixFloor,
                                double mapScale, float leaveDistance, float hallLimit, bool hallExitConfirmed) {
    const auto metres = [mapScale, &fix](const Point& a) {
        const float dx = fix.x - a.x;
        const float dy = fix.y - a.y;
        return std::sqrt(dx * dx + dy * dy) / mapScale;
    };
    // Waiting on the boarding floor is not leaving a lift or a people mover; a
    // fix on neither floor is (the user got out elsewhere).
    const bool offBothFloors = transit.transitMapId != fixFloor && transit.transitStartMapId != fixFloor;
    if (BaseEdge::isLift(transit.transitType)) return offBothFloors;
    if (transit.transitType == BaseEdge::PEOPLE_MOVER) {
        // Once the current area is the transit's own, only coming within 5 metres of the exit
        // point counts as getting out; floors are not looked at.
        return transit.currentArea.getId() == transit.transitArea.getId() ? metres(transit.transitExitPoint) < 5.0
                                                                          : offBothFloors;
    }
    // A checkpoint hall can be longer than the leave distance: a person still
    // inside it has not left it, and a re-route from there would send them
    // back to its entrance.
    return metres(transit.transitStartPoint) >= leaveDistance &&
           !onTransitAhead(route, transit.transitType, transit.transitStartPoint, fix.x, fix.y, hallLimit,
                           hallExitConfirmed);
}

// With a tolerance of 2, the calls at counts 0, 1 and 2 are refused and raise the count to 3; the
// fourth goes on to the interval test. The count is not lowered here by a fix back on the route,
// so the caller has to reset it for the calls to be in a row.
bool FixTracker::admitsReroute(int& rerouteCount, int64_t& lastRerouteTime, float tolerance, float interval,
                               bool hasDestination, const std::function<int64_t()>& wallSeconds) {
    if (rerouteCount <= static_cast<int>(tolerance)) {
        ++rerouteCount;
        return false;
    }
    const int64_t now = wallSeconds();
    // The count stays above the tolerance while waiting, so the next call is tested against the
    // interval again at once.
    if (!(static_cast<float>(now - lastRerouteTime) > interval)) return false;
    // The time is stamped before the destination is checked: a request without a destination still
    // uses up the interval, but leaves the count as it is.
    lastRerouteTime = now;
    if (!hasDestination) return false;
    rerouteCount = 0;
    return true;
}

// Looks at each POI a promotion refers to, so one promotion can be found through several places;
// referenceId tells which one was nearest.
FixTracker::NearbyPromotion FixTracker::nearbyPromotion(const std::vector<Data::Promotion>& promotions,
                                                        const std::function<const Data::POI*(int poiId)>& poiOnFloor,
                                                        float x, float y, double mapScale) {
    float bestDistance = 1e9f;
    NearbyPromotion best;
    for (const Data::Promotion& promotion : promotions) {
        // Only type 2 promotions with a radius are told by position.
        if (promotion.getPromotionType() != 2 || promotion.getActiveRadius() <= 0) continue;
        for (int reference : promotion.getReferenceIds()) {
            const Data::POI* poi = poiOnFloor(reference);
            if (!poi) continue;
            const double dx = static_cast<double>(x) - poi->getX();
            const double dy = static_cast<double>(y) - poi->getY();
            const double d = std::sqrt(dx * dx + dy * dy) / mapScale;
            // Both comparisons are strict: a user exactly on the radius is outside it, and of two
            // equally near POIs the first in list order is normally kept.
            if (d < promotion.getActiveRadius() && d < bestDistance) {
                bestDistance = static_cast<float>(d);
                best = NearbyPromotion{promotion.getId(), reference};
            }
        }
    }
    return best;
}

} // namespace Velm::Engine
