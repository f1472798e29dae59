/*
 * Turns a route into timed position fixes and plays them into the navigation engine, storing what
 * the engine calls back as events. Planning is pure: planFixes lays the route out as legs that
 * follow one another in time, reshapes them for turning back, walking away or standing, then
 * samples them at an even interval. Playing goes through feed, which sets the simulated clock
 * before it calls the engine, because the engine's clocks and the recorded events both read it.
 * Plan times start at zero, so walk and walkRoute add the clock's value at the start of the plan.
 * walkRoute also watches the re-route counter kept by record and plans again from where the walker
 * stands.
 */
#include "sim/WalkSimulator.h"

#include <cmath>
#include <random>

#include "data/DataManager.h"
#include "platform/Log.h"
#include "routing/BaseEdge.h"

namespace Velm::Sim {

using Platform::Log;

namespace {

// A fixed epoch for the simulated wall clock, so that whole-second rate limits
// fall the same way in every run.
constexpr int64_t kWallEpoch = 1800000000;
constexpr double kMonotonicEpoch = 1000.0;

// One straight stretch of the walk, with start and end in seconds from the start of the plan and
// its coordinates in map units. A leg starts when the one before it ends. floorDuring holds until
// the end time, and floorAfter from then on.
struct Leg {
    double start = 0.0;
    double end = 0.0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int floorDuring = -1;
    int floorAfter = -1;
    // No fixes arrive while riding a people mover or a bus.
    bool silent = false;
    // False for a transit such as a lift. A turn-back walk may not cross such a leg, and facing
    // treats it differently when it changes floor.
    bool walk = true;
    // Walked back against the route.
    bool back = false;
};

// Gaussian noise from a seeded engine by the Box-Muller transform, so the
// sequence is the same with every standard library.
class Noise {
public:
    explicit Noise(uint64_t seed) : engine_(seed) {}
    double next() {
        // The top 53 bits give a fraction of 2^53, and the added half keeps it above zero so that
        // log(u1) stays finite. Each sample uses up two engine draws, so changing the number of
        // calls shifts the noise that follows.
        const double u1 = (static_cast<double>(engine_() >> 11) + 0.5) / 9007199254740992.0;
        const double u2 = (static_cast<double>(engine_() >> 11) + 0.5) / 9007199254740992.0;
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }

private:
    std::mt19937_64 engine_;
};

} // namespace

// Receives both the engine's callbacks and its speech, and turns them into WalkEvents for the
// owner. It keeps a plain reference to the owner, which in turn owns it.
class WalkSimulator::Recorder : public CoreEngine::Callback, public TTSManagerBridge {
public:
    Recorder(WalkSimulator& owner, std::string language) : owner_(owner), language_(std::move(language)) {}

    void onEntryLiftDetected(double, double) override { emit("lift"); }
    void onArrivalDestination() override { emit("arrival"); }
    void onBypassDestination() override { emit("bypass"); }
    void onResetBypassDest() override { emit("bypass_reset"); }
    void onReroute() override {
        WalkEvent e = make("reroute");
        // Read inside the callback, so the cause is stored with the re-route it belongs to and not
        // with a later one.
        e.cause = owner_.engine_.getLastRerouteCause();
        owner_.record(std::move(e));
    }
    void onClearSearchResult() override { emit("clear"); }
    void onStepStepMessageUpdate(int step, std::string text, std::string subText, std::string icon, float,
                                 float) override {
        WalkEvent e = make("step");
        e.navigationStep = step;
        e.text = std::move(text);
        e.subText = std::move(subText);
        e.icon = std::move(icon);
        owner_.record(std::move(e));
    }
    void onMapModeChanged(int mode) override {
        WalkEvent e = make("map_mode");
        e.mapMode = mode;
        owner_.record(std::move(e));
    }
    void onPathTypeChecked(CoreEngine::PathType transitType, int turn, int mapId, int areaId,
                           CoreEngine::PathType typeAfter, int followingMapId, int followingAreaId) override {
        WalkEvent e = make("transit");
        e.transit = {transitType, turn, mapId, areaId, typeAfter, followingMapId, followingAreaId};
        owner_.record(std::move(e));
    }
    void onShopNearByPromoMessage(int promotionId, int referenceId) override {
        WalkEvent e = make("promotion");
        e.promotionId = promotionId;
        e.referenceId = referenceId;
        owner_.record(std::move(e));
    }

