/*
 * Checks a venue document for faults and returns them as a list of issues with their positions,
 * beside a summary of the contents. The text is parsed first, and a syntax fault ends the check
 * with one issue giving line and column. Otherwise one Checker walks the parsed document section
 * by section, testing value kinds against the VenueKeys tables and then the references between
 * sections. Earlier sections leave ids in its members for later ones to look up, so the order of
 * the walk matters. It ends with a search of the path graph for the POIs that can be reached.
 */
#include "VenueChecker.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "data/JsonText.h"
#include "data/VenueKeys.h"
#include "platform/FileUtils.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>

namespace Velm::Tools {

// Gives one printable line such as "error: nodes[3].map_id: node 7 is on unknown floor 9". An
// issue about the document as a whole has an empty position, and then the middle part is left out.
std::string VenueIssue::line() const {
    std::string s = severity == Severity::Error ? "error: " : "warning: ";
    if (!where.empty()) s += where + ": ";
    return s + message;
}

std::size_t VenueCheckResult::errors() const {
    return static_cast<std::size_t>(std::count_if(
        issues.begin(), issues.end(), [](const VenueIssue& i) { return i.severity == VenueIssue::Severity::Error; }));
}

// Relies on there being two severities: whatever is not an error counts as a warning. A third one
// would need its own count here.
std::size_t VenueCheckResult::warnings() const { return issues.size() - errors(); }

// True when the n characters starting at from are decimal digits. The bounds test comes before the
// character is read, so a string that is too short gives false.
static bool digits(const std::string& s, std::size_t from, std::size_t n) {
    for (std::size_t i = from; i < from + n; ++i)
        if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
    return true;
}

// Accepts exactly HH:MM on a 24-hour clock: "23:59" passes, "24:00" and "9:30" do not. The digit
// tests must come before the arithmetic, which takes each character to be '0' to '9'.
bool isClockTime(const std::string& s) {
    if (s.size() != 5 || s[2] != ':' || !digits(s, 0, 2) || !digits(s, 3, 2)) return false;
    int h = (s[0] - '0') * 10 + (s[1] - '0'), m = (s[3] - '0') * 10 + (s[4] - '0');
    return h < 24 && m < 60;
}

// Accepts exactly YYYY-MM-DD for a day that exists. Once the digits are checked, std::stoi gets
// two or four digits and so can neither throw nor overflow.
bool isCalendarDate(const std::string& s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-' || !digits(s, 0, 4) || !digits(s, 5, 2) || !digits(s, 8, 2))
        return false;
    int y = std::stoi(s.substr(0, 4)), m = std::stoi(s.substr(5, 2)), d = std::stoi(s.substr(8, 2));
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month has to be checked before it indexes the table of days below.
    if (m < 1 || m > 12 || d < 1) return false;
    // Gregorian leap years: 2024-02-29 passes because 2024 divides by 4, while 1900-02-29 fails
    // because 1900 divides by 100 but not by 400.
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

namespace {

using Value = rapidjson::Value;

// The loader's own key kinds: the checker checks by the tables the loader reads by.
using Kind = Velm::Data::VenueKeyKind;
namespace Keys = Velm::Data::VenueKeys;

const char* kindName(Kind k) {
    // There is no default label, so a compiler can warn when a kind is added without a text here.
    // The "?" after the switch is for values outside the cases.
    switch (k) {
    case Kind::Int:
        return "an integer";
    case Kind::Number:
        return "a number";
    case Kind::Bool:
        return "true or false";
    case Kind::String:
        return "a string";
    case Kind::IntList:
        return "an array of integers";
    case Kind::Localised:
        return "an array of {language_id, content} objects";
    case Kind::Schedules:
        return "an array of schedule objects";
    case Kind::Array:
        return "an array";
    }
    return "?";
}

// Says what was found, for the second half of an "expected ..., found ..." message. IsInt is asked
// before IsNumber, so a whole number that reaches the later test does not fit an int: 2147483648
// is "an integer out of range", while 3.0 is stored as a double and called fractional.
const char* typeName(const Value& v) {
    if (v.IsNull()) return "null";
    if (v.IsBool()) return "a boolean";
    if (v.IsInt()) return "an integer";
    if (v.IsNumber()) return v.IsDouble() ? "a fractional number" : "an integer out of range";
    if (v.IsString()) return "a string";
    if (v.IsArray()) return "an array";
    return "an object";
}

std::string at(const std::string& base, std::size_t i) { return base + "[" + std::to_string(i) + "]"; }

class Checker {
public:
    // Both references are kept, not copied, so the result and the options must outlive the
    // checker. The id sets and maps grow during run(), so an instance serves one document.
    Checker(VenueCheckResult& r, const VenueCheckOptions& o) : r_(r), opt_(o) {}

    void error(const std::string& where, const std::string& msg) {
        r_.issues.push_back({VenueIssue::Severity::Error, where, msg});
    }
    void warning(const std::string& where, const std::string& msg) {
        r_.issues.push_back({VenueIssue::Severity::Warning, where, msg});
    }

    // Reports a value of the wrong kind and returns false. For the list kinds true means just that
    // the value is an array: faulty elements are reported one by one but do not change the answer,
    // so callers may loop over the array but must test each element again before reading it.
    bool kindOk(const Value& v, Kind k, const std::string& where) {
        switch (k) {
        case Kind::Int:
            if (v.IsInt()) return true;
            break;
        case Kind::Number:
            if (v.IsNumber()) return true;
            break;
        case Kind::Bool:
            if (v.IsBool()) return true;
            break;
        case Kind::String:
            if (v.IsString()) return true;
            break;
        case Kind::Array:
            if (v.IsArray()) return true;
            break;
        case Kind::IntList:
            if (v.IsArray()) {
                for (rapidjson::SizeType i = 0; i < v.Size(); ++i)
                    if (!v[i].IsInt()) error(at(where, i), std::string("expected an integer, found ") + typeName(v[i]));
                return true;
            }
            break;
        case Kind::Localised:
            if (v.IsArray()) {
                for (rapidjson::SizeType i = 0; i < v.Size(); ++i) {
                    const Value& e = v[i];
                    std::string w = at(where, i);
                    if (!e.IsObject()) {
                        error(w, std::string("expected a {language_id, content} object, found ") + typeName(e));
                        continue;
                    }
                    // Members are looked up before they are read, as operator[] on a missing
                    // member is an assertion failure in RapidJSON.
                    if (!e.HasMember("language_id") || !e["language_id"].IsInt())
                        error(w + ".language_id", "expected an integer language id");
                    // A null content passes like an absent one; other values that are not strings
                    // are errors.
                    if (e.HasMember("content") && !e["content"].IsString() && !e["content"].IsNull())
                        error(w + ".content", std::string("expected a string, found ") + typeName(e["content"]));
                }
                return true;
            }
            break;
        case Kind::Schedules:
            if (v.IsArray()) {
                for (rapidjson::SizeType i = 0; i < v.Size(); ++i) schedule(v[i], at(where, i));
                return true;
            }
            break;
        }
        // Reached when the case above broke out, which means the value itself has the wrong type.
        error(where, std::string("expected ") + kindName(k) + ", found " + typeName(v));
        return false;
    }

    // Checks the members of o that its key table names. A key that is absent is no fault here, and
    // a key the table lacks is passed over; sections that need a member test for it themselves. N
    // is deduced from the table, so a longer table needs no change here.
    template <std::size_t N>
    void fields(const Value& o, const std::string& where, const Velm::Data::VenueKey (&keys)[N]) {
        for (const auto& k : keys) {
            auto m = o.FindMember(k.name);
            if (m != o.MemberEnd()) kindOk(m->value, k.kind, where + "." + k.name);
        }
    }

    // Checks one opening rule: both times must be present and valid, and the days come either from
    // a list of weekdays or from a date group.
    void schedule(const Value& s, const std::string& where) {
        if (!s.IsObject()) {
            error(where, std::string("expected a schedule object, found ") + typeName(s));
            return;
        }
        const auto& rule = Keys::schedule;
        for (const char* k : {rule[Keys::ScheduleStartsAt].name, rule[Keys::ScheduleEndsAt].name}) {
            auto m = s.FindMember(k);
            if (m == s.MemberEnd())
                error(where + "." + k, "missing; expected a time HH:MM");
            else if (!m->value.IsString())
                error(where + "." + k, std::string("expected a time HH:MM, found ") + typeName(m->value));
            else if (!isClockTime(m->value.GetString()))
                error(where + "." + k, std::string("'") + m->value.GetString() + "' is not a time HH:MM");
        }
        const std::string days = where + "." + rule[Keys::ScheduleDaysOfWeek].name;
        const std::string group = where + "." + rule[Keys::ScheduleDateGroupId].name;
        auto d = s.FindMember(rule[Keys::ScheduleDaysOfWeek].name);
        auto g = s.FindMember(rule[Keys::ScheduleDateGroupId].name);
        // The weekday list takes precedence: when days_of_week is present, even with a wrong type,
        // date_group_id is not looked at.
        if (d != s.MemberEnd()) {
            if (kindOk(d->value, Kind::IntList, days))
                for (rapidjson::SizeType i = 0; i < d->value.Size(); ++i)
                    if (d->value[i].IsInt() && (d->value[i].GetInt() < 0 || d->value[i].GetInt() > 7))
                        error(at(days, i), "a weekday is 0 to 7 (0 and 7 are Sunday)");
        } else if (g != s.MemberEnd()) {
            // Date groups are read near the end of run(), after sections that can hold schedules,
            // so the reference is put aside here and resolved there.
            if (kindOk(g->value, Kind::Int, group)) dateGroupRefs_.push_back({g->value.GetInt(), group});
        } else {
            warning(where, "neither days_of_week nor date_group_id: the rule never applies");
        }
    }

    // Each element must be an object; returns the objects with their positions.
    std::vector<std::pair<const Value*, std::string>> objects(const Value& root, const char* key) {
        // The pointers lead into the parsed document and hold as long as it is not changed. An
        // absent key gives an empty list without an issue. Elements that are not objects are
        // reported and left out, but the index in each position still counts them, so it matches
        // the place in the document.
        std::vector<std::pair<const Value*, std::string>> out;
        auto m = root.FindMember(key);
        if (m == root.MemberEnd()) return out;
        if (!m->value.IsArray()) {
            error(key, std::string("expected an array, found ") + typeName(m->value));
            return out;
        }
        out.reserve(m->value.Size());
        for (rapidjson::SizeType i = 0; i < m->value.Size(); ++i) {
            std::string w = at(key, i);
            if (!m->value[i].IsObject())
                error(w, std::string("expected an object, found ") + typeName(m->value[i]));
            else
                out.push_back({&m->value[i], w});
        }
        return out;
    }

    // Reads an integer member, or d when it is absent or not an int. The lookups of this kind
    // report nothing: wrong types are left to fields(), and a fallback keeps the rest of the
    // element checkable.
    static int intOr(const Value& o, const char* k, int d) {
        auto m = o.FindMember(k);
        return m != o.MemberEnd() && m->value.IsInt() ? m->value.GetInt() : d;
    }
    static std::string strOr(const Value& o, const char* k) {
        auto m = o.FindMember(k);
        return m != o.MemberEnd() && m->value.IsString() ? std::string(m->value.GetString(), m->value.GetStringLength())
                                                         : "";
    }
    // Outside text quoted in a message: at most 40 bytes, control bytes shown as '?'.
    static std::string printable(const std::string& s) {
        std::string out = s.substr(0, 40);
        for (char& c : out)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
        return s.size() > 40 ? out + "..." : out;
    }
    static bool boolOr(const Value& o, const char* k) {
        auto m = o.FindMember(k);
        return m != o.MemberEnd() && m->value.IsBool() && m->value.GetBool();
    }
    // Takes language id 1 as English and returns the content of the first entry with it, or an
    // empty string when there is none. The texts serve to name things in messages and in the
    // summary.
    static std::string english(const Value& o, const char* k) {
        auto m = o.FindMember(k);
        if (m == o.MemberEnd() || !m->value.IsArray()) return "";
        for (const auto& e : m->value.GetArray())
            if (e.IsObject() && intOr(e, "language_id", 0) == 1) return strOr(e, "content");
        return "";
    }

    // Reports ids that occur more than once. The map remembers where an id was first seen, and
    // each repeat is reported against that place: id 5 at nodes[0] and nodes[3] gives one error at
    // nodes[3].id that names nodes[0].id. Elements without an id come in as 0, so two of them
    // count as a repeat. The kept argument goes into the message and changes nothing in the check.
    template <class Key>
    void unique(const std::vector<std::pair<Key, std::string>>& ids, const char* what, const char* kept) {
        std::map<Key, std::string> first;
        for (const auto& [id, where] : ids) {
            auto [it, fresh] = first.emplace(id, where);
            if (!fresh) {
                std::string shown;
                // Must be if constexpr, because neither branch compiles for the other key type.
                if constexpr (std::is_same_v<Key, std::string>)
                    shown = "'" + id + "'";
                else
                    shown = std::to_string(id);
                error(where, std::string(what) + " " + shown + " repeats " + it->second + "; only the " + kept +
                                 " one is kept");
            }
        }
    }

    // Bounds the recursion of categories() and areas(), so that a deeply nested document cannot
    // use up the stack. The top array has depth 0, so arrays at depths 0 to 32 are walked and one
    // at depth 33 is reported.
    static constexpr int kMaxNesting = 32;

    // Walks the category tree, parents before children, and adds the ids of all levels to one
    // list, so a repeat is found even between different branches. It also fills startCategories_,
    // which the POI section uses to find the entrance.
    void categories(const Value& arr, const std::string& where, std::vector<std::pair<int, std::string>>& ids,
                    int depth = 0) {
        if (depth > kMaxNesting) {
            error(where,
                  "categories nest deeper than " + std::to_string(kMaxNesting) + " levels; the rest is not checked");
            return;
        }
        for (rapidjson::SizeType i = 0; i < arr.Size(); ++i) {
            std::string w = at(where, i);
            const Value& c = arr[i];
            if (!c.IsObject()) {
                error(w, std::string("expected an object, found ") + typeName(c));
                continue;
            }
            fields(c, w, Keys::category);
            int id = intOr(c, "id", 0);
            ids.push_back({id, w + ".id"});
            if (boolOr(c, "is_start_point")) startCategories_.insert(id);
            auto sub = c.FindMember("sub_categories");
            if (sub != c.MemberEnd() && kindOk(sub->value, Kind::Array, w + ".sub_categories"))
                categories(sub->value, w + ".sub_categories", ids, depth + 1);
        }
    }

    // Walks the area tree and counts areas of every level in the summary. The floors must have
    // been read before, or each area would seem to lie on an unknown one.
    void areas(const Value& arr, const std::string& where, int depth = 0) {
        if (depth > kMaxNesting) {
            error(where, "areas nest deeper than " + std::to_string(kMaxNesting) + " levels; the rest is not checked");
            return;
        }
        for (rapidjson::SizeType i = 0; i < arr.Size(); ++i) {
            std::string w = at(where, i);
            const Value& a = arr[i];
            if (!a.IsObject()) {
                error(w, std::string("expected an object, found ") + typeName(a));
                continue;
            }
            ++r_.summary.areas;
            fields(a, w, Keys::area);
            int mapId = intOr(a, "map_id", 0);
            if (!mapIds_.count(mapId)) warning(w + ".map_id", "area on unknown floor " + std::to_string(mapId));
            auto c = a.FindMember("coordinates");
            if (c != a.MemberEnd() && kindOk(c->value, Kind::Array, w + ".coordinates")) {
                for (rapidjson::SizeType k = 0; k < c->value.Size(); ++k) {
                    const Value& p = c->value[k];
                    std::string pw = at(w + ".coordinates", k);
                    // The size is tested before the entries, so p[0] and p[1] are read on arrays
                    // of exactly two.
                    if (!p.IsArray())
                        error(pw, std::string("expected a point [x, y], found ") + typeName(p));
                    else if (p.Size() != 2)
                        warning(pw, "a point has exactly two entries; this one is dropped");
                    else if (!p[0].IsInt() || !p[1].IsInt())
                        error(pw, "point coordinates must be integers");
                }
                // An empty outline passes without a warning; one or two entries do not enclose a
                // surface.
                if (c->value.Size() > 0 && c->value.Size() < 3)
                    warning(w + ".coordinates", "an outline needs at least three points");
            }
            auto sub = a.FindMember("sub_areas");
            if (sub != a.MemberEnd() && kindOk(sub->value, Kind::Array, w + ".sub_areas"))
                areas(sub->value, w + ".sub_areas", depth + 1);
        }
    }

    // Follows symbolic links and accepts regular files alone, so a directory named like a tile
    // counts as missing.
    static bool fileExists(const std::string& p) {
        struct stat st;
        return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }

    // The order of sections is fixed by what they look up: floors before nodes, areas and POIs;
    // nodes and path types before paths; categories before POIs; date groups after the sections
    // with schedules; reachability last. Moving a section ahead of one it depends on yields false
    // "unknown" or "missing" issues.
    void run(const Value& root) {
        // The member lookups below need an object, so nothing else can be checked on another type.
        if (!root.IsObject()) {
            error("", std::string("the document must be an object, found ") + typeName(root));
            return;
        }
        for (const auto& k : Keys::root) {
            auto m = root.FindMember(k.name);
            if (m != root.MemberEnd()) kindOk(m->value, k.kind, k.name);
        }
        if (root.HasMember("map_scale") && root["map_scale"].IsNumber() && root["map_scale"].GetDouble() <= 0)
            error("map_scale", "map pixels per metre must be above 0");
        if (!root.HasMember("map_scale")) warning("", "no map_scale: distances in metres cannot be derived");

        // Languages.
        std::vector<std::pair<std::string, std::string>> codes;
        for (const auto& [o, w] : objects(root, "languages")) {
            fields(*o, w, Keys::language);
            codes.push_back({strOr(*o, "code"), w + ".code"});
            r_.summary.languages.push_back({strOr(*o, "code"), intOr(*o, "id", 0)});
        }
        unique(codes, "language code", "last");
        // Asked only when the key is present, so a document without any languages key gets no
        // warning here.
        if (root.HasMember("languages") &&
            std::none_of(codes.begin(), codes.end(), [](const auto& c) { return c.first == "en"; }))
            warning("languages", "no \"en\" entry: venue texts have no fallback language");

        // Floors.
        std::vector<std::pair<int, std::string>> mapIdList;
        int defaults = 0;
        const std::string prefix = strOr(root, "tile_url_prefix");
        for (const auto& [o, w] : objects(root, "maps")) {
            fields(*o, w, Keys::map);
            FloorSummary fs;
            fs.id = intOr(*o, "id", 0);
            fs.name = strOr(*o, "name");
            fs.isDefault = boolOr(*o, "default");
            defaults += fs.isDefault ? 1 : 0;
            // The first floor marked default wins. The value 0 stands for "none yet", here as in
            // the node members below.
            if (fs.isDefault && !defaultMap_) defaultMap_ = fs.id;
            mapIdList.push_back({fs.id, w + ".id"});
            mapIds_.insert(fs.id);
            int tileSize = intOr(*o, "tile_size", 0);
            bool zoom0 = false;
            auto imgs = o->FindMember("map_images");
            if (imgs != o->MemberEnd() && kindOk(imgs->value, Kind::Array, w + ".map_images")) {
                for (rapidjson::SizeType i = 0; i < imgs->value.Size(); ++i) {
                    const Value& im = imgs->value[i];
                    std::string iw = at(w + ".map_images", i);
                    if (!im.IsObject()) {
                        error(iw, std::string("expected an object, found ") + typeName(im));
                        continue;
                    }
                    fields(im, iw, Keys::mapImage);
                    ++fs.levels;
                    int z = intOr(im, "zoom_level", 0), iwid = intOr(im, "width", 0), ihei = intOr(im, "height", 0);
                    // An image without zoom_level reads as level 0 and so satisfies the test for a
                    // base level after the loop.
                    zoom0 = zoom0 || z == 0;
                    if (iwid <= 0 || ihei <= 0) error(iw, "a tile level needs a width and a height above 0");
                    // Tiles are looked for only when a directory was given. The sizes must be
                    // above 0 because tilesOnDisk() divides by the tile size and derives its row
                    // and column counts from the others.
                    if (!opt_.tilesDir.empty() && tileSize > 0 && iwid > 0 && ihei > 0)
                        tilesOnDisk(fs.id, z, strOr(im, "version"), iwid, ihei, tileSize, iw);
                }
            }
            // A floor without images is an error in every case. The static_map flag excuses just
            // the missing zoom level 0, so a static floor with an image of level 1 alone passes.
            if (!fs.levels || (!zoom0 && !boolOr(*o, "static_map")))
                error(w, "floor " + std::to_string(fs.id) + " (" + fs.name +
                             ") has no tiles: no map image of zoom level 0");
            if (fs.levels && tileSize <= 0) error(w + ".tile_size", "tiles need a tile_size above 0");
            r_.summary.floors.push_back(fs);
        }
        unique(mapIdList, "map id", "first");
        if (defaults == 0 && !mapIdList.empty()) warning("maps", "no floor is marked default");
        // The key is there but gave no usable floor: an empty array, a wrong type, or elements
        // that are not objects.
        if (root.HasMember("maps") && mapIdList.empty()) error("maps", "the venue has no floors");
        if (!prefix.empty() && prefix.back() != '/')
            warning("tile_url_prefix", "the map id is appended directly; the prefix usually ends with '/'");

        // Nodes.
        std::vector<std::pair<int, std::string>> nodeIdList;
        auto nodes = objects(root, "nodes");
        nodeIdList.reserve(nodes.size());
        for (const auto& [o, w] : nodes) {
            fields(*o, w, Keys::node);
            int id = intOr(*o, "id", 0), mapId = intOr(*o, "map_id", 0);
            nodeIdList.push_back({id, w + ".id"});
            nodeMap_.emplace(id, mapId);
            if (!mapIds_.count(mapId))
                error(w + ".map_id", "node " + std::to_string(id) + " is on unknown floor " + std::to_string(mapId));
            // Candidates for the start of the reachability search when no POI marks the entrance:
            // the first node with an id other than 0, and the first such node on the default
            // floor.
            if (!firstNode_) firstNode_ = id;
            if (!defaultNode_ && mapId == defaultMap_) defaultNode_ = id;
        }
        r_.summary.nodes = nodes.size();
        unique(nodeIdList, "node id", "last");
        for (auto& fs : r_.summary.floors) fs.nodes = 0;
        {
            // Counted from the id map, so nodes sharing an id count once for their floor, while
            // summary.nodes counts each listed object. Two entries with id 5 give 2 there and 1
            // here. A floor without nodes gets 0, as operator[] creates a zero.
            std::unordered_map<int, std::size_t> perMap;
            for (const auto& [id, m] : nodeMap_) ++perMap[m];
            for (auto& fs : r_.summary.floors) fs.nodes = perMap[fs.id];
        }

        for (const auto& [o, w] : objects(root, "devices")) {
            ++r_.summary.devices;
            fields(*o, w, Keys::device);
        }
        for (const auto& [o, w] : objects(root, "uuids")) {
            fields(*o, w, Keys::uuid);
            // The table check passes over an absent member, so the presence of the content is
            // tested here.
            if (!o->HasMember(Keys::uuidContent) || !(*o)[Keys::uuidContent].IsString())
                error(w + ".content", "a UUID entry needs its content as a string");
        }
        for (const auto& [o, w] : objects(root, "map_device_types")) fields(*o, w, Keys::deviceType);
        for (const auto& [o, w] : objects(root, "markers")) {
            ++r_.summary.markers;
            fields(*o, w, Keys::marker);
        }
        for (const auto& [o, w] : objects(root, "promotions")) {
            ++r_.summary.promotions;
            fields(*o, w, Keys::promotion);
        }

        // Path types (needed before paths for the step-free view).
        std::vector<std::pair<int, std::string>> typeIds;
        bool haveType1 = false;
        for (const auto& [o, w] : objects(root, "path_types")) {
            fields(*o, w, Keys::pathType);
            int id = intOr(*o, "id", 0);
            typeIds.push_back({id, w + ".id"});
            haveType1 = haveType1 || id == 1;
            // The first entry of an id decides, in line with the "first" that unique() reports
            // below; emplace does the same for the name.
            if (!notForStepFree_.count(id)) notForStepFree_[id] = boolOr(*o, "not_for_disability");
            r_.summary.pathTypeNames.emplace(id, english(*o, "message"));
        }
        unique(typeIds, "path type id", "first");
        if (!haveType1) error("path_types", "no path type 1: every path's type is looked up there first");

        // Paths.
        auto paths = objects(root, "paths");
        std::vector<std::pair<int, std::string>> pathIds;
        pathIds.reserve(paths.size());
        adjacency_.reserve(nodeMap_.size());
        // The search graph keeps one edge per ordered pair of nodes, and the
        // path listed last gives its time: a second path with another time
        // silently overrides the first.
        std::map<std::pair<int, int>, std::pair<int, double>> firstPathOfPair;
        // Pairs are ordered, so a path from 3 to 4 and one from 4 to 3 do not clash. If path 10
        // from 3 to 4 takes 30 s and path 11 over the same pair takes 45 s, path 11 gets the
        // warning with "(45 s against 30 s)". Later paths are compared with the first one, and
        // equal times pass without a warning.
        for (const auto& [o, w] : paths) {
            fields(*o, w, Keys::path);
            int id = intOr(*o, "id", 0), type = intOr(*o, "path_type_id", 0);
            int s = intOr(*o, "start_node_id", 0), e = intOr(*o, "end_node_id", 0);
            pathIds.push_back({id, w + ".id"});
            // Counts paths with missing end nodes too, and those without a type under 0.
            ++r_.summary.pathTypesUsed[type];
            // Both ends are tested before the path is given up, so a path with two missing nodes
            // gets two errors. Such a path stays out of the duplicate test and the graph.
            bool ok = true;
            if (!nodeMap_.count(s)) {
                error(w + ".start_node_id",
                      "path " + std::to_string(id) + " starts at missing node " + std::to_string(s));
                ok = false;
            }
            if (!nodeMap_.count(e)) {
                error(w + ".end_node_id", "path " + std::to_string(id) + " ends at missing node " + std::to_string(e));
                ok = false;
            }
            if (ok && s == e)
                warning(w, "path " + std::to_string(id) + " starts and ends at node " + std::to_string(s));
            if (ok && o->HasMember("computed_duration") && (*o)["computed_duration"].IsNumber()) {
                const double duration = (*o)["computed_duration"].GetDouble();
                auto [it, fresh] = firstPathOfPair.emplace(std::make_pair(s, e), std::make_pair(id, duration));
                if (!fresh && it->second.second != duration) {
                    // With %g a double takes at most 13 characters, so the text needs 42 at most
                    // and fits.
                    char text[64];
                    std::snprintf(text, sizeof text, " (%g s against %g s)", duration, it->second.second);
                    warning(w, "path " + std::to_string(id) + " runs from node " + std::to_string(s) + " to node " +
                                   std::to_string(e) + " like path " + std::to_string(it->second.first) +
                                   " with another duration" + text + "; routing uses the one listed last");
                }
            }
            if (o->HasMember("computed_duration") && (*o)["computed_duration"].IsNumber() &&
                (*o)["computed_duration"].GetDouble() < 0)
                error(w + ".computed_duration", "a negative walking time breaks the shortest-path search");
            if (o->HasMember("computed_disability_duration") && (*o)["computed_disability_duration"].IsNumber() &&
                (*o)["computed_disability_duration"].GetDouble() < 0)
                error(w + ".computed_disability_duration", "a negative walking time breaks the shortest-path search");
            // Type 0 is what a path without path_type_id reads as, and it gets no warning.
            if (!r_.summary.pathTypeNames.count(type) && type != 0)
                warning(w + ".path_type_id", "unknown path type " + std::to_string(type) + " is treated as type 1");
            if (ok) {
                // An unknown type takes the flag of type 1. If type 1 is missing as well,
                // operator[] creates it as false, and the path counts as step-free.
                auto t = notForStepFree_.find(type);
                bool stepFree = !(t != notForStepFree_.end() ? t->second : notForStepFree_[1]);
                // The arc runs from start to end only. Travel in the other direction needs a path
                // of its own in the document.
                adjacency_[s].push_back({e, stepFree});
            }
        }
        r_.summary.paths = paths.size();
        unique(pathIds, "path id", "last");

        // Categories, then POIs.
        std::vector<std::pair<int, std::string>> catIds;
        auto cats = root.FindMember("poi_categories");
        if (cats != root.MemberEnd() && kindOk(cats->value, Kind::Array, "poi_categories"))
            categories(cats->value, "poi_categories", catIds);
        // Includes subcategories, since the list was filled by the whole walk.
        r_.summary.categories = catIds.size();
        unique(catIds, "category id", "first");
        std::set<int> knownCats;
        for (const auto& c : catIds) knownCats.insert(c.first);

        std::vector<std::pair<int, std::string>> poiIds;
        auto pois = objects(root, "pois");
        for (const auto& [o, w] : pois) {
            fields(*o, w, Keys::poi);
            PoiInfo p;
            p.id = intOr(*o, "id", 0);
            p.where = w;
            p.name = english(*o, "name");
            int mapId = intOr(*o, "map_id", 0);
            poiIds.push_back({p.id, w + ".id"});
            if (!mapIds_.count(mapId))
                error(w + ".map_id", "POI " + std::to_string(p.id) + " is on unknown floor " + std::to_string(mapId));
            auto n = o->FindMember("node_ids");
            if (n != o->MemberEnd() && n->value.IsArray())
                for (const auto& v : n->value.GetArray())
                    if (v.IsInt()) {
                        // Only nodes that exist go into p.nodes. A POI left with none has had its
                        // error here, and reachability() passes over it instead of reporting it
                        // twice.
                        if (nodeMap_.count(v.GetInt()))
                            p.nodes.push_back(v.GetInt());
                        else
                            error(w + ".node_ids",
                                  "POI " + std::to_string(p.id) + " names missing node " + std::to_string(v.GetInt()));
                    }
            // Covers an absent key, a wrong type and an empty array alike.
            if (n == o->MemberEnd() || !n->value.IsArray() || n->value.Empty())
                error(w + ".node_ids",
                      "POI " + std::to_string(p.id) + " (" + p.name + ") has no nodes: no route can reach it");
            auto c = o->FindMember("poi_category_ids");
            if (c != o->MemberEnd() && c->value.IsArray())
                for (const auto& v : c->value.GetArray())
                    if (v.IsInt()) {
                        // Without any known categories the test is skipped, as otherwise every
                        // category a POI names would give a warning.
                        if (!knownCats.empty() && !knownCats.count(v.GetInt()))
                            warning(w + ".poi_category_ids", "unknown category " + std::to_string(v.GetInt()));
                        // One start-point category among several is enough to make the POI a
                        // candidate for the entrance.
                        if (startCategories_.count(v.GetInt())) p.startPoint = true;
                    }
            poiList_.push_back(std::move(p));
        }
        r_.summary.pois = pois.size();
        unique(poiIds, "POI id", "last");
        {
            // Unlike the node counts, these take every listed POI, including repeats of an id.
            std::unordered_map<int, std::size_t> perMap;
            for (const auto& [o, w] : pois) ++perMap[intOr(*o, "map_id", 0)];
            for (auto& fs : r_.summary.floors) fs.pois = perMap[fs.id];
        }

        std::vector<std::pair<int, std::string>> stepIds;
        for (const auto& [o, w] : objects(root, "custom_step_messages")) fields(*o, w, Keys::customStepMessage);
        for (const auto& [o, w] : objects(root, "step_messages")) {
            fields(*o, w, Keys::stepMessage);
            stepIds.push_back({intOr(*o, "id", 0), w + ".id"});
        }
        unique(stepIds, "step message id", "first");

        auto ar = root.FindMember("areas");
        if (ar != root.MemberEnd() && kindOk(ar->value, Kind::Array, "areas")) areas(ar->value, "areas");

        std::vector<std::pair<int, std::string>> brandIds;
        for (const auto& [o, w] : objects(root, "brands")) {
            fields(*o, w, Keys::brand);
            brandIds.push_back({intOr(*o, "id", 0), w + ".id"});
        }
        unique(brandIds, "brand id", "last");

        std::set<int> groups;
        for (const auto& [o, w] : objects(root, "date_groups")) {
            fields(*o, w, Keys::dateGroup);
            groups.insert(intOr(*o, "id", 0));
            auto d = o->FindMember("dates");
            if (d != o->MemberEnd() && kindOk(d->value, Kind::Array, w + ".dates"))
                for (rapidjson::SizeType i = 0; i < d->value.Size(); ++i) {
                    const Value& s = d->value[i];
                    if (!s.IsString())
                        error(at(w + ".dates", i), std::string("expected a date YYYY-MM-DD, found ") + typeName(s));
                    else if (!isCalendarDate(s.GetString()))
                        error(at(w + ".dates", i), std::string("'") + s.GetString() + "' is not a date YYYY-MM-DD");
                }
        }
        // Resolves the references that schedule() put aside. This has to wait until the loop above
        // has seen the last group.
        for (const auto& [id, where] : dateGroupRefs_)
            if (!groups.count(id))
                warning(where, "date group " + std::to_string(id) + " does not exist: the rule never applies");

        reachability();
    }

private:
    struct PoiInfo {
        int id = 0;
        std::string where, name;
        std::vector<int> nodes;
        bool startPoint = false;
    };
    // One direction of travel out of the node under which adjacency_ lists it.
    struct Arc {
        int to;
        bool stepFree;
    };

    // A level with more tiles than this is refused rather than checked file by file,
    // and a document gets this many file checks in all.
    static constexpr std::int64_t kMaxTilesChecked = std::int64_t{1} << 18;
    static constexpr std::int64_t kMaxTileChecksPerDocument = std::int64_t{1} << 20;
    // Shared by the levels of all floors and lowered as they are accepted. Four levels of the
    // largest size, 262144 tiles each, use up the 1048576 exactly.
    std::int64_t tileChecksLeft_ = kMaxTileChecksPerDocument;

    // Looks for DIR/map/zoom/version/depth/row/column.png for each tile of a level and reports the
    // gaps in one issue, with their number and the first path. For 2048 x 1000 pixels and
    // 256-pixel tiles the depth is 3, and there are 4 rows and 8 columns, so 32 files are looked
    // up.
    void tilesOnDisk(int mapId, int zoom, const std::string& version, int w, int h, int tileSize,
                     const std::string& where) {
        // The version becomes a directory name under DIR: it must stay one plain part.
        if (!Platform::FileUtils::isSafePathPart(version)) {
            error(where + ".version",
                  "the version \"" + printable(version) +
                      "\" cannot name a tile directory (1 to 255 of A-Z a-z 0-9 . _ -, not . or ..)");
            return;
        }
        int depth = 0;
        // Counts how often the longer side must be halved until it fits in one tile: 2048, 1024,
        // 512, 256 makes three halvings.
        for (std::int64_t c = std::max(w, h); tileSize < c; c /= 2) ++depth;
        // Rounds up, so a partly filled last row counts as a row. The sum is done in 64 bits
        // because height plus tile size could overflow an int; the product of rows and columns
        // stays below 2^62 and fits too.
        const std::int64_t rows = (std::int64_t{h} + tileSize - 1) / tileSize;
        const std::int64_t cols = (std::int64_t{w} + tileSize - 1) / tileSize;
        if (rows * cols > kMaxTilesChecked) {
            error(where, std::to_string(rows) + " x " + std::to_string(cols) + " tiles is more than the " +
                             std::to_string(kMaxTilesChecked) + " a level can have; not checked on disk");
            return;
        }
        // A refused level takes nothing from the budget, so a smaller one after it can still be
        // checked.
        if (rows * cols > tileChecksLeft_) {
            error(where, "the document's levels have more than " + std::to_string(kMaxTileChecksPerDocument) +
                             " tiles in all; this level is not checked on disk");
            return;
        }
        tileChecksLeft_ -= rows * cols;
        std::size_t missing = 0;
        std::string firstMissing;
        for (std::int64_t r = 0; r < rows; ++r)
            for (std::int64_t c = 0; c < cols; ++c) {
                std::string p = opt_.tilesDir + "/" + std::to_string(mapId) + "/" + std::to_string(zoom) + "/" +
                                version + "/" + std::to_string(depth) + "/" + std::to_string(r) + "/" +
                                std::to_string(c) + ".png";
                // The counter goes up only for a missing file, and the comparison sees its old
                // value, so just the first path is kept.
                if (!fileExists(p) && missing++ == 0) firstMissing = p;
            }
        if (missing)
            error(where, std::to_string(missing) + " of " + std::to_string(rows * cols) + " tiles missing, first " +
                             firstMissing);
    }

    // Breadth-first search over the arcs, returning the nodes that can be reached. The start nodes
    // belong to the result themselves. A node is queued only when its insertion into seen is new,
    // so loops in the graph come to an end. With stepFreeOnly set, arcs of types marked
    // not_for_disability are passed over.
    std::unordered_set<int> reach(const std::vector<int>& from, bool stepFreeOnly) {
        std::unordered_set<int> seen(from.begin(), from.end());
        std::deque<int> queue(from.begin(), from.end());
        while (!queue.empty()) {
            int n = queue.front();
            queue.pop_front();
            auto it = adjacency_.find(n);
            if (it == adjacency_.end()) continue;
            for (const Arc& a : it->second)
                if ((!stepFreeOnly || a.stepFree) && seen.insert(a.to).second) queue.push_back(a.to);
        }
        return seen;
    }

    void reachability() {
        std::vector<int> start;
        std::string from;
        // The entrance is the first listed POI in a start-point category that has at least one
        // existing node; the search then begins at all of its nodes together.
        for (const auto& p : poiList_)
            if (p.startPoint && !p.nodes.empty()) {
                start = p.nodes;
                from = "POI " + std::to_string(p.id) + " (" + p.name + ")";
                r_.summary.entrancePoi = p.id;
                break;
            }
        if (start.empty()) {
            // Prefers a node on the default floor, then the first node listed. With neither there
            // is nothing to search from, and the summary's reachability figures stay as they were.
            int n = defaultNode_ ? defaultNode_ : firstNode_;
            if (!n) return;
            start = {n};
            from = "node " + std::to_string(n);
            if (!poiList_.empty())
                warning("pois", "no POI in a start-point category; reachability is checked from " + from);
        }
        // Two searches tell the cases apart: outside the first set a POI is cut off, which is an
        // error; inside it but outside the second it merely lacks a step-free route, which is a
        // warning.
        auto all = reach(start, false);
        auto stepFree = reach(start, true);
        for (const auto& p : poiList_) {
            if (p.nodes.empty()) continue;
            // Reaching one of its nodes is enough for a POI. If it has nodes 4 and 9 and only 9 is
            // in the set, it counts as reachable.
            bool any = std::any_of(p.nodes.begin(), p.nodes.end(), [&](int n) { return all.count(n) != 0; });
            if (!any) {
                error(p.where,
                      "POI " + std::to_string(p.id) + " (" + p.name + ") cannot be reached from the entrance, " + from);
                continue;
            }
            // Counted before the step-free test, so POIs that need stairs or the like are
            // included.
            ++r_.summary.reachablePois;
            if (std::none_of(p.nodes.begin(), p.nodes.end(), [&](int n) { return stepFree.count(n) != 0; }))
                warning(p.where,
                        "POI " + std::to_string(p.id) + " (" + p.name + ") has no step-free route from " + from);
        }
    }

    VenueCheckResult& r_;
    const VenueCheckOptions& opt_;
    std::set<int> mapIds_;
    std::unordered_map<int, int> nodeMap_; // node id -> map id
    // Start node id to the arcs leaving it. Paths with a missing end are not entered, and a node
    // without outgoing paths has no entry.
    std::unordered_map<int, std::vector<Arc>> adjacency_;
    // Path type id to its not_for_disability flag, so true means the type is closed to step-free
    // routes.
    std::map<int, bool> notForStepFree_;
    std::set<int> startCategories_;
    std::vector<PoiInfo> poiList_;
    // Group id and position of the reference, collected by schedule() until the groups are known.
    std::vector<std::pair<int, std::string>> dateGroupRefs_;
    int defaultMap_ = 0, defaultNode_ = 0, firstNode_ = 0;
};

} // namespace

namespace {

// Parses and checks the text. When owned is not null it must point to the very string text refers
// to, and that string is emptied once parsing succeeds.
VenueCheckResult checkParsed(const std::string& text, std::string* owned, const VenueCheckOptions& options) {
    VenueCheckResult result;
    rapidjson::Document doc;
    const auto parse = Data::parseJsonText(text, doc);
    if (!parse) {
        std::size_t offset = parse.offset, line = 1, column = 1;
        for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        result.issues.push_back({VenueIssue::Severity::Error, "",
                                 "not valid JSON at line " + std::to_string(line) + ", column " +
                                     std::to_string(column) + " (offset " + std::to_string(offset) +
                                     "): " + parse.message()});
        return result;
    }
    // Frees the source text before the checks, so it does not take up memory beside the parsed
    // document. Swapping with a temporary gives the buffer back, where clear() may keep it. From
    // here on text is empty and must not be read, and doc must not point into it.
    if (owned) std::string().swap(*owned);
    result.summary.parsed = true;
    Checker(result, options).run(doc);
    return result;
}

} // namespace

VenueCheckResult checkVenueText(const std::string& text, const VenueCheckOptions& options) {
    return checkParsed(text, nullptr, options);
}

// Chosen for a temporary or a moved string, whose memory may be released early. After a syntax
// fault the caller's string is still intact, as parsing comes before the release.
VenueCheckResult checkVenueText(std::string&& text, const VenueCheckOptions& options) {
    return checkParsed(text, &text, options);
}

} // namespace Velm::Tools
