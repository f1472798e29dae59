#pragma once
// Walks a route with simulated position fixes and records what the engine tells
// the host on the way. Used by `velm navigate`, the demo and the walk tests.
// Deterministic: time is a hand clock advanced fix by fix, and the optional
// position noise comes from a seeded generator.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/CoreEngine.h"

namespace Velm::Sim {

using Engine::CoreEngine;
using Engine::TTSManagerBridge;

struct WalkOptions {
    double walkingSpeed = 1.3; // metres per second on walkways
    double fixInterval = 1.0; // seconds between fixes
    double noiseMetres = 0.0; // standard deviation of the position noise, per axis
    uint64_t seed = 1;
    // After the destination: turn round and walk this far back along the route
    // (on the destination floor), then stand for standSeconds. Lets a passed
    // destination show and reset.
    double walkAwayMetres = 0.0;
    double standSeconds = 0.0;
    // A walker who turns back on purpose: after this much walking on the first
    // floor, turn round and walk turnBackMetres back along the route; the walk
    // ends there. 0 walks the whole route.
    double turnBackAfterMetres = 0.0;
    double turnBackMetres = 0.0;
    // A walk that reaches the destination (and stands no longer) ends with the
    // walker standing there this long: a person stops at the destination
    // while the fixes go on.
    double dwellSeconds = 3.0;
    // walkRoute: follow the engine's new route after a re-route (as a person
    // does) rather than the first plan.
    bool followReroutes = true;
};

struct SimulatedFix {
    double time = 0.0; // seconds since the walk started
    int beaconType = 1;
    CoreEngine::SPLocation location;
    // Where the walker faces (map units, noise-free); without one the compass
    // follows the step from the previous fix.
    bool hasFacing = false;
    float facingDx = 0.0f;
    float facingDy = 0.0f;
    // Where the walker really is (before the noise).
    float trueX = 0.0f;
    float trueY = 0.0f;
    // Set on the first fix of a turn-back walk's way back.
    bool turnedBack = false;
    // Walking back or standing after the route on purpose: the walker ignores
    // new routes here.
    bool offPlan = false;
};

struct WalkEvent {
    double time = 0.0;
    // "step", "speech", "transit", "reroute", "arrival", "bypass", "bypass_reset",
    // "promotion", "lift", "map_mode", "clear"
    std::string kind;
    int navigationStep = 0;
    std::string text;
    std::string subText;
    std::string icon;
    // onPathTypeChecked arguments, in their order
    std::vector<int> transit;
    int promotionId = 0;
    int referenceId = 0;
    int mapMode = 0;
    // For "reroute": what started it ("floor_change", "transit_end", "off_route").
    std::string cause;
    float timeRemaining = 0.0f;
    float distanceRemaining = 0.0f;
    CoreEngine::SPLocation fix;
};

class WalkSimulator {
public:
    using Sink = std::function<void(const WalkEvent&)>;
    static constexpr size_t kMaxFixes = 10000;

    // ttsLanguage: the language the simulated speech service reports ("" for no speech service).
    WalkSimulator(CoreEngine& engine, std::string ttsLanguage);
    ~WalkSimulator();
    WalkSimulator(const WalkSimulator&) = delete;
    WalkSimulator& operator=(const WalkSimulator&) = delete;

    // Fixes along the route's vertices: walkways at walking pace, transits over
    // their edge duration (the fix keeps the boarding floor until the ride ends).
    // With a start point the walker first goes from there to the route's first
    // vertex (a person who was told to take another route walks on from where
    // they stand). Whatever the venue or the options say, a walk has at most
    // kMaxFixes fixes: a longer one gets them further apart (with a log line).
    // A walk whose length is not a finite time gets none.
    static std::vector<SimulatedFix> planFixes(const CoreEngine::PathResult& route, double mapScale,
                                               const WalkOptions& options, const Routing::Point* start = nullptr);

    // Places the user at a POI (an ordinary fix outside navigation), plans the
    // route to another POI and starts navigation. False when either POI is
    // unknown or no route exists; the reason goes to the log.
    bool startAtPoi(int fromPoiId, int toPoiId);

    // Feeds one fix at its time; the events it causes go to the sink and events().
    void feed(const SimulatedFix& fix);
    // Feeds every fix in order.
    void walk(const std::vector<SimulatedFix>& fixes);
    // Walks the engine's current route as a person would: when the engine
    // re-routes, the rest of the plan is dropped and the walker follows the new
    // route from where they are. Returns the number of fixes fed.
    size_t walkRoute(const WalkOptions& options);
    // The last fix fed (its true position included).
    const SimulatedFix& lastFix() const { return lastFed_; }

    void setSink(Sink sink) { sink_ = std::move(sink); }
    // Told after each fix has reached the engine (a view drawing the walk).
    void setFixObserver(std::function<void(const SimulatedFix&)> observer) { fixObserver_ = std::move(observer); }
    const std::vector<WalkEvent>& events() const { return events_; }
    // Room for this many events in all, so that a log growing inside a timed
    // fix does not bill its copying to the engine.
    void reserveEvents(size_t count) { events_.reserve(count); }
    double now() const { return now_; }
    // Moves the hand clock without a fix.
    void advance(double seconds) { now_ += seconds; }

private:
    class Recorder;
    void record(WalkEvent event);
    // The compass of a device facing along (dx, dy) in map units.
    void faceTowards(double dx, double dy);

    CoreEngine& engine_;
    std::unique_ptr<Recorder> recorder_;
    CoreEngine::Callback* previousCallback_ = nullptr;
    std::vector<WalkEvent> events_;
    Sink sink_;
    std::function<void(const SimulatedFix&)> fixObserver_;
    double now_ = 0.0;
    CoreEngine::SPLocation lastFix_;
    SimulatedFix lastFed_;
    size_t reroutesSeen_ = 0;
};

} // namespace Velm::Sim
