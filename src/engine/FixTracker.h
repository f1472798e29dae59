#pragma once
// The fix tracker's decisions as functions over values: how a position fix
// moves the user's progress towards the destination (navigating, arrived,
// passed, and back to navigating once the passed notice has stood for ten
// seconds), and whether the user has left the route. The engine applies them.
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "data/POI.h"
#include "data/Promotion.h"
#include "engine/TransitLookAhead.h"
#include "routing/PathNode.h"
#include "routing/PathResult.h"
#include "routing/Point.h"
#include "routing/RouteLegs.h"
#include "routing/Vertex.h"

namespace Velm::Engine {

class FixTracker {
public:
    // Progress towards the destination. navigationStep: 1 navigating, 2 arrived, 3 passed.
    struct DestinationProgress {
        int navigationStep = 0;
        bool nearDestination = false;
        bool bypassTimerSet = false;
        double bypassTime = 0.0; // monotonic seconds when the user first moved away after arriving
    };

    enum class DestinationEvent { None, Arrived, Passed, PassedReset };

    struct Thresholds {
        float destination = 20.0f; // metres: arrived within this
        float passDestinationAlert = 25.0f; // metres: passed at this distance after arriving
    };

    // One fix with `remaining` metres to go; the clock is read only when the
    // passed-destination timer needs it.
    static DestinationEvent advance(DestinationProgress& progress, float remaining, bool onDestinationFloor,
                                    const Thresholds& thresholds, const std::function<double()>& monotonicSeconds);

    // Off the route: further from the route's first point than the re-route
    // threshold (map units), unless a transit holds the position.
    static bool isOffRoute(float deviation, double rerouteThresholdMapUnits, bool transiting) {
        return deviation > rerouteThresholdMapUnits && !transiting;
    }

    using Route = std::vector<Routing::PathNode>;
    using Legs = std::vector<std::pair<Routing::Point, Routing::Point>>;

    // The route's legs on floor before legFrom's leg, when moving the route
    // start on to legFrom skips a transit (the exit of a long checkpoint hall
    // is nearer than its start); nothing when no transit is skipped.
    static std::optional<Legs> skippedTransitLegs(const Route& route, const Routing::Vertex* legFrom, int floor);

    // The nearest point of the route's walkable legs on floor to (x, y), and
    // the vertex its leg leaves; after a transit only the walkways within
    // reach of its exit (their distance plus slack) count.
    struct RouteSnap {
        const Routing::Vertex* legFrom = nullptr;
        float x = 0.0f;
        float y = 0.0f;
    };
    static std::optional<RouteSnap> nearestWalkableLeg(const Route& route, float x, float y, int floor, float slack);

    // Fixes in a row nearer the way out of the route's first checkpoint hall
    // on their floor than the hall itself. A walkway out that runs alongside
    // the hall is a few metres off: one noisy fix must not take the user out.
    struct HallExit {
        int inARow = 0;
        bool confirmed() const { return inARow >= 2; }
    };
    // With legs (refreshed for route), the legs before the hall are skipped through them.
    static void noteHallExit(HallExit& exit, const Route& route, const Routing::Point& fix, int fixFloor,
                             const Routing::RouteLegs* legs = nullptr);

    // Within limit of the legs of the transit of transitType that starts at
    // transitStart; in a checkpoint hall, until the way out is confirmed.
    static bool onTransitAhead(const Route& route, int transitType, const Routing::Point& transitStart, float x,
                               float y, float limit, bool exitConfirmed);

    // Within limit of a leg the user may be walking that snapping cannot
    // follow: the skipped transit legs on their floor, and the legs at the
    // route start that are a transit or lead to another floor map.
    static bool onLegTheSnapCannotFollow(const Route& route, const Legs& skippedLegs, int skippedFloor, float x,
                                         float y, int floor, float limit);

