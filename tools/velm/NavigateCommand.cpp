// velm navigate: plans a route between two POIs, walks it with simulated fixes
// and prints what the navigation engine tells the host on the way.
#include <cstdio>
#include <mutex>
#include <map>
#include <sstream>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Command.h"
#include "MapFrames.h"
#include "VenueSession.h"
#include "mapview/MapScene.h"
#include "data/DataManager.h"
#include "data/LocalizationManager.h"
#include "routing/VertexMap.h"
#include "engine/CoreEngine.h"
#include "engine/TextTemplate.h"
#include "sim/WalkSimulator.h"

namespace {

using namespace Velm;
using namespace Velm::Tools;
using Engine::CoreEngine;
using Sim::WalkEvent;

// Builds one JSON object per event. The time, the kind and the closing progress and position
// fields are written for every kind, while the fields in between depend on the kind. A kind with
// no branch here, such as "arrival" or "lift", gets the common fields alone.
std::string eventJson(const WalkEvent& e) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    // Seconds, metres and map units: two decimals say all there is.
    w.SetMaxDecimalPlaces(2);
    w.StartObject();
    w.Key("t");
    // The writer cuts the extra decimals and does not round them, so 12.349 is written as 12.34.
    w.Double(e.time);
    w.Key("event");
    w.String(e.kind.c_str());
    if (e.kind == "step") {
        w.Key("step");
        w.Int(e.navigationStep);
        w.Key("text");
        w.String(e.text.c_str());
        w.Key("icon");
        w.String(e.icon.c_str());
    } else if (e.kind == "speech") {
        w.Key("text");
        w.String(e.text.c_str());
    } else if (e.kind == "transit") {
        // The position in e.transit decides the key, so this order must match the order in which
        // the event is filled. eventText reads the same list by number: 0 is the type, 2 the map,
        // 4 the type after.
        static const char* names[] = {"type", "turn", "map", "area", "type_after", "following_map", "following_area"};
        // Both bounds matter: a short list writes only the keys it has values for (three values
        // give type, turn and map), and values past the seventh have no name and are dropped.
        for (size_t i = 0; i < e.transit.size() && i < 7; ++i) {
            w.Key(names[i]);
            w.Int(e.transit[i]);
        }
    } else if (e.kind == "promotion") {
        w.Key("promotion");
        w.Int(e.promotionId);
        w.Key("poi");
        w.Int(e.referenceId);
    } else if (e.kind == "map_mode") {
        w.Key("mode");
        w.Int(e.mapMode);
    } else if (e.kind == "reroute") {
        w.Key("cause");
        w.String(e.cause.c_str());
    }
    w.Key("remaining_s");
    w.Double(e.timeRemaining);
    w.Key("remaining_m");
    w.Double(e.distanceRemaining);
    w.Key("x");
    w.Double(e.fix.x);
    w.Key("y");
    w.Double(e.fix.y);
    w.Key("floor");
    w.Int(e.fix.floor);
    w.EndObject();
    return buffer.GetString();
}

// Minutes are padded to three places and seconds to two so that the lines align: 75.4 gives "
// 1:15". Fractions of a second are dropped.
std::string clockText(double seconds) {
    char text[32];
    // Written as a negated comparison so that NaN takes this branch too, as do negative and huge
    // values. The replacement text has the same width as a normal short time.
    if (!(seconds >= 0) || seconds >= 1e12) return "  ?:??";
    const long whole = static_cast<long>(seconds);
    std::snprintf(text, sizeof text, "%3ld:%02ld", whole / 60, whole % 60);
    return text;
}

