#include "data/DataManager.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <unordered_map>

#include "data/BuiltInFloorTable.h"
#include "data/JSONMemberTable.h"
#include "data/JSONValueHelper.h"
#include "data/JsonText.h"
#include "data/VenueFigures.h"
#include "host/HostServices.h"
#include "platform/Log.h"
#include "routing/VertexMap.h"
#include "util/FloatPrecision.h"
#include "util/MapScaleSeam.h"

namespace Velm {

using Platform::Log;
using Platform::LogPriority;
using J = JSONValueHelper;
using rapidjson::Value;

namespace {

constexpr const char* kLogTag = "DataManager";
// Categories and areas are read recursively; deeper trees than this are cut so that
// a hostile document cannot exhaust the stack.
constexpr int kMaxTreeDepth = 64;

std::string formatKey(const char* format, int a) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a);
    return buffer;
}
std::string formatKey(const char* format, int a, int b) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}

// The array under key; absent or of another kind reads as empty (the latter logged).
const Value& arrayOrEmpty(const Value& object, const char* key) {
    static const Value empty(rapidjson::kArrayType);
    const Value* member = J::findMember(object, key);
    if (!member) return empty;
    if (!member->IsArray()) {
        Log::write(LogPriority::Warn, kLogTag, "JSON member \"%s\" is not an array; read as empty", key);
        return empty;
    }
    return *member;
}

bool hasMember(const Value& object, const char* key) { return J::findMember(object, key) != nullptr; }

// Each element through GetInt (0 for a non-number).
std::vector<int> typedIntList(const Value& list) {
    std::vector<int> result;
    result.reserve(list.Size());
    for (const Value& element : list.GetArray()) result.push_back(J::GetInt(element, 0));
    return result;
}

// Integer elements only; anything else is skipped.
std::vector<int> untypedIntList(const Value& list, const char* key) {
    std::vector<int> result;
    result.reserve(list.Size());
    bool skipped = false;
    for (const Value& element : list.GetArray()) {
        if (element.IsInt()) {
            result.push_back(element.GetInt());
        } else {
            skipped = true;
        }
    }
    if (skipped) Log::write(LogPriority::Warn, kLogTag, "JSON list \"%s\" holds non-integer elements; skipped", key);
    return result;
}

// The cache text ends each entry at ','; a reference holding one would split into
// entries of its own and overwrite others. Such a reference stays out of the text.
bool fitsCacheText(const std::string& reference, const char* record, int id) {
    if (reference.find(',') == std::string::npos) return true;
    Log::write(LogPriority::Warn, kLogTag,
               "parseJson: %s %d has an image reference with ',' (%.60s); it is not written to the image cache", record,
               id, reference.c_str());
    return false;
}

// A float figure of a record, within the document's bounds (so the narrowing is defined).
float floatField(const Value& object, const char* key, double defaultValue, const char* record = "record", int id = 0) {
    return static_cast<float>(Data::venueCoordinate(J::GetJSONObjDoubleField(object, key, defaultValue), record, id, key));
}

} // namespace

DataManager* DataManager::getInstance() {
    static DataManager* instance = [] {
        DataManager* store = new (std::nothrow) DataManager();
        // The measurement helpers read the process store's map scale.
        if (store) Util::setMapScaleReader([] { return getInstance()->mapScale; });
        return store;
    }();
    return instance;
}

namespace {
// The store exists from library load, before any host call.
[[maybe_unused]] const bool storeCreatedAtLoad = (DataManager::getInstance(), true);
} // namespace

DataManager::DataManager() = default;

DataManager::~DataManager() { delete vertexMap; }

namespace {
// Building/floor records outlive every load and every store: pointers handed out stay valid.
std::vector<std::unique_ptr<Data::DynamicFloorData>>& floorAreaArena() {
    static auto* arena = new std::vector<std::unique_ptr<Data::DynamicFloorData>>();
    return *arena;
}
std::vector<std::unique_ptr<Data::DynamicFloor>>& floorArena() {
    static auto* arena = new std::vector<std::unique_ptr<Data::DynamicFloor>>();
    return *arena;
}
} // namespace

// ---------------------------------------------------------------------------
// Loading

