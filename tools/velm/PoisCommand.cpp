// velm pois: the venue's points of interest with localised names and today's opening hours.
#include <set>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Command.h"
#include "VenueSession.h"
#include "data/DataManager.h"
#include "data/LocalizationManager.h"
#include "data/ScheduleParser.h"

namespace {

using namespace Velm;
using namespace Velm::Tools;

// True when the POI is filed under category or any of its sub-categories.
bool inCategory(const Data::POI& poi, int category) {
    // Climbs from each category the POI is filed under towards the root, looking for the one asked
    // for. With 12 under 4 and category 4 wanted, 12 does not match, its parent 4 does, and the
    // answer is true.
    const auto& index = DataManager::getInstance()->poiCategoryIndex;
    for (int id : poi.getPoiCategoryIds()) {
        // A fresh set for each starting category. If 7 and 9 name each other as parent, the walk
        // visits 7, then 9, and ends when 7 cannot be inserted again.
        std::set<int> seen; // a malformed tree must not loop forever
        for (int current = id; current != 0 && seen.insert(current).second;) {
            if (current == category) return true;
            auto it = index.find(current);
            // A category that is not in the index, or has no parent, ends this climb only; the
            // POI's next category is still tried.
            if (it == index.end() || !it->second.getParentCategory()) break;
            current = it->second.getParentCategory()->getId();
        }
    }
    return false;
}

// Goes through the store's POIs once, in store order, drops those that fail the category or
// open-now filter, and writes each remaining one straight away as a tab-separated line or into a
// JSON array that is printed at the end.
class PoisCommand : public Command {
public:
    std::string name() const override { return "pois"; }
    std::string summary() const override { return "List points of interest with localised names and today's hours."; }
    std::string usage() const override { return "[options] FILE"; }
    std::vector<OptionSpec> options() const override {
        return {venueOption(),    {"category", true, "only POIs filed under this category or its sub-categories", "ID"},
                languageOption(), {"open-now", false, "only POIs open now (or at --at)", ""},
                atTimeOption(),   translationsOption(),
                jsonOption()};
    }

    int run(const Args& args, std::ostream& out, std::ostream& err) override {
        // 0 stands for no filter, so giving --category 0 lists the same as leaving the option out.
        long long category = args.getInt("category", 0);
        auto session = VenueSession::open(args, err);
        if (!session) return kExitFailure;
        auto* store = DataManager::getInstance();
        auto* l10n = LocalizationManager::getInstance();
        const std::string lang = session->languageCode();
        // An unknown category is an error here, so that a mistyped id is not mistaken for a
        // category without POIs.
        if (category != 0 && !store->poiCategoryIndex.count(static_cast<int>(category))) {
            err << "velm pois: the venue has no category " << category << "\n";
            return kExitFailure;
        }

        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> json(buffer);
        json.StartArray();
        size_t listed = 0;
        for (const auto& poi : store->pois) {
            if (category != 0 && !inCategory(poi, static_cast<int>(category))) continue;
            // Both variables are filled in by parseSchedule. Since open starts as true, a POI
            // counts as open unless the parser says otherwise.
            bool open = true;
            std::string hours;
            ScheduleParser::parseSchedule(poi.getSchedules(), open, hours);
            if (args.has("open-now") && !open) continue;
            std::string name = l10n->getServerLocalizedString(poi.getName(), lang);
            std::string categoryName;
            // A primary category of 0 or one missing from the index leaves the name empty, and the
            // POI is still listed.
            if (int c = poi.getPrimaryPoiCategoryId()) {
                auto it = store->poiCategoryIndex.find(c);
                if (it != store->poiCategoryIndex.end())
                    categoryName = l10n->getServerLocalizedString(it->second.getNames(), lang);
            }
            ++listed;
            if (args.has("json")) {
                json.StartObject();
                json.Key("id");
                json.Int(poi.getId());
                json.Key("name");
                json.String(name.c_str());
                json.Key("floor");
                json.String(floorName(poi.getMapId()).c_str());
                json.Key("category");
                json.String(categoryName.c_str());
                json.Key("open");
                json.Bool(open);
                json.Key("hours");
                json.String(hours.c_str());
                json.EndObject();
            } else {
                // The columns are id, name, floor, category, hours and state. Empty hours are
                // shown as a dash; an empty category keeps its tab, so the later columns stay in
                // place.
                out << poi.getId() << "\t" << name << "\t" << floorName(poi.getMapId()) << "\t" << categoryName << "\t"
                    << (hours.empty() ? std::string("-") : hours) << "\t"
                    << (open ? toolText("VELM_CLI_OPEN", "open") : toolText("VELM_CLI_CLOSED", "closed")) << "\n";
            }
        }
        // The array is opened and closed whether or not any POI passed, so JSON output is [] for
        // an empty result.
        json.EndArray();
        if (args.has("json"))
            out << buffer.GetString() << "\n";
        else
            err << (listed == 1 ? toolText("VELM_CLI_POI_COUNT_ONE", "1 point of interest")
                                : toolText("VELM_CLI_POI_COUNT", "%s points of interest", {std::to_string(listed)}))
                << "\n";
        // Finding nothing that matches still counts as success.
        return kExitOk;
    }
};

VELM_REGISTER_COMMAND(PoisCommand);

} // namespace
