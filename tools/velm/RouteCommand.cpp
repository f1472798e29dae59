// velm route: the k shortest routes between two network nodes, straight from
// the search (no engine), so routes can be checked from outside the library.
#include <cstdio>
#include <string>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Command.h"
#include "VenueSession.h"
#include "data/DataManager.h"
#include "data/ScheduleParser.h"
#include "routing/StepFreeSeam.h"
#include "routing/VertexMap.h"
#include "routing/ksp/Graph.h"
#include "routing/ksp/YenTopKShortestPathsAlg.h"

namespace {

using namespace Velm;
using namespace Velm::Tools;

struct FoundRoute {
    double weight = 0.0;
    std::vector<int> nodes;
    std::vector<int> types; // one per leg
};

// The type of the leg u -> v as route results report it: the edge of the
// walking network inserted last between the two nodes.
int legType(int from, int to) {
    VertexMap* map = DataManager::getInstance()->vertexMap;
    if (!map)
        return -1;
    Routing::Vertex* u = map->getVertexByID(from);
    Routing::Vertex* v = map->getVertexByID(to);
    if (!u || !v)
        return -1;
    const Routing::Edge* e = u->getOutgoingEdges().firstTo(v);
    return e ? static_cast<int>(e->getPathType()) : -1;
}

bool closedNow(const Data::Path& path) {
    if (path.getSchedules().empty())
        return false;
    bool open = true;
    std::string text;
    ScheduleParser::parseSchedule(path.getSchedules(), open, text);
    return !open;
}

// Restores the step-free flag reader when the command ends.
struct StepFreeScope {
    explicit StepFreeScope(bool on) {
        if (on)
            Routing::setStepFreeFlagReader([] { return true; });
        active = on;
    }
    ~StepFreeScope() {
        if (active)
            Routing::setStepFreeFlagReader({});
    }
    bool active;
};

class RouteCommand : public Command {
public:
    std::string name() const override { return "route"; }
    std::string summary() const override { return "List the k shortest routes between two network nodes."; }
    std::string usage() const override { return "--venue FILE --from-node ID --to-node ID [--k N] [--step-free] [--at TIME] [--json]"; }
    std::vector<OptionSpec> options() const override {
        return {venueOption(),
                {"from-node", true, "start node id", "ID"},
                {"to-node", true, "destination node id", "ID"},
                {"k", true, "how many routes (default: the venue's map_num_search_paths)", "N"},
                {"step-free", false, "route without passages closed to step-free use, on step-free times", ""},
                atTimeOption(),
                jsonOption()};
    }

    int run(const Args& args, std::ostream& out, std::ostream& err) override {
        if (!args.has("from-node") || !args.has("to-node"))
            throw UsageError("--from-node and --to-node are required");
        const int from = static_cast<int>(args.getInt("from-node", 0));
        const int to = static_cast<int>(args.getInt("to-node", 0));
        const long long kArg = args.getInt("k", -1);
        if (args.has("k") && kArg < 1)
            throw UsageError("--k must be at least 1");
        const bool json = args.has("json");

        auto session = VenueSession::open(args, err);
        if (!session)
            return kExitFailure;
        applyAtTime(args);
        DataManager* store = DataManager::getInstance();
        const int k = kArg > 0 ? static_cast<int>(kArg) : store->numSearchPaths;
        for (int id : {from, to}) {
            if (!store->vertexMap || !store->vertexMap->getVertexByID(id)) {
                err << "velm route: node " << id << " is not in the venue's network\n";
                return kExitFailure;
            }
        }

        StepFreeScope stepFree(args.has("step-free"));
        // Paths closed at the chosen time take no part, as in a route request.
        std::vector<Data::Path> open;
        bool anyClosed = false;
        for (const Data::Path& p : store->paths)
            if (closedNow(p)) {
                anyClosed = true;
                break;
            }
        if (anyClosed) {
            open.reserve(store->paths.size());
            for (const Data::Path& p : store->paths)
                if (!closedNow(p))
                    open.push_back(p);
        }
        Graph graph(anyClosed ? open : store->paths);
        YenTopKShortestPathsAlg yen(graph, graph.get_vertex(from), graph.get_vertex(to));
        std::vector<FoundRoute> routes;
        while (static_cast<int>(routes.size()) < k && yen.has_next()) {
            BasePath* p = yen.next();
            FoundRoute r;
            r.weight = p->Weight();
            for (BaseVertex* v : p->vertices())
                r.nodes.push_back(v->getID());
            for (size_t i = 0; i + 1 < r.nodes.size(); ++i)
                r.types.push_back(legType(r.nodes[i], r.nodes[i + 1]));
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
                w.Key("nodes");
                w.StartArray();
                for (int id : r.nodes)
                    w.Int(id);
                w.EndArray();
                w.Key("types");
                w.StartArray();
                for (int t : r.types)
                    w.Int(t);
                w.EndArray();
                w.EndObject();
            }
            w.EndArray();
            out << buffer.GetString() << "\n";
            return kExitOk;
        }
        if (routes.empty()) {
            out << "no route from node " << from << " to node " << to << "\n";
            return kExitOk;
        }
        for (size_t i = 0; i < routes.size(); ++i) {
            const FoundRoute& r = routes[i];
            char weight[64];
            std::snprintf(weight, sizeof weight, "%.2f s", r.weight);
            out << "route " << (i + 1) << ": " << weight << " (" << formatDuration(r.weight) << ")\n  nodes:";
            for (int id : r.nodes)
                out << " " << id;
            out << "\n  types:";
            for (int t : r.types)
                out << " " << t;
            out << "\n";
        }
        return kExitOk;
    }
};

VELM_REGISTER_COMMAND(RouteCommand);

} // namespace
