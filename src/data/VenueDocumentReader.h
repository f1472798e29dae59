#pragma once
// Reads a parsed venue document into the store's records: the top-level
// figures, maps, nodes, paths, POIs, categories, areas, markers, promotions
// and the rest. Lenient: a bad member is logged and takes its default. The
// store (DataManager) decides when a document is read and builds its graph.
#include <vector>

#include <rapidjson/document.h>

#include "data/Area.h"
#include "data/LocalizedText.h"
#include "data/PoiCategory.h"
#include "data/Schedule.h"

namespace Velm {

class DataManager;

class VenueDocumentReader {
public:
    explicit VenueDocumentReader(DataManager& store) : store(store) {}

    // Every record list of the document's root object.
    void loadRecords(const rapidjson::Value& root);

    Data::LocalizedText parseLocalizedMap(const rapidjson::Value& value);
    std::vector<Data::Schedule> parseSchedule(const rapidjson::Value& value);
    std::vector<Data::Area> parseArea(const rapidjson::Value& value);
    // Builds the children of parent from value and files every level in the store's poiCategoryIndex.
    std::vector<Data::PoiCategory> parsePOISubCategories(Data::PoiCategory* parent, const rapidjson::Value& value);

private:
    void readFigures(const rapidjson::Value& root);
    void parseMaps(const rapidjson::Value& root);
    void parseNodes(const rapidjson::Value& root);
    void parseDevices(const rapidjson::Value& root);
    void parsePromotions(const rapidjson::Value& root);
    void parsePaths(const rapidjson::Value& root);
    void parsePathTypes(const rapidjson::Value& root);
    void parseStepMessages(const rapidjson::Value& root);
    void parseLookupTables(const rapidjson::Value& root);
    void parseMarkers(const rapidjson::Value& root);
    void parsePois(const rapidjson::Value& root);
    void parseCategories(const rapidjson::Value& root);
    Data::PoiCategory parseCategory(const rapidjson::Value& object, const char* cacheKeyFormat,
                                    Data::PoiCategory* parent);

    DataManager& store;
};

} // namespace Velm
