// The bundled sample venue through the real loader and route search.

#include "support/StepFreeRouting.h"
#include "data/BuiltInFloorTable.h"
#include "data/DataManager.h"
#include "data/LocalizationManager.h"
#include "host/HostServices.h"
#include "host/desktop/DesktopHost.h"
#include "routing/StepFreeSeam.h"
#include "routing/ksp/DijkstraShortestPathAlg.h"
#include "routing/ksp/Graph.h"
#include "routing/ksp/YenTopKShortestPathsAlg.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

// Returns the raw bytes, or an empty string if the file cannot be opened.
std::string readSample() {
    std::ifstream in(std::string(VELM_SOURCE_DIR) + "/data/sample/venue.json", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class SampleVenue : public ::testing::Test {
protected:
    // Runs once for the whole suite, so all tests read the same parsed store and must not change
    // it. The host is installed before the venue is parsed, and the one it replaces is kept for
    // TearDownTestSuite.
    static void SetUpTestSuite() {
        auto host = std::make_shared<Velm::Host::DesktopHost>();
        translationsLoaded_ =
            host->loadTranslationsFile(std::string(VELM_SOURCE_DIR) + "/data/sample/translations.json");
        previousHost_ = new std::shared_ptr<Velm::Host::HostServices>(Velm::Host::setHostServices(host));
        // Kept after loading because LoaderKeepsEveryRecord parses the same text again to compare
        // counts.
        text_ = new std::string(readSample());
        Velm::DataManager::getInstance()->parseJson(*text_, false);
    }
    static void TearDownTestSuite() {
        Velm::Host::setHostServices(*previousHost_);
        delete previousHost_;
        delete text_;
        text_ = nullptr;
    }
    // route() leaves its step-free readers installed, so they are cleared after each test;
    // otherwise the next Graph built would depend on the test before it.
    void TearDown() override { Velm::Testing::resetStepFreeRouting(); }

    static Velm::DataManager& store() { return *Velm::DataManager::getInstance(); }

    // Looks up by the name under language 1, which is English in this venue. A mapId of 0 matches
    // any floor, and the first match in store order wins.
    static const Velm::Data::POI& poi(const std::string& english, int mapId = 0) {
        for (const auto& p : store().pois) {
            auto n = p.getName().find(1);
            if (n != p.getName().end() && n->second == english && (mapId == 0 || p.getMapId() == mapId)) return p;
        }
        // Marks the test as failed but does not stop it, so a valid reference is still needed; the
        // static empty POI supplies one.
        ADD_FAILURE() << "no POI named " << english;
        static Velm::Data::POI none;
        return none;
    }

    // The first POI of a category on a floor.
    static const Velm::Data::POI& poiOf(int category, int mapId) {
        for (const auto& p : store().pois)
            if (p.getPrimaryPoiCategoryId() == category && p.getMapId() == mapId) return p;
        ADD_FAILURE() << "no POI of category " << category << " on map " << mapId;
        static Velm::Data::POI none;
        return none;
    }

    // legTypes[i] belongs to the leg from nodes[i] to nodes[i + 1], so it is one shorter than
    // nodes. No route leaves both empty and weight at -1.
    struct Route {
        std::vector<int> nodes;
        std::vector<int> legTypes;
        double weight = -1;
    };

    // The best route between two POIs, with the path type of every leg (the path listed last wins).
    static Route route(const Velm::Data::POI& from, const Velm::Data::POI& to, bool stepFree) {
        if (from.getNodeIds().empty() || to.getNodeIds().empty()) return {};
        // Only the first node of each POI is used, even where a POI has several.
        return route(from.getNodeIds()[0], to.getNodeIds()[0], stepFree);
    }
    static Route route(int fromNode, int toNode, bool stepFree) {
        // Has to come before the Graph is built: the graph takes the mode in at construction, and
        // a later change of the flag does not alter it.
        Velm::Testing::setStepFreeRouting(stepFree);
        Graph g(store().paths);
        Route r;
        BaseVertex* s = g.get_vertex(fromNode);
        BaseVertex* t = g.get_vertex(toNode);
        YenTopKShortestPathsAlg yen(g, s, t);
        if (!yen.has_next()) return r;
        BasePath* p = yen.next();
        // Keyed by start and end in that order, so the two directions of a connection can differ
        // in type.
        std::map<std::pair<int, int>, int> types;
        for (const auto& path : store().paths)
            types[{path.getStartNodeId(), path.getEndNodeId()}] = path.getPathTypeId();
        for (int i = 0; i < p->length(); ++i) r.nodes.push_back(p->GetVertex(i)->getID());
        // Writing the bound as i + 1 < size avoids wrapping below zero on an empty route. Nodes 4,
        // 7, 9 give the two legs (4, 7) and (7, 9).
        for (std::size_t i = 0; i + 1 < r.nodes.size(); ++i) r.legTypes.push_back(types[{r.nodes[i], r.nodes[i + 1]}]);
        r.weight = p->Weight();
        return r;
    }

    // Reduces a route to the distinct leg types other than 1, 8 and 12, so legs 1, 6, 6, 8, 9 give
    // {6, 9}. Order and repeats are lost, which is why the lift check further down reads legTypes
    // itself.
    static std::set<int> transits(const Route& r) {
        std::set<int> s;
        for (int t : r.legTypes)
            if (t != 1 && t != 8 && t != 12) s.insert(t);
        return s;
    }

    static std::string* text_;
    static std::shared_ptr<Velm::Host::HostServices>* previousHost_;
    static bool translationsLoaded_;
};
std::string* SampleVenue::text_ = nullptr;
std::shared_ptr<Velm::Host::HostServices>* SampleVenue::previousHost_ = nullptr;
bool SampleVenue::translationsLoaded_ = false;

TEST_F(SampleVenue, DesktopHostServesTheTranslations) {
    ASSERT_TRUE(translationsLoaded_);
    auto* l10n = Velm::LocalizationManager::getInstance();
    EXPECT_EQ(l10n->getLocalizedString("KESTRAMAP_NAV_ARRIVED_DEST", "en"), "You have arrived at your destination");
    // The placeholder comes back unfilled; putting in the floor name is left to the caller.
    EXPECT_EQ(l10n->getLocalizedString("KESTRAMAP_NAV_STEP_LIFT_UP_TO", "zh-hk"), "乘升降機上%s");
    EXPECT_EQ(l10n->getLocalizedString("KESTRA_AR_GATE", "jp"), "ゲート");
    EXPECT_EQ(l10n->getLocalizedString("KESTRAMAP_LOADING", "ko"), "불러오는 중...");
    // Venue texts resolve through the venue's own language table.
    const auto& gate = poiOf(2, 29);
    // Language 3 is zh-cn in the venue's table, so both sides must name the same text.
    EXPECT_EQ(l10n->getServerLocalizedString(gate.getName(), "zh-cn"), gate.getName().at(3));
}

TEST_F(SampleVenue, LoaderKeepsEveryRecord) {
    // A second, independent parse of the same text gives the expected counts, so the checks hold
    // when the sample data grows.
    rapidjson::Document doc;
    doc.Parse(text_->c_str());
    ASSERT_FALSE(doc.HasParseError());
    EXPECT_EQ(store().maps.size(), doc["maps"].Size());
    EXPECT_EQ(store().nodes.size(), doc["nodes"].Size());
    EXPECT_EQ(store().paths.size(), doc["paths"].Size());
    EXPECT_EQ(store().pois.size(), doc["pois"].Size());
    EXPECT_EQ(store().poiIndex.size(), store().pois.size()); // no repeated POI ids
    EXPECT_EQ(store().pathTypeIndex.size(), 15u);
    EXPECT_EQ(store().languages,
              (std::map<std::string, int>{{"en", 1}, {"zh-hk", 2}, {"zh-cn", 3}, {"jp", 4}, {"ko", 5}}));
    EXPECT_DOUBLE_EQ(store().mapScale, 2.0);
    EXPECT_TRUE(store().isDataReady());
    ASSERT_NE(store().getVertexMap(), nullptr);
    // Every path hangs on its start node.
    std::size_t attached = 0;
    // Sums the paths over all nodes. A path whose start node is missing would make the sum too
    // small, and one attached twice would make it too large.
    for (const auto& n : store().nodes) attached += n.getPaths().size();
    EXPECT_EQ(attached, store().paths.size());
    // Each POI name is there in all five languages.
    for (const auto& p : store().pois) EXPECT_EQ(p.getName().size(), 5u) << p.getId();
}

TEST_F(SampleVenue, BuiltInFloorTableMatchesTheFloors) {
    ASSERT_EQ(store().dynamicFloorData.size(), 10u);
    std::map<int, std::string> floorNames;
    // Maps floor ids to the names in the venue file, which the built-in table has to repeat
    // exactly.
    for (const auto& m : store().maps) floorNames[m.getId()] = m.getName();
    const auto* first = store().dynamicFloorData[0];
    std::vector<std::pair<std::string, int>> t1;
    for (const auto* f : first->getFloorVector()) t1.push_back({f->getName(), f->getId()});
    // Compares order as well as content: the floors must be listed from the top down.
    EXPECT_EQ(t1, (std::vector<std::pair<std::string, int>>{
                      {"L8", 27}, {"L7", 28}, {"L6", 29}, {"L5", 30}, {"L4", 34}, {"L3", 35}, {"L1", 36}}));
    std::size_t floors = 0;
    for (const auto* area : store().dynamicFloorData) {
        EXPECT_EQ(area->getAreaName().size(), 5u);
        int defaults = 0;
        for (const auto* f : area->getFloorVector()) {
            ++floors;
            // Counts the default floors, as each area must have exactly one; none and two are both
            // failures.
            defaults += f->isDefault() ? 1 : 0;
            ASSERT_TRUE(floorNames.count(f->getId())) << f->getId();
            EXPECT_EQ(floorNames[f->getId()], f->getName());
        }
        EXPECT_EQ(defaults, 1) << area->getId();
        EXPECT_GE(area->getCoordinates().size(), 4u);
        EXPECT_LE(area->getCoordinates().size(), 31u);
    }
    // With each id known to the venue, equal totals mean that a floor left out could only be
    // hidden by another one listed twice.
    EXPECT_EQ(floors, store().maps.size());
}

TEST_F(SampleVenue, EveryPoiIsReachableFromTheRailStation) {
    Graph g(store().paths);
    const auto& start = poi("Rail Station");
    ASSERT_FALSE(start.getNodeIds().empty());
    DijkstraShortestPathAlg dijkstra(&g);
    BaseVertex* s = g.get_vertex(start.getNodeIds()[0]);
    // No target is given, so one search from the station covers the whole graph and each POI then
    // costs only a lookup.
    dijkstra.determine_shortest_paths(s, nullptr, true);
    for (const auto& p : store().pois) {
        ASSERT_FALSE(p.getNodeIds().empty()) << p.getId();
        bool reached = false;
        for (int n : p.getNodeIds()) {
            BaseVertex* v = g.find_vertex(n);
            // One reachable node is enough for a POI with several. A node that is on no path has
            // no vertex, hence the null test.
            reached = reached || (v && dijkstra.has_distance(v));
        }
        EXPECT_TRUE(reached) << "POI " << p.getId() << " " << p.getName().at(1);
    }
}

TEST_F(SampleVenue, RoutesCrossEveryTransitKind) {
    // Only the name is kept, and poi() later searches for it on all floors, so it must not be
    // shared with a POI listed earlier.
    const std::string remoteGate = poiOf(2, 57).getName().at(1); // a gate at the remote stands
    struct Case {
        std::string from;
        std::string to;
        bool stepFree;
        std::set<int> mustCross;
        std::set<int> mustAvoid;
    } cases[] = {
        // Landside to a gate: security, then departure immigration, then up to the gate level.
        {"Rail Station", "Gate 1", false, {13, 9}, {15, 14}},
        // A remote stand to the arrivals hall: bus, people mover, arrival immigration, customs.
        {remoteGate, "Meeters and Greeters Hall", false, {11, 10, 15, 14}, {13, 9}},
        {remoteGate, "Meeters and Greeters Hall", true, {11, 10, 15, 14}, {2, 3, 4, 5}},
        // Check-in hall down to the station: the stairs beside the exit; step-free, a lift through several floors.
        {"Check-in Row A", "Rail Station", false, {5}, {6, 7}},
        {"Rail Station", "Check-in Row A", true, {6}, {2, 3, 4, 5}},
        {"Check-in Row A", "Rail Station", true, {7}, {2, 3, 4, 5}},
    };
    // Collects the transit types met by any route in this test, for the comparison at the end.
    std::set<int> crossed;
    for (const auto& c : cases) {
        Route r = route(poi(c.from), poi(c.to), c.stepFree);
        // Stops the whole test, since an empty route would pass the mustAvoid checks without
        // showing anything.
        ASSERT_FALSE(r.nodes.empty()) << c.from << " -> " << c.to;
        auto t = transits(r);
        crossed.insert(t.begin(), t.end());
        std::string legs;
        for (int type : r.legTypes)
            if (type != 1 && type != 8 && type != 12) legs += std::to_string(type) + " ";
        SCOPED_TRACE(c.from + " -> " + c.to + " transits: " + legs);
        for (int m : c.mustCross)
            EXPECT_TRUE(t.count(m)) << c.from << " -> " << c.to << (c.stepFree ? " step-free" : "") << " misses type "
                                    << m;
        for (int m : c.mustAvoid)
            EXPECT_FALSE(t.count(m)) << c.from << " -> " << c.to << (c.stepFree ? " step-free" : "") << " uses type "
                                     << m;
    }
    // The step-free lift ride passes several floors as consecutive legs of one shaft.
    Route lift = route(poi("Rail Station"), poi("Check-in Row A"), true);
    int run = 0, longest = 0;
    for (int t : lift.legTypes) {
        // Counts type 6 legs in a row and starts again at any other type: legs 1, 6, 6, 1 give 1
        // and 2, so longest is 2, the least that passes.
        run = t == 6 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_GE(longest, 2);

    // Escalators and stairs up: between neighbouring floors beside each connector.
    for (int type : {2, 3, 4}) {
        bool found = false;
        for (const auto& p : store().paths) {
            if (p.getPathTypeId() != type) continue;
            const auto& nodes = store().nodes;
            auto byId = [&](int id) {
                return std::find_if(nodes.begin(), nodes.end(),
                                    [&](const Velm::Data::Node& n) { return n.getId() == id; });
            };
            // From the corridor node beside the connector's foot to its far end.
            auto a = byId(p.getStartNodeId());
            ASSERT_TRUE(a != nodes.end() && !a->getPaths().empty());
            // Starts one node away from the connector, so the search has a real choice and is not
            // simply handed the connector's own two ends.
            Route r = route(a->getPaths().front().getEndNodeId(), p.getEndNodeId(), false);
            if (transits(r).count(type)) {
                found = true;
                crossed.insert(type);
                break;
            }
        }
        EXPECT_TRUE(found) << "no best route uses path type " << type;
    }
    // These twelve and the three types transits() leaves out make up the 15 path types the loader
    // test expects. The match is exact, so a new type in a route has to be added here.
    EXPECT_EQ(crossed, (std::set<int>{2, 3, 4, 5, 6, 7, 9, 10, 11, 13, 14, 15}));
}

TEST_F(SampleVenue, StepFreeModeLeavesOutEscalatorsAndStairs) {
    for (const auto& t : store().pathTypes)
        EXPECT_EQ(t.isNotForDisability(), t.getId() >= 2 && t.getId() <= 5) << t.getId();
    Velm::Testing::setStepFreeRouting(true);
    // Each graph keeps the mode it was built under, so both can be compared side by side after the
    // flag has changed again.
    Graph stepFree(store().paths);
    Velm::Testing::setStepFreeRouting(false);
    Graph all(store().paths);
    std::size_t stairsAndEscalators = 0;
    for (const auto& p : store().paths)
        stairsAndEscalators += (p.getPathTypeId() >= 2 && p.getPathTypeId() <= 5) ? 1 : 0;
    // Without this the loop below could pass on a venue that has no stairs or escalators at all.
    EXPECT_GT(stairsAndEscalators, 0u);
    for (const auto& p : store().paths) {
        if (p.getPathTypeId() < 2 || p.getPathTypeId() > 5) continue;
        BaseVertex* a = stepFree.find_vertex(p.getStartNodeId());
        BaseVertex* b = stepFree.find_vertex(p.getEndNodeId());
        // A node reached only by stairs may have no vertex in the step-free graph, which is fine.
        // If both ends exist, no edge may join them, so a sample path of another type must not
        // link the same two nodes in that direction.
        if (a && b) {
            EXPECT_EQ(stepFree.get_edge_weight(a, b), Graph::DISCONNECT) << p.getId();
        }
        EXPECT_LT(all.get_edge_weight(all.find_vertex(p.getStartNodeId()), all.find_vertex(p.getEndNodeId())),
                  Graph::DISCONNECT);
    }
}

TEST_F(SampleVenue, QueueKeysNameTheImmigrationAreas) {
    std::set<std::string> keys;
    for (const auto& p : store().paths)
        if (!p.getQueueTimeKey().empty()) {
            keys.insert(p.getQueueTimeKey());
            // Only types 9 and 15 may carry a queue key; a key on any other path is an error in
            // the sample data.
            EXPECT_TRUE(p.getPathTypeId() == 9 || p.getPathTypeId() == 15) << p.getId();
        }
    EXPECT_EQ(keys, (std::set<std::string>{"T1ARR@North", "T1ARR@South", "T1DEP@North", "T1DEP@South"}));
    // Each key is also the external id of an area the queue times can be matched against.
    std::set<std::string> external;
    // A std::function rather than auto, because the lambda calls itself by name to go down into
    // areas nested to any depth.
    std::function<void(const std::vector<Velm::Data::Area>&)> walk = [&](const std::vector<Velm::Data::Area>& areas) {
        for (const auto& a : areas) {
            external.insert(a.getExternalId());
            walk(a.getSubAreas());
        }
    };
    walk(store().areas);
    // Checked in one direction only: areas may have external ids that no path uses as a key.
    for (const auto& k : keys) EXPECT_TRUE(external.count(k)) << k;
}

} // namespace