// "Promotion at Jade Tea House: 20% off green tea", in the session's language.
std::string promotionText(int promotionId, int poiId) {
    // The place starts as "POI" and the number, and is replaced only by a name that is not empty,
    // so the line still says where when the POI is unknown or has no text in this language. A
    // promotion without a message leaves out the colon and what follows it.
    DataManager* store = DataManager::getInstance();
    LocalizationManager* texts = LocalizationManager::getInstance();
    std::string message, place = "POI " + std::to_string(poiId);
    for (const auto& p : store->promotions)
        if (p.getId() == promotionId) message = texts->getServerLocalizedString(p.getMessages());
    for (const auto& poi : store->pois)
        if (poi.getId() == poiId) {
            const std::string name = texts->getServerLocalizedString(poi.getName());
            if (!name.empty()) place = name;
            break;
        }
    std::string text = toolText("VELM_CLI_PROMOTION_AT", "promotion at %s", {place});
    if (!message.empty()) text += ": " + message;
    // Line breaks in the message or name become spaces one for one, which keeps the event on a
    // single line.
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// One line as a person reads it: the clock, what the engine said, what is left.
std::string eventText(const WalkEvent& e) {
    std::ostringstream what;
    if (e.kind == "step") {
        what << e.text;
        if (!e.icon.empty()) what << "  [" << e.icon << "]";
    } else if (e.kind == "speech") {
        what << toolText("VELM_CLI_SPOKEN", "(spoken)") << " \"" << e.text << "\"";
    } else if (e.kind == "transit") {
        // Type 1 is treated like an empty list: there is no transit ahead to name.
        if (e.transit.empty() || e.transit[0] == 1) {
            what << toolText("VELM_CLI_NO_TRANSIT", "next transit: none on this stretch");
        } else {
            std::string transit = pathTypeText(e.transit[0]);
            // A checkpoint leads on along the same floor: name a floor only when it changes.
            if (e.transit[2] > 0 && e.transit[2] != e.fix.floor)
                transit = toFloorText(transit, floorName(e.transit[2]));
            // The following transit is added only when the list is long enough to hold it and its
            // type is not 1, the same value that means none above.
            if (e.transit.size() > 4 && e.transit[4] != 1) transit = thenText(transit, pathTypeText(e.transit[4]));
            what << toolText("VELM_CLI_NEXT_TRANSIT", "next transit: %s", {transit});
        }
    } else if (e.kind == "promotion") {
        what << promotionText(e.promotionId, e.referenceId);
    } else if (e.kind == "map_mode") {
        what << (e.mapMode == 1 ? toolText("VELM_CLI_NAVIGATION_STARTED", "navigation started")
                                : "map mode " + std::to_string(e.mapMode));
    } else if (e.kind == "arrival") {
        what << toolText("VELM_CLI_ARRIVED", "arrived at the destination");
    } else if (e.kind == "bypass") {
        what << toolText("VELM_CLI_PASSED", "passed the destination");
    } else if (e.kind == "bypass_reset") {
        // The engine only returns to navigating; it does not know where the user heads.
        what << toolText("VELM_CLI_GUIDANCE_RESUMES", "guidance resumes (10 s after passing the destination)");
    } else if (e.kind == "reroute") {
        what << toolText("VELM_CLI_REROUTED", "re-routed");
        // The cause only adds a remark. A cause that matches none of these three still prints the
        // plain re-routed text.
        if (e.cause == "off_route") what << " " << toolText("VELM_CLI_REROUTE_OFF_ROUTE", "(off the route)");
        if (e.cause == "floor_change") what << " " << toolText("VELM_CLI_REROUTE_FLOOR_CHANGE", "(changed floor)");
        if (e.cause == "transit_end") what << " " << toolText("VELM_CLI_REROUTE_TRANSIT_END", "(after the transit)");
    } else if (e.kind == "lift") {
        what << toolText("VELM_CLI_ENTERED_LIFT", "entered the lift");
    } else {
        // A kind not handled above is printed by its bare name, so it still shows up in the
        // output.
        what << e.kind;
    }
    std::string text = what.str();
    // A spoken text may hold a line break (a checkpoint's warning): one line per event.
    std::string flat;
    // Each run of line breaks, with the spaces after it, becomes one space. For "Mind the step\r\n
    // Turn left", the \r adds a space, the \n adds none because a space is already there, and the
    // two spaces after it are skipped, giving "Mind the step Turn left".
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            if (flat.empty() || flat.back() != ' ') flat += ' ';
            while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
        } else {
            flat += text[i];
        }
    }
    text = flat;
    // Padding goes by the width on screen rather than the byte count, since translated text may
    // take several bytes per character. A text 40 columns wide gets 16 spaces; one of 56 or more
    // is left whole and pushes the rest of its line to the right.
    const size_t width = displayWidth(text);
    if (width < 56) text.append(56 - width, ' ');
    return clockText(e.time) + "  " + text + "  " +
           toolText("VELM_CLI_TO_GO", "%s to go",
                    {formatDuration(e.timeRemaining) + ", " + formatDistance(e.distanceRemaining)});
}

