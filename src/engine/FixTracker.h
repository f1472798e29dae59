#pragma once
// The fix tracker's decisions as functions over values: how a position fix
// moves the user's progress towards the destination (navigating, arrived,
// passed, and back to navigating once the passed notice has stood for ten
// seconds), and whether the user has left the route. The engine applies them.
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "engine/TransitLookAhead.h"
#include "routing/PathNode.h"
#include "routing/Point.h"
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
    static void noteHallExit(HallExit& exit, const Route& route, const Routing::Point& fix, int fixFloor);

    // Within limit of the legs of the transit of transitType that starts at
    // transitStart; in a checkpoint hall, until the way out is confirmed.
    static bool onTransitAhead(const Route& route, int transitType, const Routing::Point& transitStart, float x,
                               float y, float limit, bool exitConfirmed = true);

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
                                       const std::function<float()>& hallLimit, bool exitConfirmed = true);

    // Metres still to walk for a user at (x, y) on floor when the route ends
    // in a checkpoint hall there (after walkways only): along the hall from
    // the nearest point of its legs, plus the way to that point. Nothing for
    // any other route: the route start stops at a hall, so the distance
    // summed from it stays the hall's length to its very end.
    static std::optional<double> metresLeftInFinalHall(const Route& route, float x, float y, int floor,
                                                       double mapScale);

    // True when reaching q on the leg leaving legFrom walks further along the
    // route's walkways than the fix (on fixFloor) is from start, plus slack,
    // or passes a same-floor checkpoint hall the user is not yet out of.
    static bool skipsWalkwaysBeyondReach(const Route& route, const Routing::Point& fix, int fixFloor,
                                         const Routing::Point& q, const Routing::Vertex* legFrom,
                                         const Routing::Vertex* start, float slack, bool exitConfirmed = true);
};

} // namespace Velm::Engine
