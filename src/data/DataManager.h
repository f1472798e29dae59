#pragma once
// The process-wide store of the venue model: every record list and index the
// loader fills, the parsed document, the routing graph, the refresh listeners,
// and the host key/value cache in which image and tile versions are remembered.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "data/Area.h"
#include "data/Brand.h"
#include "data/CustomStepMessage.h"
#include "data/DataRefreshListener.h"
#include "data/VenueLoadResult.h"
#include "data/DateGroup.h"
#include "data/Device.h"
#include "data/DynamicFloorData.h"
#include "data/JsonText.h"
#include "data/Map.h"
#include "data/MapDeviceType.h"
#include "data/Marker.h"
#include "data/Node.h"
#include "data/POI.h"
#include "data/Path.h"
#include "data/PathType.h"
#include "data/PoiCategory.h"
#include "data/Promotion.h"
#include "data/Schedule.h"
#include "data/StepMessage.h"
#include "data/UUID.h"

namespace Velm {

namespace Routing {
class VertexMap;
}
using Routing::VertexMap;

class DataManager {
public:
    // The single instance, created at library load and never destroyed.
    static DataManager* getInstance();

    // Loads a venue document. A quiet load leaves dataReady and the listeners alone.
    // Text that is not a JSON object leaves the store exactly as it was.
    void parseJson(const std::string& text, bool quiet = false);
    // The same for a text the caller gives up (a host's converted string): it is
    // freed once parsed, before the records are built.
    void parseJson(std::string&& text, bool quiet = false);
    // As parseJson, telling what happened: loaded, or the previous venue kept and why.
    Data::VenueLoadResult loadVenueText(const std::string& text, bool quiet = false);
    // The same, taking the text over: it is freed once parsed, so that a large
    // venue's text is not held beside its records.
    Data::VenueLoadResult loadVenueText(std::string&& text, bool quiet = false);
    // Reads the venue document from a file and loads it as loadVenueText does.
    Data::VenueLoadResult loadVenueFile(const std::string& path, bool quiet = false);

    // Building blocks of the loader, usable on any value of a parsed document.
    Data::LocalizedText parseLocalizedMap(const rapidjson::Value& value);
    std::vector<Data::Schedule> parseSchedule(const rapidjson::Value& value);
    std::vector<Data::Area> parseArea(const rapidjson::Value& value);
    // Builds the children of parent from value and files every level in poiCategoryIndex.
    std::vector<Data::PoiCategory> parsePOISubCategories(Data::PoiCategory* parent, const rapidjson::Value& value);

    // Listeners: a non-zero atEnd appends, 0 inserts at the front.
    void addRefreshListener(DataRefreshListener* listener, int atEnd);
    void removeRefreshListener(DataRefreshListener* listener);
    void removeAllRefreshListener();

    // The host's persistent key/value strings; "" when the host has no store.
    std::string getUserDefaultString(const std::string& key, const std::string& defaultValue);
    std::string setUserDefaultString(const std::string& key, const std::string& value);

    // Cache text: entries in ascending key order as key;value, each followed by ",".
    static std::pair<std::string, std::string> getMapPair(const std::string& text);
    static std::string convertMapIntoString(const std::map<std::string, std::string>& entries);
    static std::map<std::string, std::string> convertCachedStringIntoMap(const std::string& text);

    // Copy of the first path type with id, else PathType::NONE.
    Data::PathType getPathTypeById(int id) const;
    // Applies a live queue time to every path with this key; optionally rebuilds the graph.
    void updatePathTime(const std::string& queueKey, float time, bool rebuildGraph, bool apiDuration);

    // The first POI in list order with this id (a pointer into pois, valid until
    // the next load), or null. Route requests, schedules and the tools ask here.
    const Data::POI* findPoiById(int id) const;

    // Pointers into promotions, valid until the next load; null when none matches.
    Data::Promotion* findPromotionByPromotionID(int id);
    Data::Promotion* findPromotionByPOIID(int poiId);
    Data::Promotion* findPromotionByDeviceID(int major);

    VertexMap* getVertexMap() const { return vertexMap; }
    // Changes whenever the paths or their types may have changed (every load,
    // every live-time update), unique across stores; structures derived from
    // the paths are kept while it stays the same. Code that edits `paths` in
    // place calls notePathsChanged().
    uint64_t pathsVersion() const { return pathsVersion_; }
    void notePathsChanged();
    // The same for `areas`: changes on every load, unique across stores. Code
    // that edits `areas` in place calls noteAreasChanged().
    uint64_t areasVersion() const { return areasVersion_; }
    void noteAreasChanged();
    bool isDataReady() const { return dataReady; }

    // Serialises loads and live-time updates with readers on the engine thread.
    // Recursive, and the re-entry is real: an engine entry holds it for its whole
    // run and then asks record queries that take it themselves when called from
    // a door (the per-fix lookups, area and schedule reads, floor names, the
    // bearing calculator's floor check), and a load's own record queries do the
    // same. A plain mutex would need a locked and an unlocked form of each.
    std::recursive_mutex& getStoreMutex() { return storeMutex; }

    std::vector<Data::DynamicFloorData*> dynamicFloorData;
    rapidjson::Document document;
    VertexMap* vertexMap = nullptr;
    std::string tileUrlPrefix;
    // Written by the loading thread, polled by the engine thread.
    std::atomic<bool> dataReady{false};
    double mapScale = 0.0;
    double mapDirection = 0.0;
    int numSearchPaths = 3;
    double defaultZoom = 0.0;
    double minImageThreshold = 0.0;
    std::vector<Data::Map> maps;
    std::vector<Data::Node> nodes;
    std::vector<Data::Device> devices;
    std::vector<Data::UUID> uuids;
    std::vector<Data::MapDeviceType> mapDeviceTypes;
    std::vector<Data::Marker> markers;
    std::vector<Data::Promotion> promotions;
    std::vector<DataRefreshListener*> listeners;
    std::vector<Data::Path> paths;
    std::map<int, Data::PoiCategory> poiCategoryIndex;
    std::vector<Data::PoiCategory> poiCategories;
    std::vector<Data::PathType> pathTypes;
    std::map<int, Data::PathType> pathTypeIndex;
    std::vector<Data::POI> pois;
    std::map<int, Data::POI> poiIndex;
    std::vector<Data::CustomStepMessage> customStepMessages;
    std::map<int, Data::StepMessage> stepMessages;
    std::vector<Data::Area> areas;
    std::map<int, Data::Brand> brands;
    std::map<std::string, int> languages;
    std::vector<Data::DateGroup> dateGroups;

    // The process-wide instance is never destroyed; separate instances (tests, tools) free their graph.
    DataManager();
    ~DataManager();
    DataManager(const DataManager&) = delete;
    DataManager& operator=(const DataManager&) = delete;

private:
    // The document reader fills the records and reads the image cache text.
    friend class VenueDocumentReader;

    Data::VenueLoadResult loadParsedVenue(rapidjson::Document& parsed, const Data::JsonParseResult& parse, bool quiet);
    void loadRecords(const rapidjson::Value& root);
    void attachPathsToNodes();
    void buildGraph();
    void loadDynamicFloorData();
    std::string cachedValue(const std::string& key, const std::string& current);

    std::recursive_mutex storeMutex;
    uint64_t pathsVersion_ = 0;
    uint64_t areasVersion_ = 0;
    // The paths the loaded nodes read, in node order (see Data::NodePaths).
    std::unique_ptr<Data::PathShelf> pathShelf;
};

} // namespace Velm