// Checks the options, opens the venue, plans the route through WalkSimulator and then lets
// walkRoute drive everything else. During the walk the sink prints events through eventJson or
// eventText, and with --frames the fix observer draws a picture. Both are set up before walkRoute,
// and the exit code is worked out from the recorded events afterwards.
class NavigateCommand : public Command {
public:
    std::string name() const override { return "navigate"; }
    std::string summary() const override {
        return "Walk a route between two POIs with simulated fixes and print the navigation events.";
    }
    std::string usage() const override {
        return "--from-poi ID --to-poi ID [options] FILE   (text lines show changes; --json shows every event)";
    }
    // The defaults and fixed amounts named in these texts (noise 0, seed 1, speed 1.3, 15 s, 30 m)
    // are set in run, and the frame size is passed again to MapFrames::open, so a change has to be
    // made in both places.
    std::vector<OptionSpec> options() const override {
        return {
            venueOption(),
            {"from-poi", true, "start at this POI", "ID"},
            {"to-poi", true, "destination POI", "ID"},
            languageOption(),
            {"noise", true, "standard deviation of the position noise (default 0)", "METRES"},
            {"seed", true, "seed of the position noise (default 1)", "N"},
            {"speed", true, "walking speed (default 1.3)", "M/S"},
            {"step-free", false, "route without stairs and escalators", ""},
            {"walk-away", true, "after arriving, walk this far back along the route, then stand 15 s", "METRES"},
            {"turn-back", true, "walk this far, then turn round and walk 30 m back (the walk ends there)", "METRES"},
            atTimeOption(),
            translationsOption(),
            jsonOption(),
            {"frames", true, "also write the map as the walker sees it, one PNG per fix, into DIR", "DIR"},
            sizeOption("720x1280"),
            tilesOption(),
            tileServerOption()};
    }

