#include "data/VenueDocumentReader.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <memory>
#include <unordered_map>

#include "data/DataManager.h"
#include "data/JSONMemberTable.h"
#include "data/JSONValueHelper.h"
#include "data/VenueFigures.h"
#include "data/VenueKeys.h"
#include "platform/Log.h"
#include "util/FloatPrecision.h"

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

namespace K = Data::VenueKeys;

// A bound member read by its key table entry, with the entry's default.
template <std::size_t N>
int intAt(const Value* const* m, const Data::VenueKey (&keys)[N], int k) {
    return J::IntMember(m[k], keys[k].name, static_cast<int>(keys[k].fallback));
}
template <std::size_t N>
double numberAt(const Value* const* m, const Data::VenueKey (&keys)[N], int k) {
    return J::DoubleMember(m[k], keys[k].name, keys[k].fallback);
}
template <std::size_t N>
bool flagAt(const Value* const* m, const Data::VenueKey (&keys)[N], int k) {
    return J::BoolMember(m[k], keys[k].name, keys[k].fallback != 0.0);
}

} // namespace

void VenueDocumentReader::loadRecords(const Value& root) {
    readFigures(root);
    parseMaps(root);
    parseNodes(root);
    parseDevices(root);
    parseMarkers(root);
    parsePromotions(root);
    parsePaths(root);
    parsePois(root);
    parsePathTypes(root);
    parseCategories(root);
    parseStepMessages(root);
    parseLookupTables(root);
}

// The top-level figures: scale, direction, tile prefix, alternatives, zoom.
void VenueDocumentReader::readFigures(const Value& root) {
    const auto& top = K::root;
    store.mapScale = J::GetJSONObjDoubleField(root, top[K::MapScale].name, top[K::MapScale].fallback);
    store.mapDirection = J::GetJSONObjDoubleField(root, top[K::MapDirection].name, top[K::MapDirection].fallback);
    store.tileUrlPrefix = J::GetJSONObjStringField(root, top[K::TileUrlPrefix].name, "");
    store.numSearchPaths =
        J::GetJSONObjIntField(root, top[K::NumSearchPaths].name, static_cast<int>(top[K::NumSearchPaths].fallback));
    store.defaultZoom = J::GetJSONObjDoubleField(root, top[K::DefaultZoom].name, top[K::DefaultZoom].fallback);
}

void VenueDocumentReader::parseNodes(const Value& root) {
    const Value& nodeList = arrayOrEmpty(root, "nodes");
    store.nodes.clear();
    store.nodes.reserve(nodeList.Size());
    {
        const auto& keys = K::node;
        static const JSONMemberTable table(keys);
        const Value* m[std::size(keys)];
        for (const Value& n : nodeList.GetArray()) {
            table.bind(n, m);
            std::vector<int> poiIds;
            if (m[K::NodePoiIds] && m[K::NodePoiIds]->IsArray()) poiIds = typedIntList(*m[K::NodePoiIds]);
            const int id = intAt(m, keys, K::NodeId);
            const auto coordinate = [&](int k) {
                return static_cast<float>(Data::venueCoordinate(numberAt(m, keys, k), "node", id, keys[k].name));
            };
            store.nodes.emplace_back(id, intAt(m, keys, K::NodeMapId), coordinate(K::NodeX), coordinate(K::NodeY),
                                     coordinate(K::NodeZ), intAt(m, keys, K::NodeStatus), std::move(poiIds));
        }
    }
}