void DataManager::parseJson(const std::string& text, bool quiet) {
    Log::console("testLog: parseJson start");
    rapidjson::Document parsed;
    const auto parse = Data::parseJsonText(text, parsed);
    if (parse.tooDeep) {
        Log::write(LogPriority::Warn, kLogTag,
                   "parseJson: the venue text nests deeper than %u levels; the loaded venue is kept", Data::kMaxJsonDepth);
        return;
    }
    if (!parse.ok) {
        Log::write(LogPriority::Warn, kLogTag,
                   "parseJson: the venue text is not valid JSON (error %d at offset %zu); the loaded venue is kept",
                   static_cast<int>(parse.code), parse.offset);
        return;
    }
    if (!parsed.IsObject()) {
        Log::write(LogPriority::Warn, kLogTag,
                   "parseJson: the venue document is not a JSON object; the loaded venue is kept");
        return;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(storeMutex);
        document.Swap(parsed);
        Data::VenueFigureLog figures;
        loadRecords(document);
        attachPathsToNodes();
        buildGraph();
        if (!quiet) dataReady = true;
    }
    if (!quiet) {
        // A listener may add or remove listeners while being told: the ones registered
        // now are told in order, except any that an earlier one removed (it may be gone).
        std::vector<DataRefreshListener*> toTell = listeners;
        for (DataRefreshListener* listener : toTell) {
            if (!listener) continue;
            if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end()) continue;
            listener->onDataUpdated();
        }
    }
    {
        std::lock_guard<std::recursive_mutex> lock(storeMutex);
        loadDynamicFloorData();
    }
    Log::console("testLog: parseJson end");
}

