// velm route: the k shortest routes between two network nodes, straight from
// the search (no engine), so routes can be checked from outside the library.
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Command.h"
#include "VenueSession.h"
#include "data/DataManager.h"
#include "data/ScheduleParser.h"
#include "data/LocalizationManager.h"
#include "engine/CoreEngine.h"
#include "engine/RouteAlternatives.h"
#include "engine/RouteSummary.h"
#include "routing/StepFreeSeam.h"
#include "routing/VertexMap.h"
#include "routing/ksp/Graph.h"
#include "routing/ksp/YenTopKShortestPathsAlg.h"

namespace {

using namespace Velm;
using namespace Velm::Tools;

// One result of the node-to-node search, filled in run() from a BasePath. Nodes stand in walking
// order and types holds one entry for each neighbouring pair, so nodes 4, 9, 12 carry two types,
// for 4 -> 9 and 9 -> 12.
struct FoundRoute {
    double weight = 0.0;
    std::vector<int> nodes;
    std::vector<int> types; // one per leg
};

// The type of the leg u -> v as route results report it: the edge of the
// walking network inserted last between the two nodes.
int legType(int from, int to) {
    // Reads the store's walking network, not the Graph that run() searches. A missing network, an
    // unknown node and a pair with no direct edge all give -1, so the types list keeps its length
    // whatever happens.
    VertexMap* map = DataManager::getInstance()->vertexMap;
    if (!map) return -1;
    Routing::Vertex* u = map->getVertexByID(from);
    Routing::Vertex* v = map->getVertexByID(to);
    if (!u || !v) return -1;
    const Routing::Edge* e = u->getOutgoingEdges().firstTo(v);
    return e ? static_cast<int>(e->getPathType()) : -1;
}

bool closedNow(const Data::Path& path) { return ScheduleParser::isClosedNow(path.getSchedules()); }

// Restores the step-free flag and path type readers when the command ends.
struct StepFreeScope {
    // With on false nothing is installed. With on true the flag reads as true and the path types
    // come from the store, which is looked up at each call instead of being captured here.
    explicit StepFreeScope(bool on) {
        if (on) {
            Routing::setStepFreeFlagReader([] { return true; });
            Routing::setStepFreePathTypesReader([] { return &DataManager::getInstance()->pathTypes; });
        }
        // Remembered so that the destructor clears only readers this scope has set.
        active = on;
    }
    // Ending the scope means installing empty readers, not the ones that were set earlier. Scopes
    // therefore must not nest: the end of an inner one would switch off the outer one as well.
    ~StepFreeScope() {
        if (active) {
            Routing::setStepFreeFlagReader({});
            Routing::setStepFreePathTypesReader({});
        }
    }
    bool active;
};

// Walkway kinds read as one: the user just walks.
int stepKind(int type) { return Routing::BaseEdge::isWalkable(type) ? 1 : type; }

using Engine::RouteSummary;
using Step = Engine::RouteStep;
// Both the JSON and the text output turn an engine route into steps and totals through this call,
// so the two forms agree on them.
RouteSummary summarise(const Engine::CoreEngine::PathResult& route) { return Engine::summariseRoute(route); }

// A walking step (kind 1) shows its length and time and returns before the floor test, so it names
// no floor. Other kinds show the time only, with the target floor added when the step changes
// floor.
std::string stepText(const Step& step) {
    std::string text = pathTypeText(step.kind);
    if (step.kind == 1) return text + " " + formatDistance(step.metres) + " (" + formatDuration(step.seconds) + ")";
    if (step.changesFloor()) text = toFloorText(text, floorName(step.endMapId));
    return text + " (" + formatDuration(step.seconds) + ")";
}

// A route's vertex ids and leg types, as both JSON forms of a route list them.
void writeNodesAndTypes(rapidjson::Writer<rapidjson::StringBuffer>& w, const std::vector<int>& nodes,
                        const std::vector<int>& types) {
    // Writes two keys into an object the caller has already opened, and leaves it open. Called
    // outside StartObject() and EndObject() it would produce malformed JSON.
    w.Key("nodes");
    w.StartArray();
    for (int id : nodes) w.Int(id);
    w.EndArray();
    w.Key("types");
    w.StartArray();
    for (int t : types) w.Int(t);
    w.EndArray();
}

// Like writeNodesAndTypes(), this writes into the caller's open object and does not close it,
// because runToPoi() adds shared_fraction, differs and indicators afterwards. The weight key holds
// the summary's total seconds here, while the node-to-node form puts the search weight under the
// same key.
void writeRouteJson(rapidjson::Writer<rapidjson::StringBuffer>& w, const RouteSummary& r) {
    w.Key("weight");
    w.Double(r.seconds);
    w.Key("distance");
    w.Double(r.metres);
    writeNodesAndTypes(w, r.nodes, r.types);
    w.Key("steps");
    w.StartArray();
    for (const Step& step : r.steps) {
        w.StartObject();
        w.Key("kind");
        w.String(pathTypeName(step.kind));
        w.Key("type");
        w.Int(step.kind);
        w.Key("seconds");
        w.Double(step.seconds);
        w.Key("metres");
        w.Double(step.metres);
        w.Key("floor");
        // The writer puts the characters into its buffer during the call, so the pointer into a
        // temporary string is good for long enough.
        w.String(floorName(step.endMapId).c_str());
        w.EndObject();
    }
    w.EndArray();
}

// Lets runToPoi() refuse an unknown id with a message of its own before the engine is asked.
// poiName() would hide the problem behind its fallback text.
bool knownPoi(int id) { return DataManager::getInstance()->findPoiById(id) != nullptr; }

std::string poiName(int id, const std::string& lang) {
    if (const auto* poi = DataManager::getInstance()->findPoiById(id))
        return LocalizationManager::getInstance()->getServerLocalizedString(poi->getName(), lang);
    // An id without a POI still gives a printable name, such as "POI 12".
    return "POI " + std::to_string(id);
}

// Farther than this from every walkway, a start position is worth a warning.
constexpr double kFarFromWalkwayMetres = 20.0;

// "X,Y,FLOOR" with a numeric floor map id.
bool parsePosition(const std::string& text, float& x, float& y, int& floor) {
    // The last %c is there to catch leftovers. "610.5,802,28" fills three fields and returns 3;
    // "610.5,802,28x" also fills tail and returns 4; "610.5,802" returns 2. Only 3 passes, so even
    // a trailing blank is refused. After a failure the outputs may be partly written, and the
    // caller must not use them.
    char tail = 0;
    return std::sscanf(text.c_str(), "%f,%f,%d%c", &x, &y, &floor, &tail) == 3;
}

// Two planners sit behind one command. For --to-node, run() searches a Graph it builds itself; for
// --to-poi it hands over to runToPoi(), which asks CoreEngine. Both check the options, open the
// venue, check the ids against it, search and then print JSON or text, and both return
// kExitFailure when there is no route.
class RouteCommand : public Command {
public:
    std::string name() const override { return "route"; }
    std::string summary() const override {
        return "Plan the k best routes: node to node, or to a POI from a POI, a node or a position.";
    }
    std::string usage() const override {
        return "--venue FILE (--from-poi ID | --from-node ID | --from-xy X,Y,FLOOR) (--to-poi ID | --to-node ID) "
               "[--k N | --alternatives N] [--step-free] [--at TIME] [--lang CODE] [--json]";
    }
    // The second field tells whether an option takes a value: --step-free has false there and an
    // empty placeholder. The names are the same strings that run() and runToPoi() pass to has()
    // and getInt(), so a renamed option has to change in both places.
    std::vector<OptionSpec> options() const override {
        return {
            venueOption(),
            {"from-node", true, "start node id", "ID"},
            {"from-poi", true, "start at this point of interest", "ID"},
            {"from-xy", true, "start at this position (map units) on this floor map id", "X,Y,FLOOR"},
            {"to-node", true, "destination node id (search only, no engine)", "ID"},
            {"to-poi", true, "destination point of interest", "ID"},
            languageOption(),
            translationsOption(),
            {"k", true, "how many routes (default: the venue's map_num_search_paths)", "N"},
            {"alternatives", true, "up to N routes that really differ (POI to POI), described by what differs", "N"},
            {"max-shared", true, "with --alternatives: most of a route's length shared with a better one (default 0.7)",
             "FRACTION"},
            {"max-time-factor", true, "with --alternatives: most time as a multiple of the best (default 1.3)",
             "FACTOR"},
            {"step-free", false, "route without passages closed to step-free use, on step-free times", ""},
            {"at", true,
             "UTC time (e.g. 2026-12-22T09:30) for opening hours: routes from a node or a position leave out "
             "passages closed then, as navigation does; POI-to-POI plans ignore opening hours",
             "TIME"},
            jsonOption()};
    }