// Beacons and their UUIDs and types.
void VenueDocumentReader::parseDevices(const Value& root) {
    const Value& deviceList = arrayOrEmpty(root, "devices");
    store.devices.clear();
    store.devices.reserve(deviceList.Size());
    {
        const auto& keys = K::device;
        static const JSONMemberTable table(keys);
        const Value* m[std::size(keys)];
        for (const Value& d : deviceList.GetArray()) {
            table.bind(d, m);
            const int id = intAt(m, keys, K::DeviceId);
            const auto coordinate = [&](int k) {
                return static_cast<float>(Data::venueCoordinate(numberAt(m, keys, k), "device", id, keys[k].name));
            };
            store.devices.emplace_back(id, intAt(m, keys, K::DeviceMapId), intAt(m, keys, K::DeviceGroupId),
                                       coordinate(K::DeviceX), coordinate(K::DeviceY), coordinate(K::DeviceZ),
                                       intAt(m, keys, K::DeviceTypeId), intAt(m, keys, K::DeviceMajor), 0,
                                       J::StringMember(m[K::DeviceName], keys[K::DeviceName].name, ""),
                                       intAt(m, keys, K::DeviceStatus));
        }
    }

    const Value& uuidList = arrayOrEmpty(root, "uuids");
    store.uuids.clear();
    store.uuids.reserve(uuidList.Size());
    for (const Value& u : uuidList.GetArray()) {
        const Value* content = J::findMember(u, "content");
        std::string text;
        if (content && content->IsString()) {
            text.assign(content->GetString(), content->GetStringLength());
        } else {
            Log::write(LogPriority::Warn, kLogTag, "JSON uuid %d has no string \"content\"; its UUID is empty",
                       J::GetJSONObjIntField(u, "id", 0));
        }
        store.uuids.emplace_back(J::GetJSONObjIntField(u, "id", 0), std::move(text));
    }

    const Value& typeList = arrayOrEmpty(root, "map_device_types");
    store.mapDeviceTypes.clear();
    store.mapDeviceTypes.reserve(typeList.Size());
    for (const Value& t : typeList.GetArray()) {
        store.mapDeviceTypes.emplace_back(J::GetJSONObjIntField(t, "id", 0), J::GetJSONObjIntField(t, "threshold", 0));
    }
}

void VenueDocumentReader::parsePromotions(const Value& root) {
    const Value& promotionList = arrayOrEmpty(root, "promotions");
    store.promotions.clear();
    store.promotions.reserve(promotionList.Size());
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
        store.promotions.emplace_back(J::GetJSONObjIntField(p, "id", 0), J::GetJSONObjIntField(p, "device_group_id", 0),
                                J::GetJSONObjIntField(p, "promotion_type", 0),
                                J::GetJSONObjStringField(p, "reference_type", ""), std::move(referenceIds),
                                std::move(message), std::move(detail), J::GetJSONObjStringField(p, "banner_icon", ""),
                                J::GetJSONObjStringField(p, "pin_image", ""),
                                J::GetJSONObjIntField(p, "active_radius", 0), std::move(schedules));
    }
}

void VenueDocumentReader::parsePaths(const Value& root) {
    const Value& pathList = arrayOrEmpty(root, "paths");
    store.paths.clear();
    store.paths.reserve(pathList.Size());
    {
        const auto& keys = K::path;
        static const JSONMemberTable table(keys);
        const Value* m[std::size(keys)];
        for (const Value& p : pathList.GetArray()) {
            table.bind(p, m);
            std::vector<Data::Schedule> schedules;
            if (m[K::PathSchedules]) schedules = parseSchedule(*m[K::PathSchedules]);
            const int id = intAt(m, keys, K::PathId);
            const auto length = [&](int k) {
                return Data::venueLength(numberAt(m, keys, k), keys[k].fallback, "path", id, keys[k].name);
            };
            const auto seconds = [&](int k) {
                return Data::venueDuration(numberAt(m, keys, k), keys[k].fallback, "path", id, keys[k].name);
            };
            // Distance and duration travel through float on the way in.
            double distance = Util::roundToFloatPrecision(length(K::PathDistance));
            double duration = Util::roundToFloatPrecision(seconds(K::PathDuration));
            store.paths.emplace_back(id, intAt(m, keys, K::PathTypeId), intAt(m, keys, K::PathStart),
                                     intAt(m, keys, K::PathEnd), true, distance, duration,
                                     static_cast<float>(seconds(K::PathReverse)), flagAt(m, keys, K::PathOutDoor),
                                     flagAt(m, keys, K::PathNotForDisability), length(K::PathDisabilityDistance),
                                     seconds(K::PathDisabilityDuration), intAt(m, keys, K::PathBlueDot),
                                     J::StringMember(m[K::PathQueueKey], keys[K::PathQueueKey].name, ""),
                                     std::move(schedules));
        }
    }
}