void DataManager::loadRecords(const Value& root) {
    notePathsChanged();
    mapScale = J::GetJSONObjDoubleField(root, "map_scale", 0.0);
    mapDirection = J::GetJSONObjDoubleField(root, "map_direction", 0.0);
    tileUrlPrefix = J::GetJSONObjStringField(root, "tile_url_prefix", "");
    numSearchPaths = J::GetJSONObjIntField(root, "map_num_search_paths", 3);
    defaultZoom = J::GetJSONObjDoubleField(root, "map_default_zoom", 0.0);

    parseMaps(root);

    const Value& nodeList = arrayOrEmpty(root, "nodes");
    nodes.clear();
    nodes.reserve(nodeList.Size());
    {
        enum { Id, MapId, X, Y, Z, Status, PoiIds, Count };
        static const JSONMemberTable table{"id", "map_id", "x", "y", "z", "status", "poi_ids"};
        const Value* m[Count];
        for (const Value& n : nodeList.GetArray()) {
            table.bind(n, m);
            std::vector<int> poiIds;
            if (m[PoiIds] && m[PoiIds]->IsArray()) poiIds = typedIntList(*m[PoiIds]);
            const int id = J::IntMember(m[Id], "id", 0);
            const auto coordinate = [&](int k, const char* key) {
                return static_cast<float>(Data::venueCoordinate(J::DoubleMember(m[k], key, 0), "node", id, key));
            };
            nodes.emplace_back(id, J::IntMember(m[MapId], "map_id", 0), coordinate(X, "x"), coordinate(Y, "y"),
                               coordinate(Z, "z"),
                               J::IntMember(m[Status], "status", 0), std::move(poiIds));
        }
    }

    const Value& deviceList = arrayOrEmpty(root, "devices");
    devices.clear();
    devices.reserve(deviceList.Size());
    {
        enum { Id, MapId, GroupId, X, Y, Z, TypeId, Major, Name, Status, Count };
        static const JSONMemberTable table{"id",    "map_id",       "device_group_id", "x",         "y",
                                           "z",     "map_device_type_id", "major_no",  "device_name", "status"};
        const Value* m[Count];
        for (const Value& d : deviceList.GetArray()) {
            table.bind(d, m);
            const int id = J::IntMember(m[Id], "id", 0);
            const auto coordinate = [&](int k, const char* key) {
                return static_cast<float>(Data::venueCoordinate(J::DoubleMember(m[k], key, 0), "device", id, key));
            };
            devices.emplace_back(id, J::IntMember(m[MapId], "map_id", 0), J::IntMember(m[GroupId], "device_group_id", 0),
                                 coordinate(X, "x"), coordinate(Y, "y"), coordinate(Z, "z"),
                                 J::IntMember(m[TypeId], "map_device_type_id", 0),
                                 J::IntMember(m[Major], "major_no", 0), 0,
                                 J::StringMember(m[Name], "device_name", ""), J::IntMember(m[Status], "status", 1));
        }
    }

    const Value& uuidList = arrayOrEmpty(root, "uuids");
    uuids.clear();
    uuids.reserve(uuidList.Size());
    for (const Value& u : uuidList.GetArray()) {
        const Value* content = J::findMember(u, "content");
        std::string text;
        if (content && content->IsString()) {
            text.assign(content->GetString(), content->GetStringLength());
        } else {
            Log::write(LogPriority::Warn, kLogTag, "JSON uuid %d has no string \"content\"; its UUID is empty",
                       J::GetJSONObjIntField(u, "id", 0));
        }
        uuids.emplace_back(J::GetJSONObjIntField(u, "id", 0), std::move(text));
    }

    const Value& typeList = arrayOrEmpty(root, "map_device_types");
    mapDeviceTypes.clear();
    mapDeviceTypes.reserve(typeList.Size());
    for (const Value& t : typeList.GetArray()) {
        mapDeviceTypes.emplace_back(J::GetJSONObjIntField(t, "id", 0), J::GetJSONObjIntField(t, "threshold", 0));
    }

    parseMarkers(root);

    const Value& promotionList = arrayOrEmpty(root, "promotions");
    promotions.clear();
    promotions.reserve(promotionList.Size());
    for (const Value& p : promotionList.GetArray()) {
        std::vector<int> referenceIds;
        if (const Value* ids = J::findMember(p, "reference_ids")) {
            if (ids->IsArray()) referenceIds = untypedIntList(*ids, "reference_ids");
        }
        Data::LocalizedText message;
        if (const Value* m = J::findMember(p, "message")) message = parseLocalizedMap(*m);
        Data::LocalizedText detail;
        if (const Value* m = J::findMember(p, "details")) detail = parseLocalizedMap(*m);
        std::vector<Data::Schedule> schedules;
        if (const Value* s = J::findMember(p, "schedules")) schedules = parseSchedule(*s);
        promotions.emplace_back(J::GetJSONObjIntField(p, "id", 0), J::GetJSONObjIntField(p, "device_group_id", 0),
                                J::GetJSONObjIntField(p, "promotion_type", 0),
                                J::GetJSONObjStringField(p, "reference_type", ""), std::move(referenceIds),
                                std::move(message), std::move(detail), J::GetJSONObjStringField(p, "banner_icon", ""),
                                J::GetJSONObjStringField(p, "pin_image", ""),
                                J::GetJSONObjIntField(p, "active_radius", 0), std::move(schedules));
    }

    const Value& pathList = arrayOrEmpty(root, "paths");
    paths.clear();
    paths.reserve(pathList.Size());
    {
        enum {
            Id, TypeId, Start, End, Distance, Duration, Reverse, OutDoor, NotForDisability, DisabilityDistance,
            DisabilityDuration, BlueDot, QueueKey, Schedules, Count
        };
        static const JSONMemberTable table{"id",
                                           "path_type_id",
                                           "start_node_id",
                                           "end_node_id",
                                           "computed_distance",
                                           "computed_duration",
                                           "duration_reverse",
                                           "out_door",
                                           "not_for_disability",
                                           "computed_disability_distance",
                                           "computed_disability_duration",
                                           "bluedot_timeout",
                                           "queue_key",
                                           "schedules"};
        const Value* m[Count];
        for (const Value& p : pathList.GetArray()) {
            table.bind(p, m);
            std::vector<Data::Schedule> schedules;
            if (m[Schedules]) schedules = parseSchedule(*m[Schedules]);
            const int id = J::IntMember(m[Id], "id", 0);
            const auto length = [&](int k, const char* key, double fallback) {
                return Data::venueLength(J::DoubleMember(m[k], key, fallback), fallback, "path", id, key);
            };
            const auto seconds = [&](int k, const char* key, double fallback) {
                return Data::venueDuration(J::DoubleMember(m[k], key, fallback), fallback, "path", id, key);
            };
            // Distance and duration travel through float on the way in.
            double distance = Util::roundToFloatPrecision(length(Distance, "computed_distance", 1.0));
            double duration = Util::roundToFloatPrecision(seconds(Duration, "computed_duration", 1.0));
            paths.emplace_back(id, J::IntMember(m[TypeId], "path_type_id", 0),
                               J::IntMember(m[Start], "start_node_id", 0), J::IntMember(m[End], "end_node_id", 0), true,
                               distance, duration, static_cast<float>(seconds(Reverse, "duration_reverse", 0)),
                               J::BoolMember(m[OutDoor], "out_door", false),
                               J::BoolMember(m[NotForDisability], "not_for_disability", false),
                               length(DisabilityDistance, "computed_disability_distance", 1.0),
                               seconds(DisabilityDuration, "computed_disability_duration", 1.0),
                               J::IntMember(m[BlueDot], "bluedot_timeout", 30),
                               J::StringMember(m[QueueKey], "queue_key", ""), std::move(schedules));
        }
    }

    parsePois(root);

    const Value& pathTypeList = arrayOrEmpty(root, "path_types");
    pathTypes.clear();
    pathTypeIndex.clear();
    pathTypes.reserve(pathTypeList.Size());
    for (const Value& t : pathTypeList.GetArray()) {
        Data::LocalizedText message;
        if (const Value* m = J::findMember(t, "message")) message = parseLocalizedMap(*m);
        pathTypes.emplace_back(J::GetJSONObjIntField(t, "id", 0), std::move(message),
                               J::GetJSONObjStringField(t, "color", ""),
                               J::GetJSONObjBoolField(t, "not_for_disability", false));
        pathTypeIndex.emplace(pathTypes.back().getId(), pathTypes.back());
    }

    parseCategories(root);

    const Value& customList = arrayOrEmpty(root, "custom_step_messages");
    customStepMessages.clear();
    customStepMessages.reserve(customList.Size());
    for (const Value& c : customList.GetArray()) {
        std::vector<int> pathIds;
        if (const Value* ids = J::findMember(c, "paths")) {
            if (ids->IsArray()) pathIds = untypedIntList(*ids, "paths");
        }
        Data::LocalizedText message;
        if (const Value* m = J::findMember(c, "message")) message = parseLocalizedMap(*m);
        customStepMessages.emplace_back(J::GetJSONObjIntField(c, "id", 0), std::move(pathIds), std::move(message));
    }

    const Value& stepList = arrayOrEmpty(root, "step_messages");
    stepMessages.clear();
    for (const Value& s : stepList.GetArray()) {
        int id = J::GetJSONObjIntField(s, "id", 0);
        if (stepMessages.count(id)) continue;
        Data::LocalizedText message;
        if (const Value* m = J::findMember(s, "message")) message = parseLocalizedMap(*m);
        stepMessages.emplace(id, Data::StepMessage(id, std::move(message)));
    }

    if (const Value* areaList = J::findMember(root, "areas")) areas = parseArea(*areaList);

    if (hasMember(root, "brands")) {
        for (const Value& b : arrayOrEmpty(root, "brands").GetArray()) {
            std::vector<int> categoryIds;
            if (const Value* ids = J::findMember(b, "poi_category_ids")) {
                if (ids->IsArray()) categoryIds = untypedIntList(*ids, "poi_category_ids");
            }
            int id = J::GetJSONObjIntField(b, "id", 0);
            brands[id] = Data::Brand(id, std::move(categoryIds));
        }
    }

    if (hasMember(root, "languages")) {
        for (const Value& l : arrayOrEmpty(root, "languages").GetArray()) {
            languages[J::GetJSONObjStringField(l, "code", "")] = J::GetJSONObjIntField(l, "id", 0);
        }
    }

    if (hasMember(root, "date_groups")) {
        const Value& groupList = arrayOrEmpty(root, "date_groups");
        dateGroups.clear();
        dateGroups.reserve(groupList.Size());
        for (const Value& g : groupList.GetArray()) {
            std::vector<std::string> dates;
            if (const Value* list = J::findMember(g, "dates")) {
                if (list->IsArray()) {
                    for (const Value& date : list->GetArray()) {
                        if (date.IsString()) dates.emplace_back(date.GetString(), date.GetStringLength());
                    }
                }
            }
            dateGroups.emplace_back(J::GetJSONObjIntField(g, "id", 0), J::GetJSONObjStringField(g, "name", ""),
                                    std::move(dates));
        }
    }
}