    // The transit holds the position at fix (on fixFloor): near where it
    // boarded, or still inside a checkpoint hall, and not yet in the area or on
    // the floor it leads to. fixAreaId is read only for a ride, the hall's
    // limit (map units) only for a checkpoint the fix is beyond the limit of.
    static bool holdsPositionInTransit(const Route& route, const TransitLookAhead& transit, const Routing::Point& fix,
                                       int fixFloor, double mapScale, const std::function<int()>& fixAreaId,
                                       const std::function<float()>& hallLimit, bool exitConfirmed);

    // Metres still to walk for a user at (x, y) on floor when the route ends
    // in a checkpoint hall there (after walkways only): along the hall from
    // the nearest point of its legs, plus the way to that point. Nothing for
    // any other route: the route start stops at a hall, so the distance
    // summed from it stays the hall's length to its very end.
    static std::optional<double> metresLeftInFinalHall(const Route& route, float x, float y, int floor,
                                                       double mapScale);

    // Where a fix (on fixFloor) takes the route start: the nearest point of
    // the route's walkways, the vertex its leg leaves and the route's length
    // left from there. It advances when that leaves no more than the best so
    // far and, where the route doubles back on itself, does not skip walkways
    // further along than the fix is from start (plus slack, map units).
    struct RouteProgress {
        bool onRoute = false; // the route has a walkway on fixFloor
        Routing::Point at;
        Routing::Vertex* legFrom = nullptr;
        double remaining = std::numeric_limits<double>::max();
        bool advances = false;
    };
    // With legs (refreshed for route), the nearest point is read from them.
    static RouteProgress progressAlongRoute(const Routing::PathResult& route, const Routing::Point& fix, int fixFloor,
                                            const Routing::Vertex* start, float bestRemaining, float slack,
                                            bool hallExitConfirmed, const Routing::RouteLegs* legs = nullptr);

    // How far (map units) the fix lies from the route's first point; the
    // largest float for a route without one.
    static float deviationFromStart(const Route& route, const Routing::Point& fix);

    // The user has left the transit that holds the position at fix (on
    // fixFloor): off both floors of a lift, out at a people mover's exit (or,
    // between areas, off both its floors), else leaveDistance metres or more
    // from its start and, for a checkpoint hall, no longer within hallLimit
    // (map units) of its legs.
    static bool hasLeftTransit(const Route& route, const TransitLookAhead& transit, const Routing::Point& fix,
                               int fixFloor, double mapScale, float leaveDistance, float hallLimit,
                               bool hallExitConfirmed);

    // Re-routes the fixes ask for (a forced one never waits): the first
    // tolerance + 1 in a row are only counted (rerouteCount), then one goes
    // through at most every interval seconds (lastRerouteTime, wall-clock
    // seconds), when the route has a destination.
    static bool admitsReroute(int& rerouteCount, int64_t& lastRerouteTime, float tolerance, float interval,
                              bool hasDestination, const std::function<int64_t()>& wallSeconds);

    // The promotion of type 2 nearest to (x, y) by one of its POIs, within
    // its radius (metres; promotionId -1 when none); poiOnFloor finds a
    // referenced POI on the user's floor.
    struct NearbyPromotion {
        int promotionId = -1;
        int referenceId = -1;
    };
    static NearbyPromotion nearbyPromotion(const std::vector<Data::Promotion>& promotions,
                                           const std::function<const Data::POI*(int poiId)>& poiOnFloor, float x,
                                           float y, double mapScale);

    // True when reaching q on the leg leaving legFrom walks further along the
    // route's walkways than the fix (on fixFloor) is from start, plus slack,
    // or passes a same-floor checkpoint hall the user is not yet out of.
    static bool skipsWalkwaysBeyondReach(const Route& route, const Routing::Point& fix, int fixFloor,
                                         const Routing::Point& q, const Routing::Vertex* legFrom,
                                         const Routing::Vertex* start, float slack, bool exitConfirmed);
};

} // namespace Velm::Engine
