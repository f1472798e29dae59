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
#include "routing/VertexMap.h"
#include "engine/CoreEngine.h"
#include "sim/WalkSimulator.h"

namespace {

using namespace Velm;
using namespace Velm::Tools;
using Engine::CoreEngine;
using Sim::WalkEvent;

std::string eventJson(const WalkEvent& e) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.StartObject();
    w.Key("t");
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
        static const char* names[] = {"type", "turn", "map", "area", "type_after", "following_map", "following_area"};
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

std::string clockText(double seconds) {
    char text[32];
    if (!(seconds >= 0) || seconds >= 1e12) return "  ?:??";
    const long whole = static_cast<long>(seconds);
    std::snprintf(text, sizeof text, "%3ld:%02ld", whole / 60, whole % 60);
    return text;
}

// One line as a person reads it: the clock, what the engine said, what is left.
std::string eventText(const WalkEvent& e) {
    std::ostringstream what;
    if (e.kind == "step") {
        what << e.text;
        if (!e.icon.empty()) what << "  [" << e.icon << "]";
    } else if (e.kind == "speech") {
        what << "(spoken) \"" << e.text << "\"";
    } else if (e.kind == "transit") {
        if (e.transit.empty() || e.transit[0] == 1) {
            what << "next transit: none on this stretch";
        } else {
            what << "next transit: " << pathTypeName(e.transit[0]) << " to " << floorName(e.transit[2]);
            if (e.transit.size() > 4 && e.transit[4] != 1) what << ", then " << pathTypeName(e.transit[4]);
        }
    } else if (e.kind == "promotion") {
        what << "promotion " << e.promotionId << " nearby (POI " << e.referenceId << ")";
    } else if (e.kind == "map_mode") {
        what << (e.mapMode == 1 ? "navigation started" : "map mode " + std::to_string(e.mapMode));
    } else if (e.kind == "arrival") {
        what << "arrived at the destination";
    } else if (e.kind == "bypass") {
        what << "passed the destination";
    } else if (e.kind == "bypass_reset") {
        what << "back on the way to the destination";
    } else if (e.kind == "reroute") {
        what << "re-routed";
        if (e.cause == "off_route") what << " (off the route)";
        if (e.cause == "floor_change") what << " (changed floor)";
        if (e.cause == "transit_end") what << " (after the transit)";
    } else if (e.kind == "lift") {
        what << "entered the lift";
    } else {
        what << e.kind;
    }
    std::string text = what.str();
    if (text.size() < 56) text.resize(56, ' ');
    return clockText(e.time) + "  " + text + "  " + formatDuration(e.timeRemaining) + ", " +
           formatDistance(e.distanceRemaining) + " to go";
}

class NavigateCommand : public Command {
public:
    std::string name() const override { return "navigate"; }
    std::string summary() const override {
        return "Walk a route between two POIs with simulated fixes and print the navigation events.";
    }
    std::string usage() const override {
        return "--from-poi ID --to-poi ID [options] FILE   (text lines show changes; --json shows every event)";
    }
    std::vector<OptionSpec> options() const override {
        return {venueOption(),
                {"from-poi", true, "start at this POI", "ID"},
                {"to-poi", true, "destination POI", "ID"},
                languageOption(),
                {"noise", true, "standard deviation of the position noise (default 0)", "METRES"},
                {"seed", true, "seed of the position noise (default 1)", "N"},
                {"speed", true, "walking speed (default 1.3)", "M/S"},
                {"step-free", false, "route without stairs and escalators", ""},
                {"walk-away", true, "after arriving, walk this far back along the route, then stand 15 s", "METRES"},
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
        if (!(options.walkingSpeed > 0.0)) throw UsageError("--speed must be positive");
        options.walkAwayMetres = args.getDouble("walk-away", 0.0);
        if (options.walkAwayMetres > 0.0) options.standSeconds = 15.0;
        const bool json = args.has("json");

        auto session = VenueSession::open(args, err);
        if (!session) return kExitFailure;
        applyAtTime(args);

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
        engine->setFindPathForDisabled(args.has("step-free"));
        // Edge weights are fixed when the network is built: rebuild it so the
        // walking network carries step-free times and distances too.
        if (args.has("step-free") && DataManager::getInstance()->vertexMap) {
            DataManager* data = DataManager::getInstance();
            std::lock_guard<std::recursive_mutex> lock(data->getStoreMutex());
            data->vertexMap->updateByNodesAndPaths(data->nodes, data->paths);
        }
        Sim::WalkSimulator walker(*engine, session->languageCode());
        // Text lines show changes only: an event repeats only when what it says
        // changes, and speech that repeats the step on screen is not printed
        // again. JSON lines show every event.
        std::map<std::string, std::string> lastSaid;
        std::string lastStepText;
        walker.setSink([&](const WalkEvent& e) {
            if (json) {
                out << eventJson(e) << "\n";
                return;
            }
            if (e.kind == "step") lastStepText = e.text;
            if (e.kind == "speech" && e.text == lastStepText) return;
            std::string said = e.text + "|" + e.icon + "|" + std::to_string(e.navigationStep) + "|" +
                               std::to_string(e.mapMode);
            for (int v : e.transit) said += "," + std::to_string(v);
            if (lastSaid[e.kind] == said) return;
            lastSaid[e.kind] = said;
            out << eventText(e) << "\n";
        });
        if (!walker.startAtPoi(fromPoi, toPoi)) {
            err << "velm: no route from POI " << fromPoi << " to POI " << toPoi << "\n";
            return kExitFailure;
        }
        // The map as the walker sees it: the host's part is to follow the user's floor.
        std::unique_ptr<MapFrames> frames;
        int frameCount = 0;
        int unsettled = 0;
        bool framesFailed = false;
        const std::string framesDir = args.get("frames");
        if (args.has("frames")) {
            if (framesDir.empty()) throw UsageError("--frames needs a directory");
            engine->setInsideRegion(true);
            engine->setShowCurrentPathResult(true);
            frames = MapFrames::open(args, "720x1280", err);
            if (!frames || !frames->startScene(err)) return kExitFailure;
            auto writeFrame = [&](const Sim::SimulatedFix& fix) {
                if (framesFailed) return;
                MapView::MapScene& scene = frames->scene();
                if (fix.location.floor != scene.getCurrentFloorId()) scene.setCurrentFloorById(fix.location.floor, true);
                frames->advance(options.fixInterval);
                if (!frames->settle(5.0)) ++unsettled;
                char name[32];
                std::snprintf(name, sizeof name, "frame_%04d.png", frameCount);
                if (!frames->write(framesDir + "/" + name, err)) framesFailed = true;
                ++frameCount;
            };
            writeFrame(walker.lastFix());
            walker.setFixObserver(writeFrame);
        }
        const size_t fed = walker.walkRoute(options);
        if (frames) {
            walker.setFixObserver(nullptr);
            if (framesFailed) return kExitFailure;
            err << "velm: wrote " << frameCount << " frames to " << framesDir << "\n";
            if (unsettled > 0) err << "velm: warning: " << unsettled << " frames were drawn before every tile arrived\n";
        }

        int arrivals = 0;
        for (const WalkEvent& e : walker.events()) arrivals += e.kind == "arrival" ? 1 : 0;
        if (!json) {
            out << "walked " << fed << (fed == 1 ? " fix; " : " fixes; ") << (arrivals > 0 ? "arrived" : "did not arrive")
                << "\n";
        }
        return arrivals > 0 ? kExitOk : kExitFailure;
    }
};

VELM_REGISTER_COMMAND(NavigateCommand);

} // namespace