void DataManager::parseMaps(const Value& root) {
    const Value& mapList = arrayOrEmpty(root, "maps");
    maps.clear();
    maps.reserve(mapList.Size());
    for (const Value& m : mapList.GetArray()) {
        int id = J::GetJSONObjIntField(m, "id", 0);
        std::vector<Data::MapImage> images;
        if (hasMember(m, "map_images")) {
            const Value& imageList = arrayOrEmpty(m, "map_images");
            images.reserve(imageList.Size());
            for (const Value& image : imageList.GetArray()) {
                int width = J::GetJSONObjIntField(image, "width", 0);
                int height = J::GetJSONObjIntField(image, "height", 0);
                int zoomLevel = J::GetJSONObjIntField(image, "zoom_level", 0);
                std::string version = J::GetJSONObjStringField(image, "version", "");
                std::string cacheVersion = cachedValue(formatKey("CACHE_MAP_%i_%i", id, zoomLevel), version);
                float threshold = floatField(image, "threshold", 0, "floor", id);
                // 0 counts as "no threshold seen yet".
                if (minImageThreshold == 0.0 || threshold < minImageThreshold) minImageThreshold = threshold;
                images.emplace_back(zoomLevel, width, height, zoomLevel, threshold, std::move(version),
                                    std::move(cacheVersion));
            }
        }
        maps.emplace_back(id, J::GetJSONObjStringField(m, "name", ""), J::GetJSONObjIntField(m, "width", 0),
                          J::GetJSONObjIntField(m, "height", 0), J::GetJSONObjIntField(m, "tile_size", 0),
                          J::GetJSONObjStringField(m, "background_color", "#000000"),
                          J::GetJSONObjDoubleField(m, "zoom_max", 0), J::GetJSONObjDoubleField(m, "zoom_min", 0),
                          J::GetJSONObjBoolField(m, "static_map", false), J::GetJSONObjBoolField(m, "default", false),
                          std::move(images), J::GetJSONObjDoubleField(m, "default_location_x", 0),
                          J::GetJSONObjDoubleField(m, "default_location_y", 0));
    }
}

