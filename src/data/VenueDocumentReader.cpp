/*
 * Turns a parsed venue JSON document into the record lists of the DataManager store. loadRecords
 * runs the section readers one after another, and they write straight into the store's members
 * without locking its mutex themselves. Nodes, devices and paths bind their members through a
 * JSONMemberTable, other records look them up by name, and both ways take names and defaults from
 * VenueKeys. Markers, POIs, categories and map images also pass an image reference or version
 * through a cache kept by the store. A nested list of the wrong kind reads as empty, so the record
 * around it is still loaded.
 */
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

// 64 bytes leave room for the keys used here: the longest form, CACHE_MARKERS_%i_%i with two
// 11-character ints, comes to 37 characters. A longer key would be cut by snprintf, and cut keys
// could collide.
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
    // Static because the function returns a reference; a local empty array would be gone before
    // the caller could walk it.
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
    // The result keeps the length and order of the list. The caller must have checked that list is
    // an array, as Size and GetArray require one.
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
        // IsInt is also false for 2.5 and for 3000000000, which does not fit an int: [4, 2.5, 7]
        // gives {4, 7}. The flag makes this one warning per list, however many elements are
        // dropped.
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
    return static_cast<float>(
        Data::venueCoordinate(J::GetJSONObjDoubleField(object, key, defaultValue), record, id, key));
}

namespace K = Data::VenueKeys;

// A bound member read by its key table entry, with the entry's default.
template <std::size_t N>
int intAt(const Value* const* m, const Data::VenueKey (&keys)[N], int k) {
    // k indexes both arrays, so m must have been bound with the table built from these same keys.
    // The fallback is cast because the key table keeps the defaults of int, number and flag
    // members in one numeric field.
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

// A member looked up by name, by its key table entry, with the entry's default.
int intField(const Value& o, const Data::VenueKey& key) {
    return J::GetJSONObjIntField(o, key.name, static_cast<int>(key.fallback));
}
double numberField(const Value& o, const Data::VenueKey& key) {
    return J::GetJSONObjDoubleField(o, key.name, key.fallback);
}
bool flagField(const Value& o, const Data::VenueKey& key) {
    return J::GetJSONObjBoolField(o, key.name, key.fallback != 0.0);
}
std::string textField(const Value& o, const Data::VenueKey& key, const char* fallback = "") {
    return J::GetJSONObjStringField(o, key.name, fallback);
}
float coordinateField(const Value& o, const Data::VenueKey& key, const char* record, int id) {
    return floatField(o, key.name, key.fallback, record, id);
}

} // namespace