    int run(const Args& args, std::ostream& out, std::ostream& err) override {
        if (!args.has("from-poi") || !args.has("to-poi")) throw UsageError("--from-poi and --to-poi are required");
        const int fromPoi = static_cast<int>(args.getInt("from-poi", 0));
        const int toPoi = static_cast<int>(args.getInt("to-poi", 0));
        Sim::WalkOptions options;
        options.noiseMetres = args.getDouble("noise", 0.0);
        if (options.noiseMetres < 0.0) throw UsageError("--noise must not be negative");
        options.seed = args.getUnsigned("seed", 1);
        options.walkingSpeed = args.getDouble("speed", 1.3);
        // The negated comparison also refuses NaN, which a plain test for zero or less would let
        // through.
        if (!(options.walkingSpeed > 0.0)) throw UsageError("--speed must be positive");
        options.walkAwayMetres = args.getDouble("walk-away", 0.0);
        // The 15 seconds of standing belong to the walk-away: with --walk-away 20 the walker goes
        // 20 m back and then stands, and without the option standSeconds keeps its own default.
        if (options.walkAwayMetres > 0.0) options.standSeconds = 15.0;
        options.turnBackAfterMetres = args.getDouble("turn-back", 0.0);
        if (options.turnBackAfterMetres < 0.0) throw UsageError("--turn-back must not be negative");
        if (options.turnBackAfterMetres > 0.0) options.turnBackMetres = 30.0;
        const bool json = args.has("json");

        auto session = VenueSession::open(args, err);
        if (!session) return kExitFailure;
        applyAtTime(args);

        // Both ids are checked before a route is tried, so a wrong id is reported by number and
        // not as a missing route.
        for (int poi : {fromPoi, toPoi}) {
            if (!DataManager::getInstance()->findPoiById(poi)) {
                err << "velm: the venue has no POI with id " << poi << "\n";
                return kExitFailure;
            }
        }
        CoreEngine* engine = CoreEngine::getInstance();
        if (!engine) {
            err << "velm: the navigation engine could not be created\n";
            return kExitFailure;
        }
        // Frames: the venue is loaded again with the addresses of the server in use, before any route.
        std::unique_ptr<MapFrames> frames;
        if (args.has("frames")) {
            frames = MapFrames::open(args, session->path(), "720x1280", err);
            if (!frames) return kExitFailure;
        }
        // Set on every run, to false as well, and before startAtPoi plans the route.
        engine->setFindPathForDisabled(args.has("step-free"));
        // Edge weights are fixed when the network is built: rebuild it so the
        // walking network carries step-free times and distances too.
        if (args.has("step-free") && DataManager::getInstance()->vertexMap) {
            DataManager* data = DataManager::getInstance();
            // The store's mutex is held for the whole rebuild, until the end of this block,
            // because the network is rebuilt in place from the store's nodes and paths.
            std::lock_guard<std::recursive_mutex> lock(data->getStoreMutex());
            data->vertexMap->updateByNodesAndPaths(data->nodes, data->paths);
        }
        Sim::WalkSimulator walker(*engine, session->languageCode());
        // Text lines show changes only: an event repeats only when what it says
        // changes, and speech that repeats the step on screen is not printed
        // again. JSON lines show every event.
        std::map<std::string, std::string> lastSaid;
        // The step text is remembered even when the step line itself is held back as a repeat.
        // After the step "Turn left", the speech "Turn left" is not printed, but "Turn left in 10
        // m" is.
        std::string lastStepText;
        // The sink is installed before startAtPoi so that events raised while starting are printed
        // too. It refers to local variables of run, so it must not be called after run returns.
        walker.setSink([&](const WalkEvent& e) {
            if (json) {
                out << eventJson(e) << "\n";
                return;
            }
            if (e.kind == "step") lastStepText = e.text;
            if (e.kind == "speech" && e.text == lastStepText) return;
            // Joins everything the event says into one string for comparison. Time, position and
            // the remaining time and distance are left out on purpose: they change from fix to fix
            // and would make each repeat look new.
            std::string said = e.text + "|" + e.icon + "|" + std::to_string(e.navigationStep) + "|" +
                               std::to_string(e.mapMode) + "|" + std::to_string(e.promotionId) + "|" +
                               std::to_string(e.referenceId);
            for (int v : e.transit) said += "," + std::to_string(v);
            // Every re-route is news; other events repeat only when what they say changes.
            if (e.kind != "reroute" && lastSaid[e.kind] == said) return;
            // One entry is kept per kind, so a speech between two equal steps does not make the
            // second step print again, while steps A, B, A print all three. The first event of a
            // kind meets an empty entry, which never equals the joined text because that holds
            // separators.
            lastSaid[e.kind] = said;
            out << eventText(e) << "\n";
        });
        if (!walker.startAtPoi(fromPoi, toPoi)) {
            err << "velm: no route from POI " << fromPoi << " to POI " << toPoi << "\n";
            return kExitFailure;
        }
        // The map as the walker sees it: the host's part is to follow the user's floor.
        int frameCount = 0;
        // These counters and the flag stand outside the block below because the observer goes on
        // changing them during walkRoute, after that block has ended.
        int unsettled = 0;
        bool framesFailed = false;
        const std::string framesDir = args.get("frames");
        if (args.has("frames")) {
            if (framesDir.empty()) throw UsageError("--frames needs a directory");
            engine->setInsideRegion(true);
            engine->setShowCurrentPathResult(true);
            if (!frames || !frames->startScene(err)) return kExitFailure;
            // Draws one frame for a fix: follow the floor, move the clock, wait for tiles, write.
            // After a failed write it returns at once for the remaining fixes, so the error is
            // reported once; the walk itself runs on and run fails afterwards.
            auto writeFrame = [&](const Sim::SimulatedFix& fix) {
                if (framesFailed) return;
                MapView::MapScene& scene = frames->scene();
                if (fix.location.floor != scene.getCurrentFloorId())
                    scene.setCurrentFloorById(fix.location.floor, true);
                // The scene's clock moves by the interval between fixes, so animation on the map
                // keeps pace with the simulated walk.
                frames->advance(options.fixInterval);
                // Waits up to five seconds of real time for the tiles. A frame that is still
                // incomplete is written all the same and only counted for the warning.
                if (!frames->settle(5.0)) ++unsettled;
                char name[32];
                // Names run from frame_0000.png and sort in walking order up to frame_9999.png;
                // after that the number grows a digit.
                std::snprintf(name, sizeof name, "frame_%04d.png", frameCount);
                if (!frames->write(framesDir + "/" + name, err)) framesFailed = true;
                ++frameCount;
            };
            // Frame 0 shows the starting fix before the walk begins. The observer set next adds
            // the frames from number 1 on.
            writeFrame(walker.lastFix());
            walker.setFixObserver(writeFrame);
        }
        const size_t fed = walker.walkRoute(options);
        if (frames) {
            walker.setFixObserver(nullptr);
            if (framesFailed) return kExitFailure;
            // Goes to err, so that out carries nothing but event lines, which matters to a reader
            // of the JSON.
            err << "velm: wrote " << frameCount << " frames to " << framesDir << "\n";
            if (unsettled > 0)
                err << "velm: warning: " << unsettled << " frames were drawn before every tile arrived\n";
        }

        // Counts in the recorded events, not in the printed lines, because the sink leaves out
        // repeats.
        int arrivals = 0;
        for (const WalkEvent& e : walker.events()) arrivals += e.kind == "arrival" ? 1 : 0;
        // The closing sentence is for text output only; after JSON lines it would be a line that
        // does not parse.
        if (!json) {
            const std::string outcome = arrivals > 0 ? toolText("VELM_CLI_WALK_ARRIVED", "arrived")
                                                     : toolText("VELM_CLI_WALK_NOT_ARRIVED", "did not arrive");
            out << (fed == 1 ? toolText("VELM_CLI_WALKED_ONE", "walked 1 fix; %s", {outcome})
                             : toolText("VELM_CLI_WALKED", "walked %s fixes; %s", {std::to_string(fed), outcome}))
                << "\n";
        }
        // A walk that turns back on purpose does not arrive.
        return arrivals > 0 || options.turnBackAfterMetres > 0.0 ? kExitOk : kExitFailure;
    }
};

VELM_REGISTER_COMMAND(NavigateCommand);

} // namespace