void DataManager::parseMarkers(const Value& root) {
    const Value& markerList = arrayOrEmpty(root, "markers");
    markers.clear();
    markers.reserve(markerList.Size());
    std::map<std::string, std::string> cache =
        convertCachedStringIntoMap(getUserDefaultString("CACHE_MARKERS_KEY", "NO KEY"));
    for (const Value& m : markerList.GetArray()) {
        int id = J::GetJSONObjIntField(m, "id", 0);
        Data::LocalizedText contents;
        if (const Value* c = J::findMember(m, "content")) contents = parseLocalizedMap(*c);
        Data::LocalizedText images;
        if (const Value* i = J::findMember(m, "images")) images = parseLocalizedMap(*i);
        Data::LocalizedText cached;
        for (const auto& [languageId, reference] : images) {
            if (!fitsCacheText(reference, "marker", id)) {
                cached.emplace_hint(cached.end(), languageId, reference);
                continue;
            }
            // The first reference ever seen for a key stays; later ones only show as the current image.
            auto entry = cache.emplace(formatKey("CACHE_MARKERS_%i_%i", id, languageId), reference).first;
            cached.emplace_hint(cached.end(), languageId, entry->second);
        }
        markers.emplace_back(id, J::GetJSONObjIntField(m, "map_id", 0), floatField(m, "x", 0, "marker", id), floatField(m, "y", 0, "marker", id),
                             floatField(m, "z", 0, "marker", id), floatField(m, "map_zoom_min", 0, "marker", id),
                             floatField(m, "map_zoom_max", 0, "marker", id), J::GetJSONObjIntField(m, "z_index", 0),
                             std::move(contents), std::move(images), std::move(cached),
                             J::GetJSONObjBoolField(m, "responsive", false),
                             J::GetJSONObjBoolField(m, "status", true));
    }
    setUserDefaultString("CACHE_MARKERS_KEY", convertMapIntoString(cache));
}

void DataManager::parsePois(const Value& root) {
    const Value& poiList = arrayOrEmpty(root, "pois");
    pois.clear();
    poiIndex.clear();
    pois.reserve(poiList.Size());
    std::map<std::string, std::string> cache =
        convertCachedStringIntoMap(getUserDefaultString("POI_MARKER_KEY", "NO KEY"));
    for (const Value& p : poiList.GetArray()) {
        int id = J::GetJSONObjIntField(p, "id", 0);
        std::string markerImage = J::GetJSONObjStringField(p, "marker_image", "");
        std::string cachedMarker =
            fitsCacheText(markerImage, "POI", id)
                ? cache.emplace(formatKey("CACHE_POI_MARKER_IMAGE_%i", id), markerImage).first->second
                : markerImage;
        Data::LocalizedText name;
        if (const Value* n = J::findMember(p, "name")) name = parseLocalizedMap(*n);
        Data::LocalizedText lastStep;
        if (const Value* n = J::findMember(p, "last_step_message")) lastStep = parseLocalizedMap(*n);
        std::vector<Data::Schedule> schedules;
        if (const Value* s = J::findMember(p, "schedules")) schedules = parseSchedule(*s);
        pois.emplace_back(id, J::GetJSONObjIntField(p, "map_id", 0), std::move(name),
                          J::GetJSONObjBoolField(p, "not_covered", false), floatField(p, "x", 0, "POI", id),
                          floatField(p, "y", 0, "POI", id), floatField(p, "z", 0, "POI", id), floatField(p, "map_lat", 0, "POI", id),
                          floatField(p, "map_lng", 0, "POI", id), floatField(p, "map_zoom_min", 0, "POI", id),
                          floatField(p, "map_zoom_max", 0, "POI", id), J::GetJSONObjIntField(p, "z_index", 0),
                          std::move(markerImage), std::move(cachedMarker), J::GetJSONObjStringField(p, "pin_image", ""),
                          J::GetJSONObjStringField(p, "image", ""), J::GetJSONObjStringField(p, "external_id", ""),
                          std::move(lastStep), typedIntList(arrayOrEmpty(p, "node_ids")),
                          untypedIntList(arrayOrEmpty(p, "poi_category_ids"), "poi_category_ids"),
                          std::move(schedules), J::GetJSONObjIntField(p, "brand_id", 0));
        // The last POI with an id wins the index; the list keeps them all.
        poiIndex.insert_or_assign(id, pois.back());
    }
    setUserDefaultString("POI_MARKER_KEY", convertMapIntoString(cache));
}

