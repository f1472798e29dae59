/*
 * Keeps one venue in memory and answers queries on it. A load parses the JSON text, swaps it in,
 * builds the records, hands each node its outgoing paths and builds the routing graph, all under
 * storeMutex; it then tells the listeners with that lock released and finally reads the built-in
 * floor table. A text that is refused changes nothing in the store. Between loads, live queue
 * times overwrite path durations and can rebuild the graph, while version numbers mark changes to
 * paths and areas. The rest is a small key/value cache kept by the host, with its text format, and
 * linear lookups by id.
 */
#include "data/DataManager.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <unordered_map>

#include "data/BuiltInFloorTable.h"
#include "data/JSONMemberTable.h"
#include "data/JSONValueHelper.h"
#include "data/JsonText.h"
#include "data/VenueDocumentReader.h"
#include "data/VenueFigures.h"
#include "host/GuardedHostCall.h"
#include "host/HostServices.h"
#include "platform/Log.h"
#include "routing/VertexMap.h"
#include "util/MapScaleSeam.h"

namespace Velm {

using Platform::Log;
using Platform::LogPriority;
using J = JSONValueHelper;
using rapidjson::Value;

namespace {
constexpr const char* kLogTag = "DataManager";
} // namespace

// The function-local static makes creation happen once, even with several threads calling. The
// instance is not deleted, so it remains usable during process exit. If the allocation fails, null
// is kept and returned from then on.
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

// buildGraph() creates vertexMap with new and this store owns it. Deleting null is harmless, so a
// store that has loaded nothing needs no check.
DataManager::~DataManager() { delete vertexMap; }

namespace {
// Building/floor records outlive every load and every store: pointers handed out stay valid.
std::vector<std::unique_ptr<Data::DynamicFloorData>>& floorAreaArena() {
    // Allocated once and not freed, so the records also survive static destruction at exit. When
    // the vector grows it moves the unique_ptrs and not the records, which keeps their addresses
    // fixed.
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

void DataManager::parseJson(const std::string& text, bool quiet) { loadVenueText(text, quiet); }

// Gives the text away so that its memory can be released before the records are built. Both
// overloads drop the load result, so a caller who needs the reason for a refusal must use
// loadVenueText().
void DataManager::parseJson(std::string&& text, bool quiet) { loadVenueText(std::move(text), quiet); }

Data::VenueLoadResult DataManager::loadVenueFile(const std::string& path, bool quiet) {
    Data::VenueLoadResult result;
    struct stat st {};
    std::string text;
    // Directories are ruled out here because on some systems a stream opens on one without an
    // error.
    bool readable = ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    if (readable) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream buffer;
        buffer << in.rdbuf();
        // A failed open leaves the fail bit set on the stream and so counts as unreadable. An
        // empty file does not: it goes on to the parser as an empty text.
        readable = static_cast<bool>(in) || in.eof();
        text = buffer.str();
    }
    if (!readable) {
        result.status = Data::VenueLoadResult::Status::Unreadable;
        result.message = "cannot read " + path + "; the loaded venue is kept";
        Log::write(LogPriority::Warn, kLogTag, "loadVenueFile: %s", result.message.c_str());
        return result;
    }
    return loadVenueText(std::move(text), quiet);
}

// Leaves the caller's text untouched, so text and parsed document are in memory together for the
// whole load. The overload taking an rvalue avoids that for large venues.
Data::VenueLoadResult DataManager::loadVenueText(const std::string& text, bool quiet) {
    Log::console("testLog: parseJson start");
    rapidjson::Document parsed;
    const Data::JsonParseResult parse = Data::parseJsonText(text, parsed);
    return loadParsedVenue(parsed, parse, quiet);
}

Data::VenueLoadResult DataManager::loadVenueText(std::string&& text, bool quiet) {
    Log::console("testLog: parseJson start");
    rapidjson::Document parsed;
    const Data::JsonParseResult parse = Data::parseJsonText(text, parsed);
    // The document holds everything now; the text goes before the records are built.
    std::string().swap(text);
    return loadParsedVenue(parsed, parse, quiet);
}

// The refusals come before the lock and before any member is touched, which is what makes "the
// loaded venue is kept" true. Past them there is no way back to the previous venue.
Data::VenueLoadResult DataManager::loadParsedVenue(rapidjson::Document& parsed, const Data::JsonParseResult& parse,
                                                   bool quiet) {
    using Status = Data::VenueLoadResult::Status;
    Data::VenueLoadResult result;
    const auto refuse = [&](Status status, const std::string& message) {
        result.status = status;
        result.message = message + "; the loaded venue is kept";
        Log::write(LogPriority::Warn, kLogTag, "parseJson: %s", result.message.c_str());
        return result;
    };
    // Tested ahead of parse.ok so that excessive nesting gets its own status and is not reported
    // as a plain syntax error.
    if (parse.tooDeep) {
        return refuse(Status::TooDeep,
                      "the venue text nests deeper than " + std::to_string(Data::kMaxJsonDepth) + " levels");
    }
    if (!parse.ok) {
        result.offset = parse.offset;
        return refuse(Status::NotJson, "the venue text is not valid JSON (error " +
                                           std::to_string(static_cast<int>(parse.code)) + " at offset " +
                                           std::to_string(parse.offset) + ")");
    }
    if (!parsed.IsObject()) return refuse(Status::NotAnObject, "the venue document is not a JSON object");
    {
        // Held across the swap, the records, the path attachment and the graph, so another thread
        // that takes storeMutex cannot meet new nodes with old paths. The block closes before the
        // listeners run, so this load does not hold the lock while outside code executes.
        std::lock_guard<std::recursive_mutex> lock(storeMutex);
        // Afterwards parsed holds the previous document, which the next swap moves into a
        // temporary that dies at the end of its statement.
        document.Swap(parsed);
        // The previous document goes now rather than after the new records are built.
        rapidjson::Document().Swap(parsed);
        Data::VenueFigureLog figures;
        loadRecords(document);
        attachPathsToNodes();
        buildGraph();
        // A quiet load leaves the flag as it was: it does not set it, and does not clear it after
        // an earlier normal load.
        if (!quiet) dataReady = true;
    }
    if (!quiet) {
        // A listener may add or remove listeners while being told: the ones registered
        // now are told in order, except any that an earlier one removed (it may be gone).
        std::vector<DataRefreshListener*> toTell = listeners;
        for (DataRefreshListener* listener : toTell) {
            if (!listener) continue;
            // Compares pointers without following them, so a destroyed listener does no harm here.
            // With A, B and C registered, if A removes B and adds D, then C is told next; B is
            // skipped, and D waits for the next load.
            if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end()) continue;
            listener->onDataUpdated();
        }
    }
    {
        std::lock_guard<std::recursive_mutex> lock(storeMutex);
        loadDynamicFloorData();
    }
    Log::console("testLog: parseJson end");
    // Locked again because listeners or other threads may have changed the lists meanwhile; the
    // counts describe the store as it is now. On success the status keeps its default value.
    std::lock_guard<std::recursive_mutex> lock(storeMutex);
    result.nodes = nodes.size();
    result.paths = paths.size();
    result.pois = pois.size();
    return result;
}

// Both version numbers move before the records are read, so anything derived from the earlier
// paths or areas can be recognised as stale.
void DataManager::loadRecords(const Value& root) {
    notePathsChanged();
    noteAreasChanged();
    VenueDocumentReader(*this).loadRecords(root);
}

// This and the three parsers below run on a short-lived reader bound to this store.
// loadDynamicFloorData() uses this one for the area names.
Data::LocalizedText DataManager::parseLocalizedMap(const Value& value) {
    return VenueDocumentReader(*this).parseLocalizedMap(value);
}

std::vector<Data::Schedule> DataManager::parseSchedule(const Value& value) {
    return VenueDocumentReader(*this).parseSchedule(value);
}

std::vector<Data::Area> DataManager::parseArea(const Value& value) {
    return VenueDocumentReader(*this).parseArea(value);
}

std::vector<Data::PoiCategory> DataManager::parsePOISubCategories(Data::PoiCategory* parent, const Value& value) {
    return VenueDocumentReader(*this).parsePOISubCategories(parent, value);
}

// Groups path indices by start node in one flat array, of which each node gets a start and a
// count. Take nodes with ids 10, 11, 12 and paths starting at 11, 10, 11, 99. The owners are 1, 0,
// 1 and none; the counts add up to starts 0, 1, 3, 3; the order becomes 1, 0, 2. Node 0 gets one
// path, node 1 gets two, node 2 gets none, and the path from 99 belongs to no node.
void DataManager::attachPathsToNodes() {
    // Linear in nodes + paths: each path goes to the first node with its start id, in list order.
    constexpr uint32_t kNoNode = static_cast<uint32_t>(-1);
    // Node ids are usually about 1..n: then a plain table finds a node, else a hash map does.
    int lowest = 0, highest = -1;
    for (const Data::Node& node : nodes) {
        // highest below lowest means no node has been seen yet; the first node then sets both.
        // With no nodes at all the span stays 0 and the empty hash map is used.
        if (highest < lowest) lowest = highest = node.getId();
        lowest = std::min(lowest, node.getId());
        highest = std::max(highest, node.getId());
    }
    // Computed in 64 bits because the distance between two extreme int ids does not fit in an int.
    const int64_t span = static_cast<int64_t>(highest) - lowest + 1;
    // Bounds the table by the number of nodes, so a few far-apart ids cannot demand huge memory. A
    // hundred nodes with ids 1 to 100 span 100, under the limit of 264; two nodes with ids 1 and
    // 1000000 exceed their limit of 68 and use the map.
    const bool dense = span > 0 && span <= 2 * static_cast<int64_t>(nodes.size()) + 64;
    std::vector<uint32_t> byId(dense ? static_cast<size_t>(span) : 0, kNoNode);
    std::unordered_map<int, uint32_t> byIdSparse;
    if (!dense) byIdSparse.reserve(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        const int id = nodes[i].getId();
        if (!dense) {
            // emplace keeps an existing entry, so the first node with a repeated id wins, just as
            // the kNoNode test ensures for the table.
            byIdSparse.emplace(id, static_cast<uint32_t>(i));
        } else if (byId[static_cast<size_t>(id - lowest)] == kNoNode) {
            byId[static_cast<size_t>(id - lowest)] = static_cast<uint32_t>(i);
        }
    }
    const auto firstNodeWithId = [&](int id) {
        if (!dense) {
            auto it = byIdSparse.find(id);
            return it == byIdSparse.end() ? kNoNode : it->second;
        }
        // A path may name a start id outside the range of the nodes, which would index past the
        // table.
        if (id < lowest || id > highest) return kNoNode;
        return byId[static_cast<size_t>(static_cast<int64_t>(id) - lowest)];
    };
    std::vector<uint32_t> owner(paths.size(), kNoNode);
    // starts[i] becomes the first shelf position of node i's paths.
    std::vector<uint32_t> starts(nodes.size() + 1, 0);
    for (size_t j = 0; j < paths.size(); ++j) {
        const uint32_t node = firstNodeWithId(paths[j].getStartNodeId());
        if (node == kNoNode) continue;
        owner[j] = node;
        // Counted one slot further on, so that the running sum below turns counts into start
        // positions and the last element into the total.
        ++starts[node + 1];
    }
    for (size_t i = 0; i < nodes.size(); ++i) starts[i + 1] += starts[i];
    std::vector<uint32_t> order(starts.back());
    // A separate write cursor per node; starts must stay intact for the final loop. Paths are
    // visited in list order, so each node's group keeps that order.
    std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
    for (size_t j = 0; j < paths.size(); ++j) {
        if (owner[j] != kNoNode) order[next[owner[j]]++] = static_cast<uint32_t>(j);
    }
    // Every node is new at this point, so nothing reads the previous shelf.
    pathShelf = std::make_unique<Data::PathShelf>(paths, std::move(order));
    // Runs after the new shelf is in place, because the nodes refer to that shelf object from here
    // on.
    for (size_t i = 0; i < nodes.size(); ++i) nodes[i].referToPaths(*pathShelf, starts[i], starts[i + 1] - starts[i]);
}

// Takes no lock itself; both callers in this file hold storeMutex. Later calls update the existing
// map, so its address stays the same across loads.
void DataManager::buildGraph() {
    if (!vertexMap) {
        vertexMap = new Routing::VertexMap(nodes, paths);
    } else {
        vertexMap->updateByNodesAndPaths(nodes, paths);
    }
}

// The list is cleared first, so either early return leaves it empty. Each successful call adds a
// fresh set of records to the arenas and lists only those.
void DataManager::loadDynamicFloorData() {
    // Records handed out by earlier loads stay alive: their pointers may still be held.
    dynamicFloorData.clear();
    static std::mutex arenaMutex; // the arena is shared by every store instance
    // Taken while the caller already holds storeMutex. Keep that order, as code taking the two the
    // other way round could deadlock.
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
                // The type and size tests must come first, because RapidJSON asserts on a wrong
                // type or index. [602, 760] is kept, [602.5, 760] is dropped, and numbers after
                // the second are ignored.
                if (p.IsArray() && p.Size() >= 2 && p[0].IsInt() && p[1].IsInt()) {
                    outline.push_back({p[0].GetInt(), p[1].GetInt()});
                }
            }
        }
        // Only the list of floor pointers moves into the record; the floors themselves remain
        // owned by floorArena().
        floorAreaArena().push_back(std::make_unique<Data::DynamicFloorData>(position++, std::move(name),
                                                                            std::move(floors), std::move(outline)));
        dynamicFloorData.push_back(floorAreaArena().back().get());
    }
}

