// velm navigate: plans a route between two POIs, walks it with simulated fixes
// and prints what the navigation engine tells the host on the way.
#include <cstdio>
#include <map>
#include <sstream>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Command.h"
#include "VenueSession.h"
#include "data/DataManager.h"
#include "engine/CoreEngine.h"
#include "engine/WalkSimulator.h"

namespace {

using namespace Velm;
using namespace Velm::Tools;
using Engine::CoreEngine;
using Engine::WalkEvent;

std::string floorName(int mapId) {
    for (const auto& map : DataManager::getInstance()->maps)
        if (map.getId() == mapId) return map.getName();
    return "?";
}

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

std::string eventText(const WalkEvent& e) {
    std::ostringstream line;
    char clock[32];
    std::snprintf(clock, sizeof clock, "%7.1fs", e.time);
    line << clock << "  ";
    if (e.kind == "step") {
        line << "step " << e.navigationStep << "  " << e.text << "  [" << e.icon << "]";
    } else if (e.kind == "speech") {
        line << "speak  \"" << e.text << "\"";
    } else if (e.kind == "transit") {
        if (e.transit.empty() || e.transit[0] == 1) {
            line << "transit  none ahead";
        } else {
            line << "transit  type " << e.transit[0] << " to " << floorName(e.transit[2]) << " (map " << e.transit[2]
                 << "), turn after " << e.transit[1] << ", then type " << e.transit[4];
        }
    } else if (e.kind == "promotion") {
        line << "promotion " << e.promotionId << " at POI " << e.referenceId;
    } else if (e.kind == "map_mode") {
        line << "map mode " << e.mapMode;
    } else if (e.kind == "arrival") {
        line << "arrived";
    } else if (e.kind == "bypass") {
        line << "passed the destination";
    } else if (e.kind == "bypass_reset") {
        line << "navigation resumed";
    } else {
        line << e.kind;
    }
    line << "  | " << formatDuration(e.timeRemaining) << ", " << formatDistance(e.distanceRemaining) << " left";
    return line.str();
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
                jsonOption()};
    }

    int run(const Args& args, std::ostream& out, std::ostream& err) override {
        if (!args.has("from-poi") || !args.has("to-poi")) throw UsageError("--from-poi and --to-poi are required");
        const int fromPoi = static_cast<int>(args.getInt("from-poi", 0));
        const int toPoi = static_cast<int>(args.getInt("to-poi", 0));
        Engine::WalkOptions options;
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
            bool known = false;
            for (const auto& p : DataManager::getInstance()->pois) known = known || p.getId() == poi;
            if (!known) {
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
        Engine::WalkSimulator walker(*engine, session->languageCode());
        // Text lines show changes only: a step, speech or transit line repeats
        // only when what it says changes. JSON lines show every event.
        std::map<std::string, std::string> lastSaid;
        walker.setSink([&](const WalkEvent& e) {
            if (json) {
                out << eventJson(e) << "\n";
                return;
            }
            if (e.kind == "step" || e.kind == "speech" || e.kind == "transit") {
                std::string said = e.text + "|" + e.icon + "|" + std::to_string(e.navigationStep);
                for (int v : e.transit) said += "," + std::to_string(v);
                if (lastSaid[e.kind] == said) return;
                lastSaid[e.kind] = said;
            }
            out << eventText(e) << "\n";
        });
        if (!walker.startAtPoi(fromPoi, toPoi)) {
            err << "velm: no route from POI " << fromPoi << " to POI " << toPoi << "\n";
            return kExitFailure;
        }
        const auto fixes =
            Engine::WalkSimulator::planFixes(engine->getPathResult(), DataManager::getInstance()->mapScale, options);
        walker.walk(fixes);

        int arrivals = 0;
        for (const WalkEvent& e : walker.events()) arrivals += e.kind == "arrival" ? 1 : 0;
        if (!json) {
            out << "walked " << fixes.size() << " fixes; " << (arrivals > 0 ? "arrived" : "did not arrive") << "\n";
        }
        return arrivals > 0 ? kExitOk : kExitFailure;
    }
};

VELM_REGISTER_COMMAND(NavigateCommand);

} // namespace