Data::PoiCategory DataManager::parseCategory(const Value& c, const char* cacheKeyFormat, Data::PoiCategory* parent) {
    int id = J::GetJSONObjIntField(c, "id", 0);
    std::string image = J::GetJSONObjStringField(c, "image", "");
    std::string cached = cachedValue(formatKey(cacheKeyFormat, id), image);
    Data::LocalizedText names;
    if (const Value* n = J::findMember(c, "name")) names = parseLocalizedMap(*n);
    return Data::PoiCategory(id, J::GetJSONObjStringField(c, "external_id", ""), std::move(names), std::move(image),
                             std::move(cached), J::GetJSONObjBoolField(c, "has_details", false),
                             J::GetJSONObjBoolField(c, "invisible", false),
                             J::GetJSONObjBoolField(c, "unsearchable", false),
                             J::GetJSONObjBoolField(c, "is_start_point", false),
                             J::GetJSONObjBoolField(c, "is_oversea", false),
                             J::GetJSONObjBoolField(c, "is_landmark", false), parent);
}

namespace {
// Nesting level of the category being read; per thread, as separate stores may load at once.
thread_local int categoryDepth = 0;
}

void DataManager::parseCategories(const Value& root) {
    if (!hasMember(root, "poi_categories")) return;
    const Value& list = arrayOrEmpty(root, "poi_categories");
    poiCategories.clear();
    poiCategoryIndex.clear();
    poiCategories.reserve(list.Size());
    for (const Value& c : list.GetArray()) {
        Data::PoiCategory category = parseCategory(c, "CACHE_POI_CAT_%i", nullptr);
        auto entry = poiCategoryIndex.emplace(category.getId(), category).first;
        if (const Value* subs = J::findMember(c, "sub_categories")) {
            categoryDepth = 1;
            entry->second.setSubCategories(parsePOISubCategories(&entry->second, *subs));
            categoryDepth = 0;
        }
        poiCategories.push_back(std::move(category));
    }
}

std::vector<Data::PoiCategory> DataManager::parsePOISubCategories(Data::PoiCategory* parent, const Value& value) {
    std::vector<Data::PoiCategory> children;
    if (!value.IsArray()) {
        Log::write(LogPriority::Warn, kLogTag, "JSON member \"sub_categories\" is not an array; read as empty");
        return children;
    }
    if (categoryDepth > kMaxTreeDepth) {
        Log::write(LogPriority::Warn, kLogTag, "POI categories nested deeper than %d levels; the rest is dropped",
                   kMaxTreeDepth);
        return children;
    }
    children.reserve(value.Size());
    for (const Value& c : value.GetArray()) {
        Data::PoiCategory child = parseCategory(c, "CACHE_POI_SUB_CAT_%i", parent);
        auto entry = poiCategoryIndex.emplace(child.getId(), child).first;
        if (const Value* subs = J::findMember(c, "sub_categories")) {
            ++categoryDepth;
            entry->second.setSubCategories(parsePOISubCategories(&entry->second, *subs));
            --categoryDepth;
        }
        children.push_back(std::move(child));
    }
    return children;
}

namespace {

std::vector<Data::Area> parseAreaLevel(DataManager& store, const Value& value, int depth, const char* key) {
    std::vector<Data::Area> result;
    if (!value.IsArray()) {
        Log::write(LogPriority::Warn, kLogTag, "JSON member \"%s\" is not an array; read as empty", key);
        return result;
    }
    if (depth > kMaxTreeDepth) {
        Log::write(LogPriority::Warn, kLogTag, "areas nested deeper than %d levels; the rest is dropped",
                   kMaxTreeDepth);
        return result;
    }
    result.reserve(value.Size());
    for (const Value& a : value.GetArray()) {
        std::vector<std::vector<int>> coordinates;
        if (const Value* points = J::findMember(a, "coordinates")) {
            if (points->IsArray()) {
                for (const Value& point : points->GetArray()) {
                    // Only [x, y] integer pairs make a point; anything else is dropped.
                    if (point.IsArray() && point.Size() == 2 && point[0].IsInt() && point[1].IsInt()) {
                        coordinates.push_back({point[0].GetInt(), point[1].GetInt()});
                    }
                }
            }
        }
        std::vector<Data::Area> subAreas;
        if (const Value* subs = J::findMember(a, "sub_areas")) {
            subAreas = parseAreaLevel(store, *subs, depth + 1, "sub_areas");
        }
        Data::LocalizedText name;
        if (const Value* n = J::findMember(a, "name")) name = store.parseLocalizedMap(*n);
        result.emplace_back(J::GetJSONObjIntField(a, "id", 0), J::GetJSONObjIntField(a, "map_id", 0),
                            J::GetJSONObjBoolField(a, "isRestricted", false),
                            J::GetJSONObjStringField(a, "external_id", ""), std::move(subAreas), std::move(name),
                            std::move(coordinates));
    }
    return result;
}

} // namespace

std::vector<Data::Area> DataManager::parseArea(const Value& value) { return parseAreaLevel(*this, value, 0, "areas"); }