void VenueDocumentReader::parsePathTypes(const Value& root) {
    const Value& pathTypeList = arrayOrEmpty(root, "path_types");
    store.pathTypes.clear();
    store.pathTypeIndex.clear();
    store.pathTypes.reserve(pathTypeList.Size());
    for (const Value& t : pathTypeList.GetArray()) {
        Data::LocalizedText message;
        if (const Value* m = J::findMember(t, "message")) message = parseLocalizedMap(*m);
        store.pathTypes.emplace_back(J::GetJSONObjIntField(t, "id", 0), std::move(message),
                               J::GetJSONObjStringField(t, "color", ""),
                               J::GetJSONObjBoolField(t, "not_for_disability", false));
        store.pathTypeIndex.emplace(store.pathTypes.back().getId(), store.pathTypes.back());
    }
}

void VenueDocumentReader::parseStepMessages(const Value& root) {
    const Value& customList = arrayOrEmpty(root, "custom_step_messages");
    store.customStepMessages.clear();
    store.customStepMessages.reserve(customList.Size());
    for (const Value& c : customList.GetArray()) {
        std::vector<int> pathIds;
        if (const Value* ids = J::findMember(c, "paths")) {
            if (ids->IsArray()) pathIds = untypedIntList(*ids, "paths");
        }
        Data::LocalizedText message;
        if (const Value* m = J::findMember(c, "message")) message = parseLocalizedMap(*m);
        store.customStepMessages.emplace_back(J::GetJSONObjIntField(c, "id", 0), std::move(pathIds), std::move(message));
    }

    const Value& stepList = arrayOrEmpty(root, "step_messages");
    store.stepMessages.clear();
    for (const Value& s : stepList.GetArray()) {
        int id = J::GetJSONObjIntField(s, "id", 0);
        if (store.stepMessages.count(id)) continue;
        Data::LocalizedText message;
        if (const Value* m = J::findMember(s, "message")) message = parseLocalizedMap(*m);
        store.stepMessages.emplace(id, Data::StepMessage(id, std::move(message)));
    }
}

// Areas, brands, languages and date groups.
void VenueDocumentReader::parseLookupTables(const Value& root) {
    if (const Value* areaList = J::findMember(root, "areas")) store.areas = parseArea(*areaList);

    if (hasMember(root, "brands")) {
        for (const Value& b : arrayOrEmpty(root, "brands").GetArray()) {
            std::vector<int> categoryIds;
            if (const Value* ids = J::findMember(b, "poi_category_ids")) {
                if (ids->IsArray()) categoryIds = untypedIntList(*ids, "poi_category_ids");
            }
            int id = J::GetJSONObjIntField(b, "id", 0);
            store.brands[id] = Data::Brand(id, std::move(categoryIds));
        }
    }

    if (hasMember(root, "languages")) {
        for (const Value& l : arrayOrEmpty(root, "languages").GetArray()) {
            store.languages[J::GetJSONObjStringField(l, "code", "")] = J::GetJSONObjIntField(l, "id", 0);
        }
    }

    if (hasMember(root, "date_groups")) {
        const Value& groupList = arrayOrEmpty(root, "date_groups");
        store.dateGroups.clear();
        store.dateGroups.reserve(groupList.Size());
        for (const Value& g : groupList.GetArray()) {
            std::vector<std::string> dates;
            if (const Value* list = J::findMember(g, "dates")) {
                if (list->IsArray()) {
                    for (const Value& date : list->GetArray()) {
                        if (date.IsString()) dates.emplace_back(date.GetString(), date.GetStringLength());
                    }
                }
            }
            store.dateGroups.emplace_back(J::GetJSONObjIntField(g, "id", 0), J::GetJSONObjStringField(g, "name", ""),
                                    std::move(dates));
        }
    }
}

void VenueDocumentReader::parseMaps(const Value& root) {
    const Value& mapList = arrayOrEmpty(root, "maps");
    store.maps.clear();
    store.maps.reserve(mapList.Size());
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
                std::string cacheVersion = store.cachedValue(formatKey("CACHE_MAP_%i_%i", id, zoomLevel), version);
                float threshold = floatField(image, "threshold", 0, "floor", id);
                // 0 counts as "no threshold seen yet".
                if (store.minImageThreshold == 0.0 || threshold < store.minImageThreshold) store.minImageThreshold = threshold;
                images.emplace_back(zoomLevel, width, height, zoomLevel, threshold, std::move(version),
                                    std::move(cacheVersion));
            }
        }
        store.maps.emplace_back(id, J::GetJSONObjStringField(m, "name", ""), J::GetJSONObjIntField(m, "width", 0),
                          J::GetJSONObjIntField(m, "height", 0), J::GetJSONObjIntField(m, "tile_size", 0),
                          J::GetJSONObjStringField(m, "background_color", "#000000"),
                          J::GetJSONObjDoubleField(m, "zoom_max", 0), J::GetJSONObjDoubleField(m, "zoom_min", 0),
                          J::GetJSONObjBoolField(m, "static_map", false), J::GetJSONObjBoolField(m, "default", false),
                          std::move(images), J::GetJSONObjDoubleField(m, "default_location_x", 0),
                          J::GetJSONObjDoubleField(m, "default_location_y", 0));
    }
}

