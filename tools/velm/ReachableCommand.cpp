// velm reachable: the places that can be reached from a POI within a travel time.
#include <algorithm>
#include <map>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Command.h"
#include "VenueSession.h"
#include "data/DataManager.h"
#include "data/LocalizationManager.h"
#include "routing/Vertex.h"
#include "routing/VertexMap.h"

namespace {

using namespace Velm;
using namespace Velm::Tools;

// Finds the start POI's node on the walking network, asks the network for the vertices within the
// time limit, reduces them to the best time per POI and prints the POIs nearest first. Text lines
// or the JSON array go to out, and the closing count goes to err.
class ReachableCommand : public Command {
public:
    std::string name() const override { return "reachable"; }
    std::string summary() const override { return "List the POIs reachable from a POI within a travel time."; }
    std::string usage() const override { return "--venue FILE --from-poi ID --within SECONDS [options]"; }
    std::vector<OptionSpec> options() const override {
        return {venueOption(),
                {"from-poi", true, "start point of interest", "ID"},
                {"within", true, "largest travel time in seconds", "SECONDS"},
                languageOption(),
                atTimeOption(),
                translationsOption(),
                jsonOption()};
    }

    int run(const Args& args, std::ostream& out, std::ostream& err) override {
        if (!args.has("from-poi")) throw UsageError("--from-poi is required");
        if (!args.has("within")) throw UsageError("--within is required");
        int fromPoi = static_cast<int>(args.getInt("from-poi", 0));
        double within = args.getDouble("within", 0);
        // The negated test refuses NaN as well as zero and negative values.
        if (!(within > 0)) throw UsageError("--within expects a positive number of seconds");
        auto session = VenueSession::open(args, err);
        if (!session) return kExitFailure;

        auto* store = DataManager::getInstance();
        auto poiIt = store->poiIndex.find(fromPoi);
        if (poiIt == store->poiIndex.end()) {
            err << "velm: the venue has no point of interest " << fromPoi << "\n";
            return kExitFailure;
        }
        // A reference into the store's index that is read again for the closing line, so the index
        // must not change before then.
        const auto& start = poiIt->second;
        VertexMap* graph = store->getVertexMap();
        Routing::Vertex* origin = nullptr;
        // Takes the first of the POI's nodes that the network knows; its other nodes are not used
        // as starts. Without a network, or without a known node, origin stays null and the check
        // below reports it. Past that check the network is therefore present too.
        for (int node : start.getNodeIds())
            if (graph && (origin = graph->getVertexByID(node))) break;
        if (!origin) {
            err << "velm: point of interest " << fromPoi << " has no node on the walking network\n";
            return kExitFailure;
        }

        // Nearest time per POI over all of its nodes.
        std::map<int, float> bestTime;
        for (const auto& [vertex, seconds] : graph->filterVertexByDuration(origin, static_cast<float>(within))) {
            for (int poiId : vertex->getPoiIds()) {
                // The start would otherwise be listed as a place reachable from itself.
                if (poiId == fromPoi) continue;
                // emplace leaves an existing entry alone, so a second node of the same POI has to
                // be compared by hand: times of 80, 65 and 90 seconds leave 65.
                auto [it, inserted] = bestTime.emplace(poiId, seconds);
                if (!inserted) it->second = std::min(it->second, seconds);
            }
        }
        // The map hands over its entries by rising id, and the stable sort keeps that order for
        // equal times. POI 4 at 60 s, 9 at 45 s and 11 at 60 s come out as 9, 4, 11.
        std::vector<std::pair<int, float>> places(bestTime.begin(), bestTime.end());
        std::stable_sort(places.begin(), places.end(), [](auto& a, auto& b) { return a.second < b.second; });

        auto* l10n = LocalizationManager::getInstance();
        const std::string lang = session->languageCode();
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> json(buffer);
        json.StartArray();
        for (const auto& [poiId, seconds] : places) {
            // A POI named by a vertex but absent from the index is kept, with an empty name.
            auto it = store->poiIndex.find(poiId);
            std::string name =
                it == store->poiIndex.end() ? "" : l10n->getServerLocalizedString(it->second.getName(), lang);
            if (args.has("json")) {
                json.StartObject();
                json.Key("id");
                json.Int(poiId);
                json.Key("name");
                json.String(name.c_str());
                json.Key("seconds");
                // JSON carries the plain number of seconds; the text line formats it as a
                // duration.
                json.Double(seconds);
                json.EndObject();
            } else {
                out << poiId << "\t" << name << "\t" << formatDuration(seconds) << "\n";
            }
        }
        json.EndArray();
        if (args.has("json"))
            out << buffer.GetString() << "\n";
        else
            err << places.size() << " places within " << formatDuration(within) << " of "
                << l10n->getServerLocalizedString(start.getName(), lang) << "\n";
        // An empty list is a valid answer and still succeeds.
        return kExitOk;
    }
};

VELM_REGISTER_COMMAND(ReachableCommand);

} // namespace