Data::LocalizedText DataManager::parseLocalizedMap(const Value& value) {
    Data::LocalizedText texts;
    if (!value.IsArray()) return texts;
    for (const Value& element : value.GetArray()) {
        const Value* content = J::findMember(element, "content");
        if (!content || content->IsNull()) continue;
        const Value* language = J::findMember(element, "language_id");
        if (!language || !language->IsInt() || !content->IsString()) {
            Log::write(LogPriority::Warn, kLogTag,
                       "localised text element without an integer \"language_id\" and a string \"content\"; skipped");
            continue;
        }
        texts[language->GetInt()].assign(content->GetString(), content->GetStringLength());
    }
    return texts;
}

std::vector<Data::Schedule> DataManager::parseSchedule(const Value& value) {
    std::vector<Data::Schedule> schedules;
    if (!value.IsArray()) {
        Log::write(LogPriority::Warn, kLogTag, "JSON member \"schedules\" is not an array; read as empty");
        return schedules;
    }
    schedules.reserve(value.Size());
    for (const Value& s : value.GetArray()) {
        std::vector<int> days;
        int dateGroupId = 0;
        if (const Value* list = J::findMember(s, "days_of_week")) {
            if (list->IsArray()) {
                days = typedIntList(*list);
            } else {
                Log::write(LogPriority::Warn, kLogTag, "JSON member \"days_of_week\" is not an array; read as empty");
            }
        } else {
            dateGroupId = J::GetJSONObjIntField(s, "date_group_id", 0);
        }
        schedules.emplace_back(J::GetJSONObjStringField(s, "starts_at", ""), J::GetJSONObjStringField(s, "ends_at", ""),
                               dateGroupId, std::move(days));
    }
    return schedules;
}

void DataManager::attachPathsToNodes() {
    // Linear in nodes + paths: each path goes to the first node with its start id, in list order.
    std::unordered_map<int, size_t> firstNodeWithId;
    firstNodeWithId.reserve(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) firstNodeWithId.emplace(nodes[i].getId(), i);
    constexpr size_t kNoNode = static_cast<size_t>(-1);
    std::vector<size_t> owner(paths.size(), kNoNode);
    std::vector<uint32_t> counts(nodes.size(), 0);
    for (size_t j = 0; j < paths.size(); ++j) {
        auto it = firstNodeWithId.find(paths[j].getStartNodeId());
        if (it == firstNodeWithId.end()) continue;
        owner[j] = it->second;
        ++counts[it->second];
    }
    std::vector<std::vector<Data::Path>> outgoing(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) outgoing[i].reserve(counts[i]);
    for (size_t j = 0; j < paths.size(); ++j) {
        if (owner[j] != kNoNode) outgoing[owner[j]].push_back(paths[j]);
    }
    for (size_t i = 0; i < nodes.size(); ++i) nodes[i].setPaths(std::move(outgoing[i]));
}

void DataManager::buildGraph() {
    if (!vertexMap) {
        vertexMap = new Routing::VertexMap(nodes, paths);
    } else {
        vertexMap->updateByNodesAndPaths(nodes, paths);
    }
}

void DataManager::loadDynamicFloorData() {
    // Records handed out by earlier loads stay alive: their pointers may still be held.
    dynamicFloorData.clear();
    static std::mutex arenaMutex;  // the arena is shared by every store instance
    std::lock_guard<std::mutex> arenaLock(arenaMutex);
    rapidjson::Document table;
    table.Parse(builtInFloorTableJson());
    if (table.HasParseError()) {
        Log::write(LogPriority::Error, kLogTag, "the built-in building/floor table is not valid JSON");
        return;
    }
    const Value* areaList = J::findArray(table, "dynamicFloorData");
    if (!areaList) return;
    int position = 0;
    for (const Value& area : areaList->GetArray()) {
        Data::LocalizedText name;
        if (const Value* n = J::findMember(area, "area")) name = parseLocalizedMap(*n);
        std::vector<Data::DynamicFloor*> floors;
        if (const Value* list = J::findArray(area, "floors")) {
            for (const Value& f : list->GetArray()) {
                floorArena().push_back(std::make_unique<Data::DynamicFloor>(
                    J::GetJSONObjIntField(f, "id", 0), J::GetJSONObjStringField(f, "name", ""),
                    J::GetJSONObjBoolField(f, "default", false)));
                floors.push_back(floorArena().back().get());
            }
        }
        std::vector<std::vector<int>> outline;
        if (const Value* points = J::findArray(area, "coordinates")) {
            for (const Value& p : points->GetArray()) {
                if (p.IsArray() && p.Size() >= 2 && p[0].IsInt() && p[1].IsInt()) {
                    outline.push_back({p[0].GetInt(), p[1].GetInt()});
                }
            }
        }
        floorAreaArena().push_back(std::make_unique<Data::DynamicFloorData>(position++, std::move(name),
                                                                           std::move(floors), std::move(outline)));
        dynamicFloorData.push_back(floorAreaArena().back().get());
    }
}

// ---------------------------------------------------------------------------
// Listeners