    int run(const Args& args, std::ostream& out, std::ostream& err) override {
        // Each has() adds 0 or 1, so the sum is the number of start options given. None gives 0
        // and two give 2, and both are refused.
        const int starts = args.has("from-node") + args.has("from-poi") + args.has("from-xy");
        if (starts != 1) throw UsageError("give exactly one of --from-poi, --from-node and --from-xy");
        // Equal answers mean that both options were given or neither was.
        if (args.has("to-poi") == args.has("to-node")) throw UsageError("give exactly one of --to-poi and --to-node");
        if (args.has("to-poi")) return runToPoi(args, out, err);
        // From here on the destination is a node, and the plain search needs a node at the start
        // too: this branch neither looks up a POI nor snaps a position to a walkway.
        if (!args.has("from-node")) throw UsageError("--to-node routes start at a node (--from-node)");
        const int from = static_cast<int>(args.getInt("from-node", 0));
        const int to = static_cast<int>(args.getInt("to-node", 0));
        // -1 marks --k as left out. An explicit 0 is refused below, while a missing --k takes the
        // venue's own number, which can be read only after the venue has been opened.
        const long long kArg = args.getInt("k", -1);
        if (args.has("k") && kArg < 1) throw UsageError("--k must be at least 1");
        const bool json = args.has("json");

        auto session = VenueSession::open(args, err);
        if (!session) return kExitFailure;
        // Has to come before the closedNow() loops below, so that they judge the schedules at the
        // time chosen with --at.
        applyAtTime(args);
        DataManager* store = DataManager::getInstance();
        const int k = kArg > 0 ? static_cast<int>(kArg) : store->numSearchPaths;
        // Checked before the graph is built, so that get_vertex() is asked only for nodes the
        // network knows. A venue without a network ends here too, with the message naming the
        // first id.
        for (int id : {from, to}) {
            if (!store->vertexMap || !store->vertexMap->getVertexByID(id)) {
                err << "velm route: node " << id << " is not in the venue's network\n";
                return kExitFailure;
            }
        }

        if (from == to) {
            err << "velm route: the start and the destination are the same node (" << from << ")\n";
            return kExitFailure;
        }
        // Declared before the Graph so that the step-free readers are in place while it is built
        // and searched. As a local it clears them on whichever return ends run().
        StepFreeScope stepFree(args.has("step-free"));
        // Paths closed at the chosen time take no part, as in a route request.
        std::vector<Data::Path> open;
        bool anyClosed = false;
        // The first pass only asks whether some path is closed and stops at the first hit. When
        // none is, the graph is built from the store's own list and no path is copied.
        for (const Data::Path& p : store->paths)
            if (closedNow(p)) {
                anyClosed = true;
                break;
            }
        if (anyClosed) {
            // The copy keeps the order of the paths. With 500 paths of which 3 are closed, open
            // ends up with 497, and the reserve avoids reallocation on the way.
            open.reserve(store->paths.size());
            for (const Data::Path& p : store->paths)
                if (!closedNow(p)) open.push_back(p);
        }
        // The open list is declared outside the block that fills it, so it lives as long as the
        // graph made from it.
        Graph graph(anyClosed ? open : store->paths);
        YenTopKShortestPathsAlg yen(graph, graph.get_vertex(from), graph.get_vertex(to));
        std::vector<FoundRoute> routes;
        // Yen's algorithm yields routes one by one from the cheapest up, so stopping early keeps
        // the best ones. With k = 5 and only three routes in the network, has_next() ends the loop
        // at three.
        while (static_cast<int>(routes.size()) < k && yen.has_next()) {
            // Nothing here frees p. The weight and the node ids are copied into r, so the results
            // hold no pointers into the search.
            BasePath* p = yen.next();
            FoundRoute r;
            r.weight = p->Weight();
            for (BaseVertex* v : p->vertices()) r.nodes.push_back(v->getID());
            // Written as i + 1 < size because size - 1 would wrap round to a huge number for an
            // empty list. Nodes 4, 9, 12 give legType(4, 9) and legType(9, 12).
            for (size_t i = 0; i + 1 < r.nodes.size(); ++i) r.types.push_back(legType(r.nodes[i], r.nodes[i + 1]));
            routes.push_back(std::move(r));
        }

        if (json) {
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
            w.StartArray();
            for (const FoundRoute& r : routes) {
                w.StartObject();
                w.Key("weight");
                w.Double(r.weight);
                writeNodesAndTypes(w, r.nodes, r.types);
                w.EndObject();
            }
            w.EndArray();
            out << buffer.GetString() << "\n";
            // Without a route, out still receives the valid document [], while the message goes to
            // err and the exit code reports the failure. A script can parse the output either way.
            if (routes.empty()) err << "velm route: no route from node " << from << " to node " << to << "\n";
            return routes.empty() ? kExitFailure : kExitOk;
        }
        if (routes.empty()) {
            err << "velm route: no route from node " << from << " to node " << to << "\n";
            return kExitFailure;
        }
        for (size_t i = 0; i < routes.size(); ++i) {
            const FoundRoute& r = routes[i];
            char weight[64];
            std::snprintf(weight, sizeof weight, "%.2f s", r.weight);
            out << "route " << (i + 1) << ": " << weight << " (" << formatDuration(r.weight) << ")\n  nodes:";
            for (int id : r.nodes) out << " " << id;
            out << "\n  types:";
            for (int t : r.types) out << " " << t;
            out << "\n";
        }
        return kExitOk;
    }

private:
    // Routes to a POI go through the navigation engine, exactly as an app asks for them.
    int runToPoi(const Args& args, std::ostream& out, std::ostream& err) {
        const int toPoi = static_cast<int>(args.getInt("to-poi", 0));
        const long long kArg = args.getInt("k", -1);
        if (args.has("k") && kArg < 1) throw UsageError("--k must be at least 1");
        float x = 0, y = 0;
        int floor = 0;
        // Parsed before the venue is opened, so malformed text fails at once. The three values are
        // used only in the position branch further down.
        if (args.has("from-xy") && !parsePosition(args.get("from-xy"), x, y, floor))
            throw UsageError("--from-xy expects X,Y,FLOOR such as 610.5,802,28");
        const bool json = args.has("json");

        auto session = VenueSession::open(args, err);
        if (!session) return kExitFailure;
        DataManager* store = DataManager::getInstance();
        const int k = kArg > 0 ? static_cast<int>(kArg) : store->numSearchPaths;
        // Tested before the ids are looked up, so an unknown id given for both ends is reported as
        // the same POI and not as a missing one.
        if (args.has("from-poi") && args.getInt("from-poi", 0) == toPoi) {
            err << "velm route: the start and the destination are the same POI (" << toPoi << ")\n";
            return kExitFailure;
        }
        for (const char* option : {"from-poi", "to-poi"}) {
            if (!args.has(option)) continue;
            const int id = static_cast<int>(args.getInt(option, 0));
            if (!knownPoi(id)) {
                err << "velm route: the venue has no POI with id " << id << "\n";
                return kExitFailure;
            }
        }
        if (args.has("from-node")) {
            const int id = static_cast<int>(args.getInt("from-node", 0));
            if (!store->vertexMap || !store->vertexMap->getVertexByID(id)) {
                err << "velm route: node " << id << " is not in the venue's network\n";
                return kExitFailure;
            }
        }

        Engine::CoreEngine* engine = Engine::CoreEngine::getInstance();
        // Written in both cases, so the shared engine is also set back to false when --step-free
        // is absent. It has to precede the rebuild below, which is meant to work out step-free
        // weights.
        engine->setFindPathForDisabled(args.has("step-free"));
        // Edge weights are fixed when the network is built: rebuild it so the
        // walking network carries step-free times and distances too.
        if (args.has("step-free") && DataManager::getInstance()->vertexMap) {
            DataManager* data = DataManager::getInstance();
            // The store lock covers the rebuild only. It is released at the end of this block,
            // before the search starts.
            std::lock_guard<std::recursive_mutex> lock(data->getStoreMutex());
            data->vertexMap->updateByNodesAndPaths(data->nodes, data->paths);
        }
        std::vector<Engine::CoreEngine::PathResult> routes;
        // Stays empty unless --alternatives is given. When filled, routes receives the same
        // entries in the same order, so index i means one route in both lists, and the output code
        // uses i < alternatives.size() to tell the two modes apart.
        std::vector<Engine::RouteAlternative> alternatives;
        std::string from;
        if (args.has("alternatives")) {
            if (!args.has("from-poi")) throw UsageError("--alternatives plans from a POI (--from-poi)");
            if (args.has("k")) throw UsageError("give --k or --alternatives, not both");
            Engine::AlternativeOptions options;
            options.maxRoutes = static_cast<int>(args.getInt("alternatives", 3));
            if (options.maxRoutes < 1) throw UsageError("--alternatives must be at least 1");
            options.maxSharedFraction = args.getDouble("max-shared", 0.7);
            // The range is tested in negated form so that NaN is refused too: comparisons with NaN
            // are false, and the negation turns that into an error. The time factor below is
            // tested in the same way.
            if (!(options.maxSharedFraction >= 0.0 && options.maxSharedFraction <= 1.0))
                throw UsageError("--max-shared must lie between 0 and 1");
            options.maxTimeFactor = args.getDouble("max-time-factor", 1.3);
            // A factor below 1 would shut out the best route itself. With a best of 100 s, 1.3
            // admits routes up to 130 s, whereas 0.9 would stop at 90 s.
            if (!(options.maxTimeFactor >= 1.0)) throw UsageError("--max-time-factor must be at least 1");
            const int fromPoi = static_cast<int>(args.getInt("from-poi", 0));
            from = poiName(fromPoi, session->languageCode());
            alternatives = Engine::findRouteAlternatives(*engine, fromPoi, toPoi, options);
            for (const auto& a : alternatives) routes.push_back(a.route);
        } else if (args.has("from-poi")) {
            const int fromPoi = static_cast<int>(args.getInt("from-poi", 0));
            from = poiName(fromPoi, session->languageCode());
            routes = engine->searchPathFromPOIToPOI(fromPoi, toPoi, k);
        } else if (args.has("from-node")) {
            const int node = static_cast<int>(args.getInt("from-node", 0));
            from = "node " + std::to_string(node);
            routes = engine->searchPathByPOI(node, toPoi, k, true);
        } else {
            from = "position (" + args.get("from-xy") + ")";
            engine->onIndoorLocationUpdate(1, Engine::CoreEngine::SPLocation(x, y, 0.0f, floor));
            // A position far from every walkway is snapped onto the nearest one,
            // which may lie behind a wall or beyond a checkpoint: say how far.
            const double scale = store->mapScale > 0.0 ? store->mapScale : 1.0;
            // Dividing by the scale turns map units into metres. With a scale of 8, a distance of
            // 240 units is 30 m, which is over the limit of 20 and brings the warning.
            const double metres = engine->getDistanceToNetwork() / scale;
            if (metres > kFarFromWalkwayMetres) {
                // Only a warning: planning goes on. It goes to err, so JSON on out stays
                // parseable.
                err << "velm route: warning: the position is " << formatDistance(metres)
                    << " from the nearest walkway on floor " << floorName(floor) << "; the route starts there\n";
            }
            // -1 stands where the node branch passes its node id. The start is then the position
            // reported through onIndoorLocationUpdate(), so that call has to come first.
            routes = engine->searchPathByPOI(-1, toPoi, k, true);
        }
        const std::string to = poiName(toPoi, session->languageCode());
        // Comes before the JSON branch, so nothing reaches out in this case even with --json. The
        // code below relies on there being a routes[0].
        if (routes.empty()) {
            err << "velm route: no route from " << from << " to " << to << "\n";
            return kExitFailure;
        }
        const auto indicators = engine->getRouteStepIndictors();

        if (json) {
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
            w.StartArray();
            for (size_t i = 0; i < routes.size(); ++i) {
                w.StartObject();
                writeRouteJson(w, summarise(routes[i]));
                if (i < alternatives.size()) {
                    w.Key("shared_fraction");
                    // Written as a fraction, where the text output shows a percentage: 0.62 here
                    // is 62% there.
                    w.Double(alternatives[i].sharedFraction);
                    w.Key("differs");
                    w.StartArray();
                    for (const std::string& d : alternatives[i].differences) w.String(d.c_str());
                    w.EndArray();
                }
                if (i == 0) {
                    // The engine keeps indicators for its current route, the best one.
                    w.Key("indicators");
                    w.StartArray();
                    for (const auto& ind : indicators) {
                        w.StartObject();
                        w.Key("name");
                        w.String(ind.name.c_str());
                        w.Key("type");
                        // This is the raw path type. The text output passes it through stepKind()
                        // first, so kinds of walkway that look alike there can still be told apart
                        // here.
                        w.Int(ind.pathType);
                        w.Key("node");
                        w.Int(ind.nodeValue);
                        w.Key("floor");
                        w.String(floorName(ind.mapId).c_str());
                        w.Key("next_floor");
                        w.String(floorName(ind.nextMapId).c_str());
                        w.EndObject();
                    }
                    w.EndArray();
                }
                w.EndObject();
            }
            w.EndArray();
            out << buffer.GetString() << "\n";
            return kExitOk;
        }
        // One route and several routes have separate texts and keys, so each can be translated as
        // a whole. The text for one route contains its count and takes only two arguments.
        out << (routes.size() == 1 ? toolText("VELM_CLI_ROUTES_ONE", "from %s to %s: 1 route", {from, to})
                                   : toolText("VELM_CLI_ROUTES", "from %s to %s: %s routes",
                                              {from, to, std::to_string(routes.size())}))
            << (args.has("step-free") ? " " + toolText("VELM_CLI_STEP_FREE", "(step-free)") : std::string()) << "\n";
        for (size_t i = 0; i < routes.size(); ++i) {
            const RouteSummary r = summarise(routes[i]);
            char exact[48];
            std::snprintf(exact, sizeof exact, "%.1f s", r.seconds);
            out << "\n"
                << toolText("VELM_CLI_ROUTE_NUMBER", "route %s", {std::to_string(i + 1)}) << ": "
                << formatDuration(r.seconds) << ", " << formatDistance(r.metres) << " (" << exact << ")\n";
            for (const Step& step : r.steps) out << "  - " << stepText(step) << "\n";
            // Route 1 has no better route to be compared with, hence i > 0. A plain list of k
            // routes has no entry in alternatives and is compared node by node in the second
            // branch.
            if (i > 0 && i < alternatives.size()) {
                const auto& a = alternatives[i];
                std::string differs;
                // The separator goes before each entry except the first, so "a" and "b" become "a;
                // b".
                for (const std::string& d : a.differences) differs += (differs.empty() ? "" : "; ") + d;
                char share[16];
                std::snprintf(share, sizeof share, "%.0f%%", a.sharedFraction * 100.0);
                out << "  differs: " << differs << " (shares " << share << " with a better route)\n";
            } else if (i > 0) {
                // Alternatives often share most of the trip: say where this one leaves the best.
                const RouteSummary best = summarise(routes[0]);
                // The number of nodes shared with the best route at the front and at the back.
                // With best 1 2 3 4 5 and this route 1 2 7 4 5, head and tail both become 2, and
                // the text names node 2 (index head - 1) and node 4 (index size - tail).
                size_t head = 0, tail = 0;
                while (head < r.nodes.size() && head < best.nodes.size() && r.nodes[head] == best.nodes[head]) ++head;
                // Taking head off both sizes keeps a node counted at the front from being counted
                // again at the back. Since head is at most either size, the unsigned subtraction
                // cannot wrap.
                while (tail < r.nodes.size() - head && tail < best.nodes.size() - head &&
                       r.nodes[r.nodes.size() - 1 - tail] == best.nodes[best.nodes.size() - 1 - tail])
                    ++tail;
                // Without a shared node at both ends there is nothing to name: head - 1 would wrap
                // at 0, and size - tail would point past the last node when tail is 0.
                if (head > 0 && tail > 0 && head + tail <= r.nodes.size())
                    out << "  (leaves route 1 after node " << r.nodes[head - 1] << " and rejoins it at node "
                        << r.nodes[r.nodes.size() - tail] << ")\n";
            }
        }
        if (!indicators.empty()) {
            out << "\n" << toolText("VELM_CLI_INDICATORS", "route step indicators (route 1):") << "\n";
            for (size_t i = 0; i < indicators.size(); ++i) {
                const auto& ind = indicators[i];
                std::string what = pathTypeText(stepKind(ind.pathType));
                // The last indicator has no follower to borrow a floor from, so a -1 there stays
                // and the line names no target floor.
                int next = ind.nextMapId;
                // A people mover's or bus's step names no floor of its own: it
                // arrives where the next step stands.
                if (next == -1 && (ind.pathType == 10 || ind.pathType == 11) && i + 1 < indicators.size())
                    next = indicators[i + 1].mapId;
                // A target floor is added only if it is a positive id other than the present one.
                // Going from map 28 to map 31 names the floor of 31; staying on 28 adds nothing.
                if (next > 0 && next != ind.mapId) what = toFloorText(what, floorName(next));
                out << "  " << floorName(ind.mapId) << ": " << what << "\n";
            }
        }
        return kExitOk;
    }
};

VELM_REGISTER_COMMAND(RouteCommand);

} // namespace