    void onTTSMessageReceived(const std::string& text, bool, bool) override {
        WalkEvent e = make("speech");
        e.text = text;
        owner_.record(std::move(e));
    }
    std::string getLanguage() override { return language_; }
    bool speaks() const { return !language_.empty(); }

private:
    // Takes a snapshot at the moment of the callback. An event raised by a position update carries
    // that same fix, because feed stores lastFix_ first; one raised by the compass update still
    // carries the fix before it.
    WalkEvent make(const char* kind) const {
        WalkEvent e;
        e.time = owner_.now_;
        e.kind = kind;
        e.timeRemaining = owner_.engine_.getNavigationTimeRemaining();
        e.distanceRemaining = owner_.engine_.getNavigationDistanceRemaining();
        e.fix = owner_.lastFix_;
        return e;
    }
    void emit(const char* kind) { owner_.record(make(kind)); }

    WalkSimulator& owner_;
    std::string language_;
};

// Hooks the simulator into the engine. The recorder and both clock functions point back to this
// object, so the engine must outlive it and the destructor has to unhook them.
WalkSimulator::WalkSimulator(CoreEngine& engine, std::string ttsLanguage)
    : engine_(engine), recorder_(std::make_unique<Recorder>(*this, std::move(ttsLanguage))) {
    previousCallback_ = engine_.getCallback();
    engine_.setCallback(recorder_.get());
    // An empty language leaves the engine without a speech bridge, so no "speech" events are
    // recorded.
    engine_.setTTSManagerBridge(recorder_->speaks() ? recorder_.get() : nullptr);
    CoreEngine::Clock clock;
    // Both clocks derive from now_ and move together. With now_ at 2.7 the wall clock reads
    // 1800000002 and the monotonic clock 1002.7.
    clock.wallSeconds = [this] { return kWallEpoch + static_cast<int64_t>(std::floor(now_)); };
    clock.monotonicSeconds = [this] { return kMonotonicEpoch + now_; };
    engine_.setClock(std::move(clock));
}

// Runs before the members are destroyed, so the engine no longer holds the recorder or the clock
// functions when they go. The callback found at construction returns, while the bridge becomes
// null and the clock a default one.
WalkSimulator::~WalkSimulator() {
    engine_.setCallback(previousCallback_);
    engine_.setTTSManagerBridge(nullptr);
    engine_.setClock(CoreEngine::Clock());
}

// The counter goes up first, which is how walkRoute learns of a re-route. The sink sees the event
// before it is stored, so events() called from the sink does not contain it yet.
void WalkSimulator::record(WalkEvent event) {
    if (event.kind == "reroute") ++reroutesSeen_;
    if (sink_) sink_(event);
    events_.push_back(std::move(event));
}

std::vector<SimulatedFix> WalkSimulator::planFixes(const CoreEngine::PathResult& route, double mapScale,
                                                   const WalkOptions& options, const Routing::Point* start) {
    std::vector<SimulatedFix> fixes;
    if (route.nodes.empty() || !route.nodes.front().current) return fixes;
    // A scale, speed or interval that is zero, negative or not a number falls back to a usable
    // value, so the divisions below have a positive divisor.
    const double scale = mapScale > 0.0 ? mapScale : 1.0;
    const double speed = options.walkingSpeed > 0.0 ? options.walkingSpeed : 1.3;
    const double baseInterval = options.fixInterval > 0.0 ? options.fixInterval : 1.0;

    std::vector<Leg> legs;
    double t = 0.0;
    // A person told to take a new route joins it where it passes them (within
    // its first few metres of walkway), rather than walking back to where the
    // position noise put its start.
    size_t joinNode = 0;
    float joinX = route.nodes.front().current->x, joinY = route.nodes.front().current->y;
    if (start) {
        constexpr double kJoinWithinMetres = 20.0;
        // Begin with the distance to the first vertex, then look for a nearer point on the leading
        // walkways of the same floor. The limit is tested against the length before an edge, so an
        // edge that starts within 20 m is considered over its whole length.
        double best = std::hypot(joinX - start->x, joinY - start->y);
        double along = 0.0;
        const int floor = route.nodes.front().current->mapId;
        for (size_t k = 0; k < route.nodes.size(); ++k) {
            const Routing::PathNode& node = route.nodes[k];
            if (!node.current || !node.next || !Routing::BaseEdge::isWalkable(node.nextPathType) ||
                node.current->mapId != floor || node.next->mapId != floor || along > kJoinWithinMetres * scale)
                break;
            const double dx = node.next->x - node.current->x, dy = node.next->y - node.current->y;
            const double length2 = dx * dx + dy * dy;
            // Project the start point onto the edge. For an edge from (0,0) to (10,0) and a start
            // at (4,3), f is 40 / 100 = 0.4, the nearest point is (4,0) and the distance is 3.
            // Clamping keeps the point on the edge.
            double f =
                length2 > 0.0 ? ((start->x - node.current->x) * dx + (start->y - node.current->y) * dy) / length2 : 0.0;
            f = std::min(1.0, std::max(0.0, f));
            const double px = node.current->x + dx * f, py = node.current->y + dy * f;
            const double d = std::hypot(px - start->x, py - start->y);
            // The small margin keeps the earlier edge when two are equally near, for example at a
            // vertex they share.
            if (d < best - 1e-3) {
                best = d;
                joinNode = k;
                joinX = static_cast<float>(px);
                joinY = static_cast<float>(py);
            }
            along += std::sqrt(length2);
        }
        const double metres = best / scale;
        // Within a centimetre of the route no joining leg is needed, and the walk begins right at
        // the join point.
        if (metres > 0.01) {
            Leg leg;
            leg.x0 = start->x;
            leg.y0 = start->y;
            leg.x1 = joinX;
            leg.y1 = joinY;
            leg.floorDuring = leg.floorAfter = floor;
            leg.end = metres / speed;
            t = leg.end;
            legs.push_back(leg);
        }
    }
    for (size_t k = joinNode; k < route.nodes.size(); ++k) {
        const Routing::PathNode& node = route.nodes[k];
        // The last vertex has no next one and so gives no leg.
        if (!node.current || !node.next) continue;
        Leg leg;
        leg.start = t;
        // The first edge is walked from the join point, which may lie part of the way along it.
        // Edges before joinNode are left out.
        leg.x0 = k == joinNode ? joinX : node.current->x;
        leg.y0 = k == joinNode ? joinY : node.current->y;
        leg.x1 = node.next->x;
        leg.y1 = node.next->y;
        leg.floorDuring = node.current->mapId;
        leg.floorAfter = node.next->mapId;
        const double metres = std::hypot(leg.x1 - leg.x0, leg.y1 - leg.y0) / scale;
        double duration = metres / speed;
        if (!Routing::BaseEdge::isWalkable(node.nextPathType)) {
            leg.walk = false;
            // A transit takes its edge weight or the walking time, whichever is longer. A lift
            // between two points at the same spot has no length, so its time comes from the weight
            // alone.
            if (const Routing::Edge* e = node.getNextEdge()) duration = std::max(duration, e->getWeight());
            leg.silent = Routing::BaseEdge::isRide(node.nextPathType);
        }
        leg.end = t + duration;
        t = leg.end;
        legs.push_back(leg);
    }
    // Back along the walked legs of the last floor, as far as asked.
    const auto walkBack = [&](double metresBack) {
        // Goes through the legs from the last one backwards. After legs of 10 m and then 6 m,
        // walking back 9 m covers the whole 6 m leg and a 0.3 share of the 10 m one.
        double left = metresBack;
        const int floor = legs.back().floorAfter;
        for (size_t k = legs.size(); k-- > 0 && left > 0.0;) {
            // A copy, since the push_back below can move the vector's storage.
            const Leg walked = legs[k];
            if (walked.floorDuring != floor || walked.floorAfter != floor) break;
            const double metres = std::hypot(walked.x1 - walked.x0, walked.y1 - walked.y0) / scale;
            if (metres <= 0.0) continue;
            const double share = std::min(1.0, left / metres);
            Leg back;
            back.start = t;
            back.end = t + metres * share / speed;
            back.x0 = walked.x1;
            back.y0 = walked.y1;
            back.x1 = static_cast<float>(walked.x1 + (walked.x0 - walked.x1) * share);
            back.y1 = static_cast<float>(walked.y1 + (walked.y0 - walked.y1) * share);
            back.floorDuring = back.floorAfter = floor;
            back.back = true;
            t = back.end;
            left -= metres * share;
            legs.push_back(back);
        }
    };
    bool turnedBack = false;
    if (options.turnBackAfterMetres > 0.0 && !legs.empty()) {
        // Keep the walk up to the turning point (walkways of the first floor only).
        double left = options.turnBackAfterMetres;
        std::vector<Leg> kept;
        for (const Leg& leg : legs) {
            // The turning point has to lie on walkways of the starting floor, so the search ends
            // at the first ride or change of floor.
            if (leg.silent || leg.floorDuring != legs.front().floorDuring || leg.floorAfter != leg.floorDuring ||
                !leg.walk)
                break;
            const double metres = std::hypot(leg.x1 - leg.x0, leg.y1 - leg.y0) / scale;
            if (metres >= left) {
                Leg part = leg;
                // Cut the leg at the turning point. To turn after 25 m on legs of 20 m and 10 m,
                // the first is kept whole and the second with a share of 5 / 10 = 0.5. The end
                // time shrinks by the same share, which keeps the pace.
                const double share = metres > 0.0 ? left / metres : 1.0;
                part.x1 = static_cast<float>(leg.x0 + (leg.x1 - leg.x0) * share);
                part.y1 = static_cast<float>(leg.y0 + (leg.y1 - leg.y0) * share);
                part.end = leg.start + (leg.end - leg.start) * share;
                kept.push_back(part);
                left = 0.0;
                break;
            }
            kept.push_back(leg);
            left -= metres;
        }
        if (left > 0.0 || kept.empty()) return fixes; // the first stretch is too short to turn back on
        legs = std::move(kept);
        // Time goes back to the turning point before the return legs are added, because t still
        // holds the end of the full route.
        t = legs.back().end;
        walkBack(options.turnBackMetres);
        turnedBack = true;
    } else if (options.walkAwayMetres > 0.0 && !legs.empty()) {
        walkBack(options.walkAwayMetres);
    }
    const bool reachesDestination = !turnedBack && !(options.walkAwayMetres > 0.0);
    // standSeconds applies to any kind of walk when it is set. Otherwise dwellSeconds is used, and
    // just for a walk that ends at the destination.
    const double standSeconds =
        options.standSeconds > 0.0 ? options.standSeconds : (reachesDestination ? options.dwellSeconds : 0.0);
    if (standSeconds > 0.0 && !legs.empty()) {
        Leg stand;
        stand.start = t;
        stand.end = t + standSeconds;
        stand.x0 = stand.x1 = legs.back().x1;
        stand.y0 = stand.y1 = legs.back().y1;
        stand.floorDuring = stand.floorAfter = legs.back().floorAfter;
        // Marked like a way back so that its fixes carry offPlan, and a re-route while standing
        // does not set the walker moving.
        stand.back = true;
        t = stand.end;
        legs.push_back(stand);
    }
    if (legs.empty()) return fixes;
    // An infinite edge weight, for instance, would leave no finite interval to sample with.
    if (!std::isfinite(t) || t < 0.0) {
        Log::write(Platform::LogPriority::Warn, "WalkSimulator",
                   "walk: the route takes no finite time (%g s); no fixes", t);
        return fixes;
    }
    double interval = baseInterval;
    // The loop below makes at most kMaxFixes - 1 fixes and the closing one is added after it. A
    // walk of 20000 s at 1 s intervals is stretched to 20000 / 9999, about 2.0002 s.
    if (t / interval > static_cast<double>(kMaxFixes - 1)) {
        interval = t / static_cast<double>(kMaxFixes - 1);
        Log::write(Platform::LogPriority::Warn, "WalkSimulator",
                   "walk: the route takes %.0f s; fixes every %.3g s instead of every %.3g s", t, interval,
                   baseInterval);
    }

    Noise noise(options.seed);
    // The noise is given in metres but added to map units, hence the scale. At zero the generator
    // is not drawn from at all.
    const double sigma = options.noiseMetres > 0.0 ? options.noiseMetres * scale : 0.0;
    const auto fixAt = [&](double when, const Leg& leg, bool arrived) {
        const double span = leg.end - leg.start;
        // A leg that takes no time puts the fix at its end and avoids a division by zero.
        const double f = span > 0.0 ? std::min(1.0, std::max(0.0, (when - leg.start) / span)) : 1.0;
        SimulatedFix fix;
        fix.time = when;
        double x = leg.x0 + (leg.x1 - leg.x0) * f;
        double y = leg.y0 + (leg.y1 - leg.y0) * f;
        // The true position is taken before the noise is added; walkRoute starts a new plan from
        // it.
        fix.trueX = static_cast<float>(x);
        fix.trueY = static_cast<float>(y);
        if (sigma > 0.0) {
            x += noise.next() * sigma;
            y += noise.next() * sigma;
        }
        fix.location = CoreEngine::SPLocation(static_cast<float>(x), static_cast<float>(y), 0.0f,
                                              arrived ? leg.floorAfter : leg.floorDuring);
        return fix;
    };

    // People look where they are going: the device faces a point a few metres
    // ahead along the route, so it turns as a corner comes near rather than
    // after it, and position noise never swings the compass.
    const double lookAhead = 3.0 * scale;
    const auto withFacing = [&](SimulatedFix fix, size_t legIndex, double when) {
        const Leg& leg = legs[legIndex];
        // Riding between floors the device faces wherever; a walkway over to
        // another floor map is walked like any other.
        if (leg.floorDuring != leg.floorAfter && !leg.walk) return fix;
        const double span = leg.end - leg.start;
        const double f = span > 0.0 ? std::min(1.0, std::max(0.0, (when - leg.start) / span)) : 1.0;
        const double px = leg.x0 + (leg.x1 - leg.x0) * f, py = leg.y0 + (leg.y1 - leg.y0) * f;
        double left = lookAhead, ax = px, ay = py;
        // Walk the look-ahead distance over the coming legs. One metre before a right-angled
        // corner, 1 m is spent on this leg and 2 m on the next, so the device already faces
        // diagonally across the corner.
        for (size_t k = legIndex; k < legs.size() && left > 0.0; ++k) {
            const Leg& next = legs[k];
            // Stop where the floor changes under a ride, since a point beyond it is not one to
            // look towards from here.
            if (next.floorDuring != leg.floorDuring || (next.floorAfter != leg.floorDuring && !next.walk)) break;
            const double sx = k == legIndex ? px : next.x0, sy = k == legIndex ? py : next.y0;
            const double length = std::hypot(next.x1 - sx, next.y1 - sy);
            if (length <= 0.0) continue;
            const double share = std::min(1.0, left / length);
            ax = sx + (next.x1 - sx) * share;
            ay = sy + (next.y1 - sy) * share;
            left -= length * share;
        }
        // At the end of the walk or while standing there is no point ahead, so hasFacing stays
        // false and feed uses the step from the previous fix.
        if (std::hypot(ax - px, ay - py) > 1e-3) {
            fix.hasFacing = true;
            fix.facingDx = static_cast<float>(ax - px);
            fix.facingDy = static_cast<float>(ay - py);
        }
        return fix;
    };

    size_t current = 0;
    bool backMarked = false;
    // Counted, not summed: the count stays bounded whatever rounding does to `when`.
    for (size_t n = 1; n < kMaxFixes; ++n) {
        const double when = interval * static_cast<double>(n);
        // Strictly before the end: the closing fix at exactly t is added after the loop, so that
        // moment is not sampled twice.
        if (!(when < t)) break;
        while (current + 1 < legs.size() && when > legs[current].end) ++current;
        // For a silent ride from 10 s to 40 s with a fix each second, those at 11 to 39 s are left
        // out and the one at 40 s is kept.
        if (legs[current].silent && when < legs[current].end) continue;
        // A fix at the very end of a ride is already on the ride's destination floor.
        const bool rideOver = when >= legs[current].end;
        SimulatedFix fix = fixAt(when, legs[current], rideOver);
        // Off a lift or an escalator, a person faces the way out.
        if (rideOver && legs[current].floorDuring != legs[current].floorAfter && current + 1 < legs.size()) {
            // Looks from the start of the next leg, because withFacing gives no direction on a
            // ride between floors.
            fix = withFacing(fix, current + 1, legs[current + 1].start);
        } else {
            fix = withFacing(fix, current, when);
        }
        fix.offPlan = legs[current].back;
        if (turnedBack && legs[current].back && !backMarked) {
            fix.turnedBack = true;
            backMarked = true;
        }
        fixes.push_back(fix);
    }
    // The closing fix lies at the end of the last leg and on its arrival floor, whatever the
    // interval.
    SimulatedFix last = fixAt(t, legs.back(), true);
    last.offPlan = legs.back().back;
    // A way back shorter than one interval may get no fix in the loop, so the closing fix carries
    // the mark.
    if (turnedBack && !backMarked) last.turnedBack = true;
    fixes.push_back(last);
    return fixes;
}

// The starting fix is fed before the search so that the engine has a position. If no route is
// found, that fix and the moved compass remain, but navigation mode is not switched on.
bool WalkSimulator::startAtPoi(int fromPoiId, int toPoiId) {
    DataManager* store = DataManager::getInstance();
    const Data::POI* from = store->findPoiById(fromPoiId);
    if (!from) {
        Log::debug("JNICoreEngine", "walk: no POI with id %d", fromPoiId);
        return false;
    }
    SimulatedFix start;
    start.time = now_;
    start.location = CoreEngine::SPLocation(from->getX(), from->getY(), from->getZ(), from->getMapId());
    start.trueX = start.location.x;
    start.trueY = start.location.y;
    feed(start);
    const std::vector<CoreEngine::PathResult> found = engine_.searchPathByPOI(-1, toPoiId, -1, true);
    if (found.empty()) {
        Log::debug("JNICoreEngine", "walk: no route from POI %d to POI %d", fromPoiId, toPoiId);
        return false;
    }
    // Setting off, a person looks the way the route leads.
    const std::vector<SimulatedFix> ahead = planFixes(engine_.getPathResult(), store->mapScale, WalkOptions());
    for (const SimulatedFix& next : ahead) {
        if (!next.hasFacing) continue;
        faceTowards(next.facingDx, next.facingDy);
        break;
    }
    engine_.setMapMode(CoreEngine::MAP_MODE_NAVIGATION);
    return true;
}

void WalkSimulator::faceTowards(double dx, double dy) {
    // Takes the bearing from the point ahead back to the user and turns it into a heading. With y
    // pointing down, (1, 0) gives back = 270 and heading 90, while (0, -1) gives heading 0, as
    // fmod folds 360 to 0. The map's own direction is then subtracted.
    double back = std::atan2(-dx, -dy) * 57.29578;
    if (back < 0.0) back += 360.0;
    const double heading = std::fmod(360.0 - back, 360.0);
    engine_.onCompassUpdate(static_cast<float>(heading - DataManager::getInstance()->mapDirection));
}

// The order matters: the clock first, since callbacks are stamped with it, then the compass, which
// needs the previous lastFix_, then the position. fix.time is absolute on the simulator's clock
// and replaces now_ instead of adding to it.
void WalkSimulator::feed(const SimulatedFix& fix) {
    now_ = fix.time;
    // The compass follows the direction of travel: heading + bearing(ahead -> user) = 360.
    const double dx = fix.hasFacing ? fix.facingDx : fix.location.x - lastFix_.x;
    const double dy = fix.hasFacing ? fix.facingDy : fix.location.y - lastFix_.y;
    // Without a facing of its own, a fix on another floor or at the same spot leaves the compass
    // as it was.
    if ((fix.hasFacing || fix.location.floor == lastFix_.floor) && std::hypot(dx, dy) > 1e-3) faceTowards(dx, dy);
    lastFix_ = fix.location;
    lastFed_ = fix;
    engine_.onIndoorLocationUpdate(fix.beaconType, fix.location);
    if (fixObserver_) fixObserver_(fix);
}

size_t WalkSimulator::walkRoute(const WalkOptions& options) {
    const double scale = DataManager::getInstance()->mapScale;
    std::vector<SimulatedFix> plan = planFixes(engine_.getPathResult(), scale, options);
    // Plan times count from zero, so each plan needs the clock's value at its start.
    double base = now_;
    size_t fed = 0;
    size_t replans = 0;
    // A walker that is re-routed on every fix would never finish: past this
    // many new routes the rest of the last plan is walked as it stands.
    constexpr size_t kMaxReplans = 200;
    for (size_t i = 0; i < plan.size(); ++i) {
        SimulatedFix fix = plan[i];
        fix.time += base;
        // A re-route shows up as a counter that changed while feed ran.
        const size_t before = reroutesSeen_;
        feed(fix);
        ++fed;
        // A re-route on the last fix of the plan is not followed, so the walk ends there.
        if (reroutesSeen_ == before || replans >= kMaxReplans || i + 1 == plan.size()) continue;
        // A turn-back walk ends on its way back; it does not follow the new route.
        if (fix.offPlan || options.turnBackAfterMetres > 0.0 || !options.followReroutes) continue;
        const CoreEngine::PathResult route = engine_.getPathResult();
        if (route.nodes.empty() || !route.nodes.front().current) continue;
        WalkOptions next = options;
        // Each new plan gets its own noise sequence, still fixed by the first seed: seed 1 leads
        // to 7920, then 15839.
        next.seed = options.seed + 7919 * (++replans);
        // Start from the true position, so that the walker does not jump by the noise of the last
        // fix.
        const Routing::Point from(fix.trueX, fix.trueY, 0.0f);
        std::vector<SimulatedFix> replanned = planFixes(route, scale, next, &from);
        if (replanned.empty()) continue;
        plan = std::move(replanned);
        base = now_;
        // The loop's ++i wraps this round to 0, the first fix of the new plan.
        i = static_cast<size_t>(-1);
    }
    return fed;
}

void WalkSimulator::walk(const std::vector<SimulatedFix>& fixes) {
    // Read once, because feed moves now_ and adding it afresh would pile up the offsets. Re-routes
    // do not change the fixes walked here.
    const double base = now_;
    for (SimulatedFix fix : fixes) {
        fix.time += base;
        feed(fix);
    }
}

} // namespace Velm::Sim