void DataManager::addRefreshListener(DataRefreshListener* listener, int atEnd) {
    if (atEnd != 0) {
        listeners.push_back(listener);
    } else {
        listeners.insert(listeners.begin(), listener);
    }
}

void DataManager::removeRefreshListener(DataRefreshListener* listener) {
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void DataManager::removeAllRefreshListener() { listeners.clear(); }

// ---------------------------------------------------------------------------
// Host key/value cache

std::string DataManager::getUserDefaultString(const std::string& key, const std::string& defaultValue) {
    std::optional<std::string> answer = Host::hostServices()->getUserDefaultString(key, defaultValue);
    if (!answer) {
        Log::debug(kLogTag, "getUserDefaultString: the host has no key/value store");
        return std::string();
    }
    Log::console("testLog: get userdefaultString sCahr %s", answer->c_str());
    return *answer;
}

std::string DataManager::setUserDefaultString(const std::string& key, const std::string& value) {
    std::optional<std::string> answer = Host::hostServices()->setUserDefaultString(key, value);
    if (!answer) {
        Log::debug(kLogTag, "setUserDefaultString: the host has no key/value store");
        return std::string();
    }
    Log::console("testLog: set userdefaultString sCahr %s", answer->c_str());
    return *answer;
}

std::string DataManager::cachedValue(const std::string& key, const std::string& current) {
    std::string answer = getUserDefaultString(key, "no key");
    if (answer != "no key") return answer;
    setUserDefaultString(key, current);
    return current;
}

std::pair<std::string, std::string> DataManager::getMapPair(const std::string& text) {
    size_t split = text.find(';');
    if (split == std::string::npos) return {"fail", "fail"};
    return {text.substr(0, split), text.substr(split + 1)};
}

std::string DataManager::convertMapIntoString(const std::map<std::string, std::string>& entries) {
    size_t length = 0;
    for (const auto& [key, value] : entries) length += key.size() + value.size() + 2;
    std::string text;
    text.reserve(length);
    for (const auto& [key, value] : entries) {
        text += key;
        text += ';';
        text += value;
        text += ',';
    }
    return text;
}

std::map<std::string, std::string> DataManager::convertCachedStringIntoMap(const std::string& text) {
    std::map<std::string, std::string> entries;
    std::string lastPiece;
    size_t start = 0;
    for (size_t comma = text.find(','); comma != std::string::npos; comma = text.find(',', start)) {
        lastPiece.assign(text, start, comma - start);
        start = comma + 1;
        // Text written by convertMapIntoString is sorted, so the hint makes this linear.
        entries.emplace_hint(entries.end(), getMapPair(lastPiece));
    }
    // Whatever follows the last "," is not read; the last piece is offered once more.
    entries.emplace(getMapPair(lastPiece));
    return entries;
}

// ---------------------------------------------------------------------------
// Queries and live updates

Data::PathType DataManager::getPathTypeById(int id) const {
    for (const Data::PathType& type : pathTypes) {
        if (type.getId() == id) return type;
    }
    return Data::PathType::NONE;
}

void DataManager::notePathsChanged() {
    static std::atomic<uint64_t> counter{0};
    pathsVersion_ = ++counter;
}

void DataManager::updatePathTime(const std::string& queueKey, float time, bool rebuildGraph, bool apiDuration) {
    std::lock_guard<std::recursive_mutex> lock(storeMutex);
    for (Data::Path& path : paths) {
        if (path.getQueueTimeKey() != queueKey) continue;
        path.setDurationTime(static_cast<double>(time));
        path.apiDuration = apiDuration;
    }
    notePathsChanged();
    if (rebuildGraph) buildGraph();
}

const Data::POI* DataManager::findPoiById(int id) const {
    for (const Data::POI& poi : pois) {
        if (poi.getId() == id) return &poi;
    }
    return nullptr;
}

Data::Promotion* DataManager::findPromotionByPromotionID(int id) {
    for (auto it = promotions.rbegin(); it != promotions.rend(); ++it) {
        if (it->getId() == id) return &*it;
    }
    return nullptr;
}

Data::Promotion* DataManager::findPromotionByPOIID(int poiId) {
    for (auto it = promotions.rbegin(); it != promotions.rend(); ++it) {
        if (it->checkIfReferenceListContains(poiId)) return &*it;
    }
    return nullptr;
}

Data::Promotion* DataManager::findPromotionByDeviceID(int major) {
    int groupId = 0;
    bool found = false;
    for (auto it = devices.rbegin(); it != devices.rend(); ++it) {
        if (it->getMajor() == major) {
            groupId = it->getDeviceGroupId();
            found = true;
            break;
        }
    }
    if (!found || groupId <= 0) return nullptr;
    for (auto it = promotions.rbegin(); it != promotions.rend(); ++it) {
        if (it->getDeviceGroupId() == groupId) return &*it;
    }
    return nullptr;
}

} // namespace Velm