void VenueDocumentReader::parseMarkers(const Value& root) {
    const Value& markerList = arrayOrEmpty(root, "markers");
    store.markers.clear();
    store.markers.reserve(markerList.Size());
    std::map<std::string, std::string> cache =
        store.convertCachedStringIntoMap(store.getUserDefaultString("CACHE_MARKERS_KEY", "NO KEY"));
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
        store.markers.emplace_back(id, J::GetJSONObjIntField(m, "map_id", 0), floatField(m, "x", 0, "marker", id), floatField(m, "y", 0, "marker", id),
                             floatField(m, "z", 0, "marker", id), floatField(m, "map_zoom_min", 0, "marker", id),
                             floatField(m, "map_zoom_max", 0, "marker", id), J::GetJSONObjIntField(m, "z_index", 0),
                             std::move(contents), std::move(images), std::move(cached),
                             J::GetJSONObjBoolField(m, "responsive", false),
                             J::GetJSONObjBoolField(m, "status", true));
    }
    store.setUserDefaultString("CACHE_MARKERS_KEY", store.convertMapIntoString(cache));
}

void VenueDocumentReader::parsePois(const Value& root) {
    const Value& poiList = arrayOrEmpty(root, "pois");
    store.pois.clear();
    store.poiIndex.clear();
    store.pois.reserve(poiList.Size());
    std::map<std::string, std::string> cache =
        store.convertCachedStringIntoMap(store.getUserDefaultString("POI_MARKER_KEY", "NO KEY"));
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
        store.pois.emplace_back(id, J::GetJSONObjIntField(p, "map_id", 0), std::move(name),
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
        store.poiIndex.insert_or_assign(id, store.pois.back());
    }
    store.setUserDefaultString("POI_MARKER_KEY", store.convertMapIntoString(cache));
}

Data::PoiCategory VenueDocumentReader::parseCategory(const Value& c, const char* cacheKeyFormat, Data::PoiCategory* parent) {
    int id = J::GetJSONObjIntField(c, "id", 0);
    std::string image = J::GetJSONObjStringField(c, "image", "");
    std::string cached = store.cachedValue(formatKey(cacheKeyFormat, id), image);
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

void VenueDocumentReader::parseCategories(const Value& root) {
    if (!hasMember(root, "poi_categories")) return;
    const Value& list = arrayOrEmpty(root, "poi_categories");
    store.poiCategories.clear();
    store.poiCategoryIndex.clear();
    store.poiCategories.reserve(list.Size());
    for (const Value& c : list.GetArray()) {
        Data::PoiCategory category = parseCategory(c, "CACHE_POI_CAT_%i", nullptr);
        auto entry = store.poiCategoryIndex.emplace(category.getId(), category).first;
        if (const Value* subs = J::findMember(c, "sub_categories")) {
            categoryDepth = 1;
            entry->second.setSubCategories(parsePOISubCategories(&entry->second, *subs));
            categoryDepth = 0;
        }
        store.poiCategories.push_back(std::move(category));
    }
}

std::vector<Data::PoiCategory> VenueDocumentReader::parsePOISubCategories(Data::PoiCategory* parent, const Value& value) {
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
        auto entry = store.poiCategoryIndex.emplace(child.getId(), child).first;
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

std::vector<Data::Area> VenueDocumentReader::parseArea(const Value& value) {
    return parseAreaLevel(store, value, 0, "areas");
}

Data::LocalizedText VenueDocumentReader::parseLocalizedMap(const Value& value) {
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

std::vector<Data::Schedule> VenueDocumentReader::parseSchedule(const Value& value) {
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

} // namespace Velm