void VenueDocumentReader::loadRecords(const Value& root) {
    // Absent sections are not treated alike: without "nodes", "paths" or "pois" the list ends up
    // empty, while without "areas", "poi_categories", "brands", "languages" or "date_groups" the
    // store keeps what it held.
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
    // Cleared before the fill, so a second load replaces the nodes of the first. The reserve then
    // avoids regrowth, as each element yields exactly one record.
    store.nodes.clear();
    store.nodes.reserve(nodeList.Size());
    {
        const auto& keys = K::node;
        // Static, so the name table is built on the first call and serves later loads too. Its
        // keys must be the same array that sizes m and is passed to intAt, or the positions would
        // not agree.
        static const JSONMemberTable table(keys);
        const Value* m[std::size(keys)];
        JSONMemberTable::MemberOrder order;
        for (const Value& n : nodeList.GetArray()) {
            // After this call m refers to the members of n. The next element overwrites it, so
            // what is needed has to go into the record before the loop moves on.
            table.bind(n, m, &order);
            std::vector<int> poiIds;
            // A missing or non-array list leaves the node without POIs instead of dropping the
            // node.
            if (m[K::NodePoiIds] && m[K::NodePoiIds]->IsArray()) poiIds = typedIntList(*m[K::NodePoiIds]);
            // Read ahead of the coordinates because venueCoordinate is handed the id with each
            // value.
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
        JSONMemberTable::MemberOrder order;
        for (const Value& d : deviceList.GetArray()) {
            table.bind(d, m, &order);
            const int id = intAt(m, keys, K::DeviceId);
            const auto coordinate = [&](int k) {
                return static_cast<float>(Data::venueCoordinate(numberAt(m, keys, k), "device", id, keys[k].name));
            };
            // The 0 after the major number is a fixed argument, not a value from the document.
            // Arguments go by position through a run of ints and floats, so a swapped pair would
            // still compile.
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
        // Looked up directly and not through textField, so that a missing or non-string content
        // can be logged with the id. The record is still added, with empty text, and the id stays
        // in the list.
        const Value* content = J::findMember(u, K::uuidContent);
        std::string text;
        if (content && content->IsString()) {
            // The explicit length keeps text with a NUL byte inside whole; assigning from the
            // pointer alone would stop there.
            text.assign(content->GetString(), content->GetStringLength());
        } else {
            Log::write(LogPriority::Warn, kLogTag, "JSON uuid %d has no string \"content\"; its UUID is empty",
                       intField(u, K::uuid[K::UuidId]));
        }
        store.uuids.emplace_back(intField(u, K::uuid[K::UuidId]), std::move(text));
    }

    const Value& typeList = arrayOrEmpty(root, "map_device_types");
    store.mapDeviceTypes.clear();
    store.mapDeviceTypes.reserve(typeList.Size());
    for (const Value& t : typeList.GetArray()) {
        store.mapDeviceTypes.emplace_back(intField(t, K::deviceType[K::DeviceTypeKeyId]),
                                          intField(t, K::deviceType[K::DeviceTypeThreshold]));
    }
}

void VenueDocumentReader::parsePromotions(const Value& root) {
    const Value& promotionList = arrayOrEmpty(root, "promotions");
    store.promotions.clear();
    store.promotions.reserve(promotionList.Size());
    const auto& keys = K::promotion;
    for (const Value& p : promotionList.GetArray()) {
        std::vector<int> referenceIds;
        // Lists and texts are gathered into locals first and then moved into the record. A
        // reference list that is absent or not an array gives a promotion without reference ids.
        if (const Value* ids = J::findMember(p, keys[K::PromotionReferenceIds].name)) {
            if (ids->IsArray()) referenceIds = untypedIntList(*ids, keys[K::PromotionReferenceIds].name);
        }
        Data::LocalizedText message;
        if (const Value* m = J::findMember(p, keys[K::PromotionMessage].name)) message = parseLocalizedMap(*m);
        Data::LocalizedText detail;
        if (const Value* m = J::findMember(p, keys[K::PromotionDetails].name)) detail = parseLocalizedMap(*m);
        std::vector<Data::Schedule> schedules;
        if (const Value* s = J::findMember(p, keys[K::PromotionSchedules].name)) schedules = parseSchedule(*s);
        store.promotions.emplace_back(
            intField(p, keys[K::PromotionId]), intField(p, keys[K::PromotionGroupId]),
            intField(p, keys[K::PromotionType]), textField(p, keys[K::PromotionReferenceType]), std::move(referenceIds),
            std::move(message), std::move(detail), textField(p, keys[K::PromotionBannerIcon]),
            textField(p, keys[K::PromotionPinImage]), intField(p, keys[K::PromotionRadius]), std::move(schedules));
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
        JSONMemberTable::MemberOrder order;
        for (const Value& p : pathList.GetArray()) {
            table.bind(p, m, &order);
            std::vector<Data::Schedule> schedules;
            // A path without this member gets no schedules, which isClosedNow counts as never
            // closed.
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
            // The fixed true is not read from the document. Distance and duration were rounded to
            // float precision above, while the two disability figures go in as the doubles that
            // venueLength and venueDuration return.
            store.paths.emplace_back(
                id, intAt(m, keys, K::PathTypeId), intAt(m, keys, K::PathStart), intAt(m, keys, K::PathEnd), true,
                distance, duration, static_cast<float>(seconds(K::PathReverse)), flagAt(m, keys, K::PathOutDoor),
                flagAt(m, keys, K::PathNotForDisability), length(K::PathDisabilityDistance),
                seconds(K::PathDisabilityDuration), intAt(m, keys, K::PathBlueDot),
                J::StringMember(m[K::PathQueueKey], keys[K::PathQueueKey].name, ""), std::move(schedules));
        }
    }
}

void VenueDocumentReader::parsePathTypes(const Value& root) {
    const Value& pathTypeList = arrayOrEmpty(root, "path_types");
    store.pathTypes.clear();
    // Cleared with the list; a leftover entry would win over a new one, since emplace does not
    // overwrite.
    store.pathTypeIndex.clear();
    store.pathTypes.reserve(pathTypeList.Size());
    const auto& keys = K::pathType;
    for (const Value& t : pathTypeList.GetArray()) {
        Data::LocalizedText message;
        if (const Value* m = J::findMember(t, keys[K::PathTypeMessage].name)) message = parseLocalizedMap(*m);
        store.pathTypes.emplace_back(intField(t, keys[K::PathTypeKeyId]), std::move(message),
                                     textField(t, keys[K::PathTypeColor]),
                                     flagField(t, keys[K::PathTypeNotForDisability]));
        // With two types of the same id the list keeps both and the index the first. The POI index
        // does it the other way round.
        store.pathTypeIndex.emplace(store.pathTypes.back().getId(), store.pathTypes.back());
    }
}

void VenueDocumentReader::parseStepMessages(const Value& root) {
    const Value& customList = arrayOrEmpty(root, "custom_step_messages");
    store.customStepMessages.clear();
    store.customStepMessages.reserve(customList.Size());
    const auto& custom = K::customStepMessage;
    for (const Value& c : customList.GetArray()) {
        std::vector<int> pathIds;
        if (const Value* ids = J::findMember(c, custom[K::CustomStepPaths].name)) {
            if (ids->IsArray()) pathIds = untypedIntList(*ids, custom[K::CustomStepPaths].name);
        }
        Data::LocalizedText message;
        if (const Value* m = J::findMember(c, custom[K::CustomStepMessage].name)) message = parseLocalizedMap(*m);
        store.customStepMessages.emplace_back(intField(c, custom[K::CustomStepId]), std::move(pathIds),
                                              std::move(message));
    }

    const Value& stepList = arrayOrEmpty(root, "step_messages");
    store.stepMessages.clear();
    const auto& step = K::stepMessage;
    for (const Value& s : stepList.GetArray()) {
        int id = intField(s, step[K::StepId]);
        // Checked before the text is parsed: the first message with an id stays, and later ones
        // cost no more than the lookup.
        if (store.stepMessages.count(id)) continue;
        Data::LocalizedText message;
        if (const Value* m = J::findMember(s, step[K::StepMessageText].name)) message = parseLocalizedMap(*m);
        store.stepMessages.emplace(id, Data::StepMessage(id, std::move(message)));
    }
}

// Areas, brands, languages and date groups.
void VenueDocumentReader::parseLookupTables(const Value& root) {
    // Assigned as a whole: an "areas" member that is not an array replaces the earlier areas with
    // an empty list, while a missing one leaves them.
    if (const Value* areaList = J::findMember(root, "areas")) store.areas = parseArea(*areaList);

    // Brands and languages are written by key, so a repeated id or code takes the later entry, and
    // entries the document does not name stay as they were.
    if (hasMember(root, "brands")) {
        for (const Value& b : arrayOrEmpty(root, "brands").GetArray()) {
            const auto& keys = K::brand;
            std::vector<int> categoryIds;
            if (const Value* ids = J::findMember(b, keys[K::BrandCategoryIds].name)) {
                if (ids->IsArray()) categoryIds = untypedIntList(*ids, keys[K::BrandCategoryIds].name);
            }
            int id = intField(b, keys[K::BrandId]);
            store.brands[id] = Data::Brand(id, std::move(categoryIds));
        }
    }

    if (hasMember(root, "languages")) {
        for (const Value& l : arrayOrEmpty(root, "languages").GetArray()) {
            store.languages[textField(l, K::language[K::LanguageCode])] = intField(l, K::language[K::LanguageId]);
        }
    }

    if (hasMember(root, "date_groups")) {
        const Value& groupList = arrayOrEmpty(root, "date_groups");
        store.dateGroups.clear();
        store.dateGroups.reserve(groupList.Size());
        for (const Value& g : groupList.GetArray()) {
            std::vector<std::string> dates;
            if (const Value* list = J::findMember(g, K::dateGroupDates)) {
                if (list->IsArray()) {
                    for (const Value& date : list->GetArray()) {
                        // Kept as text; evaluateSchedule parses it against "%Y-%m-%d" later.
                        // Elements that are not strings are dropped without a log line.
                        if (date.IsString()) dates.emplace_back(date.GetString(), date.GetStringLength());
                    }
                }
            }
            store.dateGroups.emplace_back(intField(g, K::dateGroup[K::DateGroupId]),
                                          textField(g, K::dateGroup[K::DateGroupName]), std::move(dates));
        }
    }
}

void VenueDocumentReader::parseMaps(const Value& root) {
    const Value& mapList = arrayOrEmpty(root, "maps");
    store.maps.clear();
    store.maps.reserve(mapList.Size());
    const auto& keys = K::map;
    const auto& level = K::mapImage;
    for (const Value& m : mapList.GetArray()) {
        int id = intField(m, keys[K::MapId]);
        std::vector<Data::MapImage> images;
        if (hasMember(m, K::mapImages)) {
            const Value& imageList = arrayOrEmpty(m, K::mapImages);
            images.reserve(imageList.Size());
            for (const Value& image : imageList.GetArray()) {
                int width = intField(image, level[K::ImageWidth]);
                int height = intField(image, level[K::ImageHeight]);
                int zoomLevel = intField(image, level[K::ImageZoomLevel]);
                std::string version = textField(image, level[K::ImageVersion]);
                // Map 12 at zoom level 3 uses the key CACHE_MAP_12_3. The call must come before
                // version is moved into the image below.
                std::string cacheVersion = store.cachedValue(formatKey("CACHE_MAP_%i_%i", id, zoomLevel), version);
                // Feeds the lowest threshold over the images of the maps read: starting from 0,
                // the values 0.5, 0.25 and 0.75 leave 0.5, 0.25 and 0.25.
                float threshold = coordinateField(image, level[K::ImageThreshold], "floor", id);
                // 0 counts as "no threshold seen yet".
                if (store.minImageThreshold == 0.0 || threshold < store.minImageThreshold)
                    store.minImageThreshold = threshold;
                images.emplace_back(zoomLevel, width, height, zoomLevel, threshold, std::move(version),
                                    std::move(cacheVersion));
            }
        }
        store.maps.emplace_back(id, textField(m, keys[K::MapName]), intField(m, keys[K::MapWidth]),
                                intField(m, keys[K::MapHeight]), intField(m, keys[K::MapTileSize]),
                                textField(m, keys[K::MapBackgroundColor], K::mapBackgroundFallback),
                                numberField(m, keys[K::MapZoomMax]), numberField(m, keys[K::MapZoomMin]),
                                flagField(m, keys[K::MapStatic]), flagField(m, keys[K::MapDefault]), std::move(images),
                                numberField(m, keys[K::MapDefaultX]), numberField(m, keys[K::MapDefaultY]));
    }
}

void VenueDocumentReader::parseMarkers(const Value& root) {
    const Value& markerList = arrayOrEmpty(root, "markers");
    store.markers.clear();
    store.markers.reserve(markerList.Size());
    // The whole cache is taken out as a map here and written back once after the loop, so the
    // stored text is converted twice per load and not once per image.
    std::map<std::string, std::string> cache =
        store.convertCachedStringIntoMap(store.getUserDefaultString("CACHE_MARKERS_KEY", "NO KEY"));
    const auto& keys = K::marker;
    for (const Value& m : markerList.GetArray()) {
        int id = intField(m, keys[K::MarkerId]);
        Data::LocalizedText contents;
        if (const Value* c = J::findMember(m, keys[K::MarkerContent].name)) contents = parseLocalizedMap(*c);
        Data::LocalizedText images;
        if (const Value* i = J::findMember(m, keys[K::MarkerImages].name)) images = parseLocalizedMap(*i);
        Data::LocalizedText cached;
        // images is the current state, cached what was first remembered. If the cache holds a.png
        // under CACHE_MARKERS_7_1 and the document now says b.png for marker 7 in language 1,
        // images has b.png and cached gets a.png.
        for (const auto& [languageId, reference] : images) {
            if (!fitsCacheText(reference, "marker", id)) {
                // Kept out of the cache text, such a reference stands as its own cached value, so
                // cached has an entry for each language in images.
                cached.emplace_hint(cached.end(), languageId, reference);
                continue;
            }
            // The first reference ever seen for a key stays; later ones only show as the current image.
            auto entry = cache.emplace(formatKey("CACHE_MARKERS_%i_%i", id, languageId), reference).first;
            cached.emplace_hint(cached.end(), languageId, entry->second);
        }
        const auto figure = [&](int k) { return coordinateField(m, keys[k], "marker", id); };
        // images is moved here, after the loop that reads it; cached cannot be built later than
        // this point.
        store.markers.emplace_back(id, intField(m, keys[K::MarkerMapId]), figure(K::MarkerX), figure(K::MarkerY),
                                   figure(K::MarkerZ), figure(K::MarkerZoomMin), figure(K::MarkerZoomMax),
                                   intField(m, keys[K::MarkerZIndex]), std::move(contents), std::move(images),
                                   std::move(cached), flagField(m, keys[K::MarkerResponsive]),
                                   flagField(m, keys[K::MarkerStatus]));
    }
    // Nothing in the loop erases entries, so the references of markers that have left the document
    // are written back along with the current ones.
    store.setUserDefaultString("CACHE_MARKERS_KEY", store.convertMapIntoString(cache));
}

void VenueDocumentReader::parsePois(const Value& root) {
    const Value& poiList = arrayOrEmpty(root, "pois");
    store.pois.clear();
    store.poiIndex.clear();
    store.pois.reserve(poiList.Size());
    std::map<std::string, std::string> cache =
        store.convertCachedStringIntoMap(store.getUserDefaultString("POI_MARKER_KEY", "NO KEY"));
    const auto& keys = K::poi;
    for (const Value& p : poiList.GetArray()) {
        int id = intField(p, keys[K::PoiId]);
        std::string markerImage = textField(p, keys[K::PoiMarkerImage]);
        // The cached reference is settled before markerImage is moved into the record. The first
        // sight of POI 5 adds its image under CACHE_POI_MARKER_IMAGE_5; when the cache already
        // holds that key, emplace hands back the stored value, whatever markerImage says now.
        std::string cachedMarker =
            fitsCacheText(markerImage, "POI", id)
                ? cache.emplace(formatKey("CACHE_POI_MARKER_IMAGE_%i", id), markerImage).first->second
                : markerImage;
        Data::LocalizedText name;
        if (const Value* n = J::findMember(p, keys[K::PoiName].name)) name = parseLocalizedMap(*n);
        Data::LocalizedText lastStep;
        if (const Value* n = J::findMember(p, keys[K::PoiLastStepMessage].name)) lastStep = parseLocalizedMap(*n);
        std::vector<Data::Schedule> schedules;
        if (const Value* s = J::findMember(p, keys[K::PoiSchedules].name)) schedules = parseSchedule(*s);
        const auto figure = [&](int k) { return coordinateField(p, keys[k], "POI", id); };
        // Node ids and category ids are read by different rules: a non-number among the node ids
        // becomes 0 and keeps its place, among the category ids it is dropped.
        store.pois.emplace_back(
            id, intField(p, keys[K::PoiMapId]), std::move(name), flagField(p, keys[K::PoiNotCovered]), figure(K::PoiX),
            figure(K::PoiY), figure(K::PoiZ), figure(K::PoiLat), figure(K::PoiLng), figure(K::PoiZoomMin),
            figure(K::PoiZoomMax), intField(p, keys[K::PoiZIndex]), std::move(markerImage), std::move(cachedMarker),
            textField(p, keys[K::PoiPinImage]), textField(p, keys[K::PoiImage]), textField(p, keys[K::PoiExternalId]),
            std::move(lastStep), typedIntList(arrayOrEmpty(p, keys[K::PoiNodeIds].name)),
            untypedIntList(arrayOrEmpty(p, keys[K::PoiCategoryIds].name), keys[K::PoiCategoryIds].name),
            std::move(schedules), intField(p, keys[K::PoiBrandId]));
        // The last POI with an id wins the index; the list keeps them all.
        store.poiIndex.insert_or_assign(id, store.pois.back());
    }
    store.setUserDefaultString("POI_MARKER_KEY", store.convertMapIntoString(cache));
}

// Reads a category's own members but not its children. Those have to wait, because they need a
// parent address that exists only once the caller has put this category into the index.
Data::PoiCategory VenueDocumentReader::parseCategory(const Value& c, const char* cacheKeyFormat,
                                                     Data::PoiCategory* parent) {
    const auto& keys = K::category;
    int id = intField(c, keys[K::CategoryId]);
    std::string image = textField(c, keys[K::CategoryImage]);
    // The format separates two kinds of key: id 4 gives CACHE_POI_CAT_4 at the top level and
    // CACHE_POI_SUB_CAT_4 below it. cachedValue has to see image before it is moved.
    std::string cached = store.cachedValue(formatKey(cacheKeyFormat, id), image);
    Data::LocalizedText names;
    if (const Value* n = J::findMember(c, keys[K::CategoryName].name)) names = parseLocalizedMap(*n);
    return Data::PoiCategory(id, textField(c, keys[K::CategoryExternalId]), std::move(names), std::move(image),
                             std::move(cached), flagField(c, keys[K::CategoryHasDetails]),
                             flagField(c, keys[K::CategoryInvisible]), flagField(c, keys[K::CategoryUnsearchable]),
                             flagField(c, keys[K::CategoryStartPoint]), flagField(c, keys[K::CategoryOversea]),
                             flagField(c, keys[K::CategoryLandmark]), parent);
}

namespace {
// Nesting level of the category being read; per thread, as separate stores may load at once.
thread_local int categoryDepth = 0;
} // namespace

void VenueDocumentReader::parseCategories(const Value& root) {
    if (!hasMember(root, "poi_categories")) return;
    const Value& list = arrayOrEmpty(root, "poi_categories");
    store.poiCategories.clear();
    store.poiCategoryIndex.clear();
    store.poiCategories.reserve(list.Size());
    for (const Value& c : list.GetArray()) {
        Data::PoiCategory category = parseCategory(c, "CACHE_POI_CAT_%i", nullptr);
        // The index gets its own copy first, because the address of that copy becomes the parent
        // of the children. More entries are added while the children are read, so the index must
        // be a container that does not move its elements on insertion.
        auto entry = store.poiCategoryIndex.emplace(category.getId(), category).first;
        if (const Value* subs = J::findMember(c, K::subCategories)) {
            // Depth 1 stands for the first list below the top level; parsePOISubCategories raises
            // it by one for each list further down.
            categoryDepth = 1;
            entry->second.setSubCategories(parsePOISubCategories(&entry->second, *subs));
            categoryDepth = 0;
        }
        // The local category was not given the children, so the list entry has an empty
        // subCategories; the children hang on the index entry with the same id.
        store.poiCategories.push_back(std::move(category));
    }
}

std::vector<Data::PoiCategory> VenueDocumentReader::parsePOISubCategories(Data::PoiCategory* parent,
                                                                          const Value& value) {
    std::vector<Data::PoiCategory> children;
    if (!value.IsArray()) {
        Log::write(LogPriority::Warn, kLogTag, "JSON member \"sub_categories\" is not an array; read as empty");
        return children;
    }
    // Checked before a child is read: with the limit at 64, the lists at depth 1 to 64 are read
    // and one at depth 65 comes back empty. The categories above the cut are kept.
    if (categoryDepth > kMaxTreeDepth) {
        Log::write(LogPriority::Warn, kLogTag, "POI categories nested deeper than %d levels; the rest is dropped",
                   kMaxTreeDepth);
        return children;
    }
    children.reserve(value.Size());
    for (const Value& c : value.GetArray()) {
        Data::PoiCategory child = parseCategory(c, "CACHE_POI_SUB_CAT_%i", parent);
        // If the id is already known, emplace leaves the earlier entry alone and returns it, and
        // the children read next are set on that entry.
        auto entry = store.poiCategoryIndex.emplace(child.getId(), child).first;
        if (const Value* subs = J::findMember(c, K::subCategories)) {
            // Raised and lowered around the call, so siblings read after this child see the same
            // depth as before.
            ++categoryDepth;
            entry->second.setSubCategories(parsePOISubCategories(&entry->second, *subs));
            --categoryDepth;
        }
        // As at the top level, the child goes into the list without its own children; deeper
        // levels are reached through the index by id.
        children.push_back(std::move(child));
    }
    return children;
}

namespace {

// Reads one level of areas and calls itself for the next. Sub-areas are handed to their parent by
// value and enter no index here, so they can be finished before the parent is built and then moved
// into it. The depth is a plain argument for the same reason, and key serves the log text alone.
std::vector<Data::Area> parseAreaLevel(DataManager& store, const Value& value, int depth, const char* key) {
    std::vector<Data::Area> result;
    if (!value.IsArray()) {
        Log::write(LogPriority::Warn, kLogTag, "JSON member \"%s\" is not an array; read as empty", key);
        return result;
    }
    // Depth starts at 0 for the top list, so the top level and 64 levels of sub-areas below it are
    // read, the same reach as for categories.
    if (depth > kMaxTreeDepth) {
        Log::write(LogPriority::Warn, kLogTag, "areas nested deeper than %d levels; the rest is dropped",
                   kMaxTreeDepth);
        return result;
    }
    result.reserve(value.Size());
    for (const Value& a : value.GetArray()) {
        std::vector<std::vector<int>> coordinates;
        if (const Value* points = J::findMember(a, K::areaCoordinates)) {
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
        if (const Value* subs = J::findMember(a, K::subAreas)) {
            subAreas = parseAreaLevel(store, *subs, depth + 1, K::subAreas);
        }
        const auto& keys = K::area;
        Data::LocalizedText name;
        // This function is not a member of the reader, so the texts go through the store's
        // parseLocalizedMap.
        if (const Value* n = J::findMember(a, keys[K::AreaName].name)) name = store.parseLocalizedMap(*n);
        result.emplace_back(intField(a, keys[K::AreaId]), intField(a, keys[K::AreaMapId]),
                            flagField(a, keys[K::AreaRestricted]), textField(a, keys[K::AreaExternalId]),
                            std::move(subAreas), std::move(name), std::move(coordinates));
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
        const Value* content = J::findMember(element, K::textContent);
        // A missing or null content means no text in that language and is passed over silently;
        // the log below is for malformed elements.
        if (!content || content->IsNull()) continue;
        const Value* language = J::findMember(element, K::textLanguageId);
        if (!language || !language->IsInt() || !content->IsString()) {
            Log::write(LogPriority::Warn, kLogTag,
                       "localised text element without an integer \"language_id\" and a string \"content\"; skipped");
            continue;
        }
        // Two elements with the same language leave the later text: "A" and then "B" for language
        // 1 gives "B".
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
    const auto& keys = K::schedule;
    for (const Value& s : value.GetArray()) {
        std::vector<int> days;
        // 0 stays in place when days_of_week is present, even if that member is of the wrong kind;
        // the date group is read just when it is absent. A rule from this reader thus names
        // weekdays or a date group, not both.
        int dateGroupId = 0;
        if (const Value* list = J::findMember(s, keys[K::ScheduleDaysOfWeek].name)) {
            if (list->IsArray()) {
                days = typedIntList(*list);
            } else {
                Log::write(LogPriority::Warn, kLogTag, "JSON member \"days_of_week\" is not an array; read as empty");
            }
        } else {
            dateGroupId = intField(s, keys[K::ScheduleDateGroupId]);
        }
        // Times go in as text, without a check of their form. ScheduleParser parses them when the
        // rule is evaluated, so an empty start time fails "%H:%M" there and the rule is ignored.
        schedules.emplace_back(textField(s, keys[K::ScheduleStartsAt]), textField(s, keys[K::ScheduleEndsAt]),
                               dateGroupId, std::move(days));
    }
    return schedules;
}

} // namespace Velm
