// velm simulate: walks many seeded POI pairs with simulated fixes at several
// noise levels and measures the guidance a person would get: false wrong-way
// warnings and re-routes per km, how soon a walker who turns back is warned
// and re-routed, how far from the destination arrival fires.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <random>
#include <sstream>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Command.h"
#include "VenueSession.h"
#include "data/DataManager.h"
#include "data/LocalizationManager.h"
#include "engine/CoreEngine.h"
#include "sim/WalkSimulator.h"
#include "positioning/BearingCalculator.h"
#include "routing/BaseEdge.h"
#include "routing/PathNode.h"
#include "routing/VertexMap.h"

namespace {

using namespace Velm;
using namespace Velm::Tools;
using Engine::CoreEngine;
using Sim::WalkEvent;
using Sim::WalkOptions;
using Sim::WalkSimulator;

// Walkers who turn back go this far first, then this far back.
constexpr double kTurnBackAfter = 30.0;
// In metres, like the distance before the turn. Both are copied into the options of the second
// walk of a pair, and the legend and the fault lines take their numbers from these constants.
constexpr double kTurnBackLength = 30.0;
// A walker who turns back should be warned within this many metres.
constexpr double kPromptWarning = 10.0;

// The sums of one noise level, later one table row or one JSON level. run() adds the plain walk of
// each pair and then its turn-back walk. Rates and shares are worked out only at output, so
// everything kept here can simply be added up.
struct NoiseFigures {
    double noise = 0.0;
    // Counts plain walks that found a route, and is what the arrived share is divided by.
    // Turn-back walks are not included here, and their metres are not in km.
    int walks = 0;
    int arrived = 0;
    double km = 0.0;
    // This count and the next two come from plain walks only. The walker does not turn round
    // there, so each wrong-way warning counts as false.
    int falseWrongWay = 0;
    int offRoute = 0;
    int forced = 0;
    // One value for each walk that arrived, so its size equals arrived.
    std::vector<double> arrivalError;
    // Turn-backs where the walking step judges the way (counted below) and
    // those where no warning is given by design: near a transit (while it
    // holds the position) its step stands, a last walkway on its own gives
    // no direction to judge, and after arriving the arrival step stands.
    int turnBacks = 0;
    int turnBacksNearTransit = 0;
    int turnBacksOnLastLeg = 0;
    int turnBacksAfterArriving = 0;
    int turnBacksWarnedPromptlyAll = 0; // of every kind, for comparing with a count that mixes them
    // Holds only judged turn-backs that were warned, so its size plus turnBacksUnwarned equals
    // turnBacks. The same holds for reroutedAfter and turnBacksNotRerouted.
    std::vector<double> warnedAfter; // metres walked back before the warning
    std::vector<double> reroutedAfter; // ... before the off-route re-route
    int turnBacksUnwarned = 0;
    int turnBacksNotRerouted = 0;
    std::vector<std::string> faults;
};

// Takes a copy because sorting reorders the values. 1, 4, 9 gives 4, and 1, 4, 6, 9 gives (4 + 6)
// / 2 = 5. An empty list gives NaN, as in maximum() and share() for no data; figure() prints that
// as "-" and the JSON output writes null.
double median(std::vector<double> v) {
    if (v.empty()) return std::nan("");
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2.0;
}
double maximum(const std::vector<double>& v) {
    return v.empty() ? std::nan("") : *std::max_element(v.begin(), v.end());
}
// The total comes from the caller and not from v.size(), because turn-backs that were never warned
// have no entry in v and must still lower the share. Eight values within the limit out of a total
// of 10 give 0.8. A value equal to the limit counts as within it.
double share(const std::vector<double>& v, double limit, int total) {
    if (total == 0) return std::nan("");
    const auto n = std::count_if(v.begin(), v.end(), [limit](double x) { return x <= limit; });
    return static_cast<double>(n) / total;
}

std::vector<double> parseNoiseList(const std::string& text) {
    std::vector<double> out;
    std::stringstream in(text);
    // Splits at commas. "0,,2" yields an empty item, which is refused below, while a comma at the
    // very end yields no further item and is accepted.
    for (std::string item; std::getline(in, item, ',');) {
        char* end = nullptr;
        const double v = std::strtod(item.c_str(), &end);
        // Each test catches something different. An empty item would otherwise read as 0, since
        // strtod() leaves end on the terminator; the end test refuses "2m"; the negated comparison
        // refuses negative numbers and "nan"; isfinite() refuses "inf".
        if (item.empty() || *end != '\0' || !(v >= 0.0) || !std::isfinite(v))
            throw UsageError("--noise expects a list of non-negative metres such as 0,1,2,3, got '" + text + "'");
        out.push_back(v);
    }
    // Reached for an empty text, which produces no item and so never enters the loop.
    if (out.empty()) throw UsageError("--noise expects at least one value");
    return out;
}

// Returns a pointer into the store's own list, valid only while that list stays unchanged, or null
// for an unknown id.
const Data::POI* findPoi(int id) {
    for (const Data::POI& p : DataManager::getInstance()->pois)
        if (p.getId() == id) return &p;
    return nullptr;
}

// The number of decimals is passed through the * in the format, so figure(12.34, 1) gives "12.3".
// NaN means that there was nothing to measure.
std::string figure(double v, int decimals) {
    if (std::isnan(v)) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// One walk on a fresh engine, so nothing carries over from the walk before.
struct WalkOutcome {
    // Stays false when startAtPoi() fails. The other fields then keep their defaults, and run()
    // leaves the pair out.
    bool routed = false;
    bool arrived = false;
    double metres = 0.0;
    int wrongWay = 0;
    int offRoute = 0;
    int forced = 0;
    double arrivalError = 0.0;
    // What the engine last said was left to walk.
    double toGo = 0.0;
    // Turn-back walks: metres walked back at the first warning / re-route (-1: none).
    bool turnedBack = false;
    // Rewritten fix by fix until the turn. run() reads it only when turnedBack is set, so the
    // default does not count as a judged turn.
    enum class TurnBack { Judged, NearTransit, LastLeg, AfterArriving } turnBack = TurnBack::Judged;
    double warnedAfter = -1.0;
    double reroutedAfter = -1.0;
    // One line per false warning and off-route re-route, for --faults.
    std::vector<std::string> faults;
};

WalkOutcome walkPair(int from, int to, const WalkOptions& options, bool stepFree, const std::string& language,
                     const std::string& wrongWayText) {
    WalkOutcome outcome;
    DataManager* store = DataManager::getInstance();
    const double scale = store->mapScale > 0.0 ? store->mapScale : 1.0;
    CoreEngine engine;
    // The flag that run() sets on the shared engine does not reach this new one, so it is set
    // again here. The network itself was already rebuilt in run() and is not touched.
    engine.setFindPathForDisabled(stepFree);
    // The heading the check reads is the compass through the same filter the
    // calibrated bearing uses (no calibration runs without frames).
    Positioning::BearingKalmanFilter filter;
    // Each read feeds the filter one more compass value. The filter is captured by reference so
    // that its state carries on from read to read for the whole walk.
    engine.setBearingReader([&engine, &filter] { return filter.update(engine.getCompassData()); });
    // Warnings are recognised below by their exact text, so the walker has to speak the language
    // in which wrongWayText was looked up.
    WalkSimulator walker(engine, language);
    const Data::POI* destination = findPoi(to);

    std::string lastText;
    bool haveLast = false;
    float lastX = 0, lastY = 0;
    int lastFloor = 0;
    // Set by the sink once it has seen the turn and noted where the way back begins. It is never
    // reset, so whatever follows counts as happening after the turn.
    bool back = false;
    double backStart = 0.0;
    // Takes the place from the walker's last fix, so it has to be called while the event is being
    // handled. It prints the true position in map units, not the noisy one.
    const auto fault = [&](const std::string& what, const WalkEvent& e) {
        const Sim::SimulatedFix& fix = walker.lastFix();
        outcome.faults.push_back(
            toolText("VELM_CLI_SIM_FAULT", "%s -> %s  %s at %s s, %s m walked, floor %s (%s, %s), %s m to go",
                     {std::to_string(from), std::to_string(to), what, figure(e.time, 0), figure(outcome.metres, 1),
                      std::to_string(fix.location.floor), figure(fix.trueX, 1), figure(fix.trueY, 1),
                      figure(e.distanceRemaining, 0)}));
    };
    // Distances are measured on the walker's true positions, fix by fix.
    walker.setSink([&](const WalkEvent& e) {
        const Sim::SimulatedFix& fix = walker.lastFix();
        outcome.toGo = e.distanceRemaining;
        // Several events can arrive with the same fix. Only a change of position or floor adds
        // distance, so a repeated fix is not measured twice.
        if (!haveLast || fix.location.floor != lastFloor || fix.trueX != lastX || fix.trueY != lastY) {
            // A change of floor adds no metres, as coordinates on two floors do not form a walked
            // line; only the remembered position moves on. On one floor, going from (0, 0) to (3,
            // 4) at scale 2 adds 5 / 2 = 2.5 m.
            if (haveLast && fix.location.floor == lastFloor)
                outcome.metres += std::hypot(fix.trueX - lastX, fix.trueY - lastY) / scale;
            lastX = fix.trueX;
            lastY = fix.trueY;
            lastFloor = fix.location.floor;
            haveLast = true;
        }
        // Handled before the event kinds below, so a warning or re-route that comes with the very
        // first event after the turn already counts as a response to it, at 0 m.
        if (fix.turnedBack && !back) {
            back = true;
            outcome.turnedBack = true;
            backStart = outcome.metres;
            // Warned as the walker turned round.
            if (lastText == wrongWayText) outcome.warnedAfter = 0.0;
        }
        if (e.kind == "step") {
            const bool wrong = e.text == wrongWayText;
            // Counts the change into the warning, not each repetition. The texts "go", warning,
            // warning, "go", warning make two warnings.
            if (wrong && lastText != wrongWayText) {
                if (back) {
                    // Only the first warning after the turn is kept. If the way back began at 30.4
                    // m and the warning comes at 37.9 m, this stores 7.5.
                    if (outcome.warnedAfter < 0.0) outcome.warnedAfter = outcome.metres - backStart;
                } else {
                    ++outcome.wrongWay;
                    fault(toolText("VELM_CLI_SIM_WRONG_WAY_FAULT", "wrong way"), e);
                }
            }
            // Updated after the comparison; set earlier, it would make each new warning look like
            // a repeated one.
            lastText = e.text;
        } else if (e.kind == "reroute") {
            if (back) {
                // Turned back at a transit, the forced re-route on leaving it serves as well.
                if (outcome.reroutedAfter < 0.0) outcome.reroutedAfter = outcome.metres - backStart;
            } else if (e.cause == "off_route") {
                ++outcome.offRoute;
                fault(toolText("VELM_CLI_SIM_OFF_ROUTE_FAULT", "off-route re-route"), e);
            } else {
                // A re-route with a cause other than "off_route" lands here. It is counted but
                // makes no fault line.
                ++outcome.forced;
            }
        } else if (e.kind == "arrival" && !outcome.arrived && !back) {
            // Only the first arrival counts, and only before a turn, so a turn-back walk does not
            // arrive on its way back.
            outcome.arrived = true;
            // Coordinates can be compared only on the same floor, and findPoi() may have returned
            // null.
            if (destination && destination->getMapId() == fix.location.floor)
                outcome.arrivalError =
                    std::hypot(fix.trueX - destination->getX(), fix.trueY - destination->getY()) / scale;
        }
    });
    // What the engine does with the way at the turning point: the state after
    // the last fix before it.
    walker.setFixObserver([&](const Sim::SimulatedFix&) {
        // Once the turn has been seen the classification is frozen; later fixes would describe the
        // way back.
        if (back) return;
        // Counts the walkways at the front of the path, up to the first transit or incomplete
        // node. Walkway, walkway, lift, walkway gives 2.
        size_t walkways = 0;
        for (const Routing::PathNode& node : engine.getPathResult().nodes) {
            if (!node.current || !node.next || !Routing::BaseEdge::isWalkable(node.nextPathType)) break;
            ++walkways;
        }
        // The order of the tests decides when several apply: a walker who has arrived beside a
        // transit counts as AfterArriving, and one held at a transit with a single walkway ahead
        // counts as NearTransit. A turn is judged only if at least two walkways lie ahead.
        const int step = engine.getCurrentNavitaionStep();
        outcome.turnBack = step == 2 || step == 3                  ? WalkOutcome::TurnBack::AfterArriving
                           : engine.freezeLocationWhenTransiting() ? WalkOutcome::TurnBack::NearTransit
                           : walkways < 2                          ? WalkOutcome::TurnBack::LastLeg
                                                                   : WalkOutcome::TurnBack::Judged;
    });
    if (!walker.startAtPoi(from, to)) return outcome;
    outcome.routed = true;
    lastX = walker.lastFix().location.x;
    lastY = walker.lastFix().location.y;
    lastFloor = walker.lastFix().location.floor;
    haveLast = true;
    walker.walkRoute(options);
    return outcome;
}

// run() loads the venue and picks the pairs once, then walks each pair up to twice at each noise
// level through walkPair(), and prints at the end. All levels use the same pairs and the same seed
// for each pair, so their rows differ by the noise alone.
class SimulateCommand : public Command {
public:
    std::string name() const override { return "simulate"; }
    std::string summary() const override {
        return "Walk many seeded POI pairs at several noise levels and measure the guidance.";
    }
    std::string usage() const override {
        return "--venue FILE [--pairs N | --all-pairs] [--noise LIST] [--seed S] [--faults] [--lang CODE] [--json]";
    }
    std::vector<OptionSpec> options() const override {
        return {
            venueOption(),
            {"pairs", true, "POI pairs walked per noise level (default 50)", "N"},
            {"all-pairs", false, "walk every ordered pair of POIs on the walking network", ""},
            {"faults", false, "also list each false wrong-way warning, off-route re-route and unwarned turn-back", ""},
            {"noise", true, "comma-separated position noise levels (default 0,1,2,3)", "METRES"},
            {"seed", true, "seed of the pair choice and the noise (default 1)", "S"},
            {"step-free", false, "route without stairs and escalators", ""},
            atTimeOption(),
            languageOption(),
            translationsOption(),
            jsonOption()};
    }

    int run(const Args& args, std::ostream& out, std::ostream& err) override {
        const long long pairs = args.getInt("pairs", 50);
        if (pairs < 1) throw UsageError("--pairs must be at least 1");
        const std::vector<double> noises = parseNoiseList(args.get("noise", "0,1,2,3"));
        const uint64_t seed = args.getUnsigned("seed", 1);
        const bool stepFree = args.has("step-free");
        const bool json = args.has("json");
        const bool listFaults = args.has("faults");

        auto session = VenueSession::open(args, err);
        if (!session) return kExitFailure;
        DataManager* store = DataManager::getInstance();
        // Without a network there is nothing to walk on, and the step-free rebuild below
        // dereferences this pointer.
        if (!store->vertexMap) {
            err << "velm: the venue has no walking network\n";
            return kExitFailure;
        }
        if (stepFree) {
            // Edge weights are fixed when the network is built.
            std::lock_guard<std::recursive_mutex> lock(store->getStoreMutex());
            CoreEngine* process = CoreEngine::getInstance();
            // The flag goes onto the shared engine before the rebuild, so that the new weights are
            // worked out with it in force. The engines made for the walks get their own flag in
            // walkPair().
            if (process) process->setFindPathForDisabled(true);
            store->vertexMap->updateByNodesAndPaths(store->nodes, store->paths);
        }
        std::vector<int> candidates;
        // Only a POI tied to at least one network node can start or end a walk.
        for (const Data::POI& p : store->pois)
            if (!p.getNodeIds().empty()) candidates.push_back(p.getId());
        // With a single candidate the draw below could never find a b that differs from a and
        // would loop for good.
        if (candidates.size() < 2) {
            err << "velm: the venue has fewer than two POIs on the walking network\n";
            return kExitFailure;
        }
        const std::string wrongWayText =
            LocalizationManager::getInstance()->getLocalizedString("KESTRAMAP_ERROR_WRONG_DIRECTION");

        std::vector<NoiseFigures> table;
        // The C++ standard fixes the sequence of this generator, and the draws below reduce it
        // with a plain modulo. A standard distribution may differ between libraries; this way one
        // seed picks the same pairs from the same POIs on each of them.
        std::mt19937_64 pick(seed);
        std::vector<std::pair<int, int>> chosen;
        const bool allPairs = args.has("all-pairs");
        if (allPairs) {
            if (args.has("pairs")) throw UsageError("--pairs and --all-pairs exclude each other");
            // Both directions are walked, since the way there and the way back can differ. Four
            // POIs give 4 * 3 = 12 pairs.
            for (int a : candidates)
                for (int b : candidates)
                    if (a != b) chosen.emplace_back(a, b);
        }
        for (long long i = 0; !allPairs && i < pairs; ++i) {
            const int a = candidates[pick() % candidates.size()];
            int b = a;
            while (b == a) b = candidates[pick() % candidates.size()];
            // A pair may be drawn more than once. It is then walked again with another seed, so
            // the noise differs.
            chosen.emplace_back(a, b);
        }
        for (double noise : noises) {
            NoiseFigures f;
            f.noise = noise;
            // Restarted for each level, so the third pair walks with seed + 3 at every noise
            // level. The step is taken even for a pair without a route, which keeps the seeds of
            // the pairs after it in place.
            uint64_t walkSeed = seed;
            for (const auto& [a, b] : chosen) {
                WalkOptions options;
                options.noiseMetres = noise;
                options.seed = ++walkSeed;
                const WalkOutcome walk = walkPair(a, b, options, stepFree, session->languageCode(), wrongWayText);
                // A pair without a route skips its turn-back walk as well.
                if (!walk.routed) continue;
                ++f.walks;
                f.arrived += walk.arrived ? 1 : 0;
                f.km += walk.metres / 1000.0;
                f.falseWrongWay += walk.wrongWay;
                f.offRoute += walk.offRoute;
                f.forced += walk.forced;
                f.faults.insert(f.faults.end(), walk.faults.begin(), walk.faults.end());
                if (walk.arrived) {
                    f.arrivalError.push_back(walk.arrivalError);
                } else {
                    f.faults.push_back(toolText("VELM_CLI_SIM_NEVER_ARRIVED", "%s -> %s  never arrived (%s m to go)",
                                                {std::to_string(a), std::to_string(b), figure(walk.toGo, 0)}));
                }

                // Same noise and seed as the plain walk, so only the turn is different.
                WalkOptions turn = options;
                turn.turnBackAfterMetres = kTurnBackAfter;
                turn.turnBackMetres = kTurnBackLength;
                const WalkOutcome back = walkPair(a, b, turn, stepFree, session->languageCode(), wrongWayText);
                // A walk that ended without turning round says nothing about warnings and enters
                // none of the turn-back counts.
                if (!back.turnedBack) continue;
                // Comes before the split by kind, because this figure covers all four kinds. The
                // lower bound is needed since -1 means never warned.
                if (back.warnedAfter >= 0.0 && back.warnedAfter <= kPromptWarning) ++f.turnBacksWarnedPromptlyAll;
                if (back.turnBack == WalkOutcome::TurnBack::NearTransit) {
                    ++f.turnBacksNearTransit;
                    continue;
                }
                if (back.turnBack == WalkOutcome::TurnBack::AfterArriving) {
                    ++f.turnBacksAfterArriving;
                    continue;
                }
                if (back.turnBack == WalkOutcome::TurnBack::LastLeg) {
                    ++f.turnBacksOnLastLeg;
                    continue;
                }
                ++f.turnBacks;
                // A warning after 14.2 m gets a fault line here and is still added to warnedAfter
                // below. The -1 of a turn without a warning fails this test and gets its own line
                // in the else branch.
                if (back.warnedAfter > kPromptWarning)
                    f.faults.push_back(toolText("VELM_CLI_SIM_TURN_BACK_LATE",
                                                "%s -> %s  turned back after %s m and was warned %s m later",
                                                {std::to_string(a), std::to_string(b), figure(kTurnBackAfter, 0),
                                                 figure(back.warnedAfter, 1)}));
                if (back.warnedAfter >= 0.0) {
                    f.warnedAfter.push_back(back.warnedAfter);
                } else {
                    ++f.turnBacksUnwarned;
                    f.faults.push_back(toolText("VELM_CLI_SIM_TURN_BACK_UNWARNED",
                                                "%s -> %s  turned back after %s m and was never warned",
                                                {std::to_string(a), std::to_string(b), figure(kTurnBackAfter, 0)}));
                }
                // Judged apart from the warning: a walker may be re-routed without having been
                // warned, or the other way round.
                if (back.reroutedAfter >= 0.0) {
                    f.reroutedAfter.push_back(back.reroutedAfter);
                } else {
                    ++f.turnBacksNotRerouted;
                }
            }
            table.push_back(std::move(f));
        }

        if (json) {
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
            // This cuts the digits instead of rounding them, so 0.6667 is written as 0.666. It
            // applies to doubles only.
            w.SetMaxDecimalPlaces(3);
            w.StartObject();
            w.Key("pairs");
            w.Uint64(chosen.size());
            w.Key("seed");
            w.Uint64(seed);
            w.Key("levels");
            w.StartArray();
            // By default the RapidJSON writer refuses NaN and writes no number, which would leave
            // a key without a value. Null keeps the document valid and says that there was nothing
            // to measure.
            const auto number = [&w](const char* key, double v) {
                w.Key(key);
                if (std::isnan(v)) {
                    w.Null();
                } else {
                    w.Double(v);
                }
            };
            for (const NoiseFigures& f : table) {
                // NaN instead of 0 when nothing was walked: dividing by it gives NaN, so the three
                // rates become null and not infinity.
                const double km = f.km > 0.0 ? f.km : std::nan("");
                w.StartObject();
                number("noise_m", f.noise);
                w.Key("walks");
                w.Int(f.walks);
                number("arrived_share", f.walks ? static_cast<double>(f.arrived) / f.walks : std::nan(""));
                number("km", f.km);
                number("false_wrong_way_per_km", f.falseWrongWay / km);
                number("off_route_reroutes_per_km", f.offRoute / km);
                number("forced_reroutes_per_km", f.forced / km);
                w.Key("false_wrong_way");
                w.Int(f.falseWrongWay);
                w.Key("off_route_reroutes");
                w.Int(f.offRoute);
                w.Key("forced_reroutes");
                w.Int(f.forced);
                number("arrival_error_median_m", median(f.arrivalError));
                number("arrival_error_max_m", maximum(f.arrivalError));
                w.Key("turn_backs");
                w.Int(f.turnBacks);
                number("turn_back_warned_median_m", median(f.warnedAfter));
                number("turn_back_warned_max_m", maximum(f.warnedAfter));
                number("turn_back_warned_within_10m_share", share(f.warnedAfter, kPromptWarning, f.turnBacks));
                w.Key("turn_backs_near_transit");
                w.Int(f.turnBacksNearTransit);
                w.Key("turn_backs_on_last_walkway");
                w.Int(f.turnBacksOnLastLeg);
                w.Key("turn_backs_after_arriving");
                w.Int(f.turnBacksAfterArriving);
                // Has to cover the same four kinds as turnBacksWarnedPromptlyAll. With 20 judged
                // turn-backs and 5, 3 and 2 of the others, the total is 30, and 24 prompt warnings
                // give 0.8.
                const int allTurnBacks =
                    f.turnBacks + f.turnBacksNearTransit + f.turnBacksOnLastLeg + f.turnBacksAfterArriving;
                number("turn_back_warned_within_10m_share_of_all",
                       allTurnBacks ? static_cast<double>(f.turnBacksWarnedPromptlyAll) / allTurnBacks : std::nan(""));
                w.Key("turn_backs_unwarned");
                w.Int(f.turnBacksUnwarned);
                number("turn_back_rerouted_median_m", median(f.reroutedAfter));
                number("turn_back_rerouted_max_m", maximum(f.reroutedAfter));
                w.Key("turn_backs_not_rerouted");
                w.Int(f.turnBacksNotRerouted);
                if (listFaults) {
                    w.Key("faults");
                    w.StartArray();
                    for (const std::string& line : f.faults) w.String(line.c_str());
                    w.EndArray();
                }
                w.EndObject();
            }
            w.EndArray();
            w.EndObject();
            out << buffer.GetString() << "\n";
            return kExitOk;
        }

        const std::string count = std::to_string(chosen.size());
        std::string heading = allPairs
                                  ? toolText("VELM_CLI_SIM_ALL_PAIRS", "%s POI pairs per noise level (all)", {count})
                                  : toolText("VELM_CLI_SIM_PAIRS", "%s POI pairs per noise level, seed %s",
                                             {count, std::to_string(seed)});
        if (stepFree) heading += " " + toolText("VELM_CLI_STEP_FREE", "(step-free)");
        out << heading << "\n";
        out << toolText("VELM_CLI_SIM_LEGEND",
                        "(per km walked; turn-back walkers go %s m, then %s m back: metres back before the warning "
                        "and the re-route of any cause, median / max)",
                        {figure(kTurnBackAfter, 0), figure(kTurnBackLength, 0)})
            << "\n";
        out << toolText("VELM_CLI_SIM_LEGEND_UNJUDGED",
                        "(turn-backs near a transit, where its step stands, on the last walkway, which gives no "
                        "direction to judge, and after arriving, where the arrival step stands, get no warning by "
                        "design: counted apart as \"unjudged\", near a transit + last walkway + after arriving)")
            << "\n\n";
        // Column widths in terminal columns; headings may be translated.
        const size_t widths[] = {7, 6, 8, 7, 11, 10, 9, 14, 17, 10, 17, 10};
        // Headings and data rows both go through here with 12 cells in the same order, one for
        // each entry of widths. A new column needs a width, a heading and a value, or the index
        // runs past the array. The first column is the one padded with false as the last argument.
        const auto row = [&](const std::vector<std::string>& cells) {
            std::string line;
            for (size_t c = 0; c < cells.size(); ++c) line += (c ? " " : "") + padded(cells[c], widths[c], c > 0);
            out << line << "\n";
        };
        row({toolText("VELM_CLI_SIM_NOISE", "noise"), toolText("VELM_CLI_SIM_WALKS", "walks"),
             toolText("VELM_CLI_SIM_ARRIVED", "arrived"), "km", toolText("VELM_CLI_SIM_WRONG_WAY", "wrong-way"),
             toolText("VELM_CLI_SIM_OFF_ROUTE", "off-route"), toolText("VELM_CLI_SIM_FORCED", "forced"),
             toolText("VELM_CLI_SIM_ARRIVAL_ERROR", "arrival err m"),
             toolText("VELM_CLI_SIM_TURN_BACK_WARNED", "turn-back warned"), "<= 10 m",
             toolText("VELM_CLI_SIM_TURN_BACK_REROUTE", "turn-back reroute"),
             toolText("VELM_CLI_SIM_UNJUDGED", "unjudged")});
        for (const NoiseFigures& f : table) {
            // The same rule as in the JSON output; figure() turns the resulting NaN into "-".
            const double km = f.km > 0.0 ? f.km : std::nan("");
            const std::string arrived = f.walks ? figure(100.0 * f.arrived / f.walks, 0) + "%" : std::string("-");
            const std::string arrival = figure(median(f.arrivalError), 1) + " / " + figure(maximum(f.arrivalError), 1);
            // Medians leave out turn-backs without a response, so their number is shown beside
            // them, as in "6.2 / 9.8 (3 never)".
            const auto never = [](int n) {
                return " " + toolText("VELM_CLI_SIM_NEVER", "(%s never)", {std::to_string(n)});
            };
            std::string warned = figure(median(f.warnedAfter), 1) + " / " + figure(maximum(f.warnedAfter), 1);
            if (f.turnBacksUnwarned) warned += never(f.turnBacksUnwarned);
            std::string rerouted = figure(median(f.reroutedAfter), 1) + " / " + figure(maximum(f.reroutedAfter), 1);
            if (f.turnBacksNotRerouted) rerouted += never(f.turnBacksNotRerouted);
            const std::string within = figure(100.0 * share(f.warnedAfter, kPromptWarning, f.turnBacks), 0) + "%";
            row({figure(f.noise, 1) + " m", std::to_string(f.walks), arrived, figure(f.km, 1),
                 figure(f.falseWrongWay / km, 2), figure(f.offRoute / km, 2), figure(f.forced / km, 2), arrival, warned,
                 within, rerouted,
                 std::to_string(f.turnBacksNearTransit) + " + " + std::to_string(f.turnBacksOnLastLeg) + " + " +
                     std::to_string(f.turnBacksAfterArriving)});
        }
        // Printed after the table so that the table stays in one piece. Levels without fault lines
        // get no heading.
        for (const NoiseFigures& f : table) {
            if (!listFaults || f.faults.empty()) continue;
            out << "\n" << toolText("VELM_CLI_SIM_FAULTS_AT", "at %s m noise:", {figure(f.noise, 1)}) << "\n";
            for (const std::string& line : f.faults) out << "  " << line << "\n";
        }
        return kExitOk;
    }
};

VELM_REGISTER_COMMAND(SimulateCommand);

} // namespace