// ---------------------------------------------------------------------------
// Listeners

void DataManager::addRefreshListener(DataRefreshListener* listener, int atEnd) {
    // Zero puts the listener in front, so it is told before those already registered. Nothing is
    // checked for duplicates: a listener added twice is told twice. The pointers are not owned.
    if (atEnd != 0) {
        listeners.push_back(listener);
    } else {
        listeners.insert(listeners.begin(), listener);
    }
}

void DataManager::removeRefreshListener(DataRefreshListener* listener) {
    // Drops every registration of this listener; one that is not registered changes nothing.
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

// Called by a listener during a load, this also ends that round, since each remaining listener is
// looked up in the now empty list.
void DataManager::removeAllRefreshListener() { listeners.clear(); }

// ---------------------------------------------------------------------------
// Host key/value cache

std::string DataManager::getUserDefaultString(const std::string& key, const std::string& defaultValue) {
    // A host that throws counts as one without a store: the cache starts empty.
    std::optional<std::string> answer = Host::guardedHostCall(
        kLogTag, [&] { return "the stored text of " + key; }, "failed", std::optional<std::string>(),
        [&] { return Host::hostServices()->getUserDefaultString(key, defaultValue); });
    // defaultValue is only passed on to the host for a missing key; it is not what the caller gets
    // here.
    if (!answer) {
        Log::debug(kLogTag, "getUserDefaultString: the host has no key/value store");
        return std::string();
    }
    Log::console("testLog: get userdefaultString sCahr %s", answer->c_str());
    return *answer;
}

std::string DataManager::setUserDefaultString(const std::string& key, const std::string& value) {
    std::optional<std::string> answer = Host::guardedHostCall(
        kLogTag, [&] { return "storing " + key; }, "failed", std::optional<std::string>(),
        [&] { return Host::hostServices()->setUserDefaultString(key, value); });
    if (!answer) {
        Log::debug(kLogTag, "setUserDefaultString: the host has no key/value store");
        return std::string();
    }
    Log::console("testLog: set userdefaultString sCahr %s", answer->c_str());
    return *answer;
}

std::string DataManager::cachedValue(const std::string& key, const std::string& current) {
    // "no key" is passed as the default and so marks a missing entry, whereupon current is stored
    // and returned. Otherwise the stored text wins over current. A stored text that is itself "no
    // key" counts as missing and is replaced.
    std::string answer = getUserDefaultString(key, "no key");
    if (answer != "no key") return answer;
    setUserDefaultString(key, current);
    return current;
}

std::pair<std::string, std::string> DataManager::getMapPair(const std::string& text) {
    // Splits at the first ";" only, so "a;b;c" gives "a" and "b;c". A piece without one becomes
    // the pair "fail", "fail".
    size_t split = text.find(';');
    if (split == std::string::npos) return {"fail", "fail"};
    return {text.substr(0, split), text.substr(split + 1)};
}

// Writes key;value, for each entry: a=1 and b=2 become "a;1,b;2,", 8 characters, the two extra per
// entry being the separators. For the text to read back unchanged, keys must contain neither ";"
// nor "," and values no ",".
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

// Reverses convertMapIntoString(): "a;1,b;2," gives a=1 and b=2, and offering "b;2" again changes
// nothing. If a key repeats, its first value stays. A text without any comma, the empty one
// included, yields the single entry fail=fail, so an empty map does not survive the round trip.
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

void DataManager::updatePathTime(const std::string& queueKey, float time, bool rebuildGraph, bool apiDuration) {
    std::lock_guard<std::recursive_mutex> lock(storeMutex);
    // A live queue time is outside input like the venue's own durations: a negative
    // or non-finite one would give the search a weight it cannot order by.
    double seconds = static_cast<double>(time);
    // A refused time leaves durations and version alone, but the graph is still rebuilt if the
    // caller asked for it.
    if (!std::isfinite(seconds) || seconds < 0.0) {
        Log::write(LogPriority::Warn, kLogTag, "updatePathTime: queue time %g s for %s refused; durations kept",
                   seconds, queueKey.c_str());
    } else {
        if (seconds > Data::kMaxVenueSeconds) {
            Log::write(LogPriority::Warn, kLogTag, "updatePathTime: queue time %g s for %s; using %g", seconds,
                       queueKey.c_str(), Data::kMaxVenueSeconds);
            seconds = Data::kMaxVenueSeconds;
        }
        for (size_t j = 0; j < paths.size(); ++j) {
            Data::Path& path = paths[j];
            if (path.getQueueTimeKey() != queueKey) continue;
            // The nodes keep the paths as loaded.
            if (pathShelf) pathShelf->keepLoadedValue(static_cast<uint32_t>(j));
            // Must follow keepLoadedValue(), which needs the path before its loaded duration is
            // overwritten.
            path.setDurationTime(seconds);
            path.apiDuration = apiDuration;
        }
        // The version moves for every accepted time, even if no path carries the key.
        notePathsChanged();
    }
    // To apply several queue times, pass false for all but the last, and the graph is built once.
    if (rebuildGraph) buildGraph();
}

void DataManager::notePathsChanged() {
    // One counter serves all stores, so two stores do not share a version number. The first number
    // given out is 1. Areas have a counter of their own, so a live queue time does not make area
    // data look stale.
    static std::atomic<uint64_t> counter{0};
    pathsVersion_ = ++counter;
}

void DataManager::noteAreasChanged() {
    static std::atomic<uint64_t> counter{0};
    areasVersion_ = ++counter;
}

// Returns a pointer into the list and not a copy, so do not keep it across a load. With repeated
// ids the first record wins, unlike in the promotion lookups below.
const Data::POI* DataManager::findPoiById(int id) const {
    for (const Data::POI& poi : pois) {
        if (poi.getId() == id) return &poi;
    }
    return nullptr;
}

Data::Promotion* DataManager::findPromotionByPromotionID(int id) {
    // Searched from the back, so the last of several promotions with the same id is found: with
    // ids 4, 7, 4, asking for 4 gives the third.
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

// Goes from the device's major to its group and from there to a promotion of that group, taking
// the last match in both lists. With major 5 listed first in group 2 and later in group 3, only
// group 3 is tried.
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
    // A group id of 0 or less counts as no group; without this test it could match a promotion
    // that carries the same value.
    if (!found || groupId <= 0) return nullptr;
    for (auto it = promotions.rbegin(); it != promotions.rend(); ++it) {
        if (it->getDeviceGroupId() == groupId) return &*it;
    }
    return nullptr;
}

} // namespace Velm
