/*
 * Opens a venue document for the command-line tool and words the results that commands print.
 * Opening checks the JSON, installs a desktop host with its interface texts, loads the venue into
 * the shared DataManager, and then sets the language and, if asked, a fixed clock. Those are
 * process-wide objects, so the helpers that name floors or translate phrases take no session
 * argument but depend on a session having been opened first. The time parser, the padding and the
 * number formatting work from their arguments alone.
 */
#include "VenueSession.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <sys/stat.h>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "data/DataManager.h"
#include "data/DynamicFloorData.h"
#include "data/JsonText.h"
#include "data/LocalizationManager.h"
#include "data/ScheduleParser.h"
#include "engine/TextTemplate.h"
#include "host/HostServices.h"
#include "host/desktop/DesktopHost.h"
#include "Translations.h"
#include "platform/Log.h"

namespace Velm::Tools {

OptionSpec venueOption() { return {"venue", true, "venue document (JSON)", "FILE"}; }
OptionSpec translationsOption() {
    // The default named in this help text is worked out in VenueSession::open, so the two have to
    // be changed together.
    return {"translations", true, "interface translations (default: translations.json beside the venue)", "FILE"};
}
// The codes listed are help text. What is accepted depends on the languages table of the loaded
// venue, which open() checks.
OptionSpec languageOption() { return {"lang", true, "language code: en, zh-hk, zh-cn, jp, ko (default en)", "CODE"}; }
OptionSpec atTimeOption() {
    return {"at", true, "evaluate opening hours at this UTC time, e.g. 2026-12-22T09:30", "TIME"};
}
OptionSpec jsonOption() { return {"json", false, "machine-readable output", ""}; }

// The --venue option wins over a positional argument. Without it the first positional is taken,
// and further ones are not looked at here.
std::string venuePathFrom(const Args& args) {
    if (auto v = args.value("venue")) return *v;
    if (!args.positionals().empty()) return args.positionals().front();
    throw UsageError("no venue file given (use --venue FILE)");
}

namespace {

// The checks run from stat to open so that each kind of failure gets its own message. The text is
// assigned on success alone.
bool readFile(const std::string& path, std::string& text, std::ostream& err) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        err << "velm: cannot read " << path << ": no such file\n";
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        err << "velm: cannot read " << path << ": is a directory\n";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err << "velm: cannot read " << path << ": permission denied or unreadable\n";
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

// Line and column of a byte offset, for error messages people can act on.
std::string position(const std::string& text, size_t offset) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

bool fileExists(const std::string& path) {
    struct stat st {};
    // A directory of that name does not count as a file, while a symbolic link to a regular file
    // does, because stat follows links.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The slash is kept in the prefix: maps/v.json gives maps/translations.json. A path with no slash
// gives the bare name, which is looked up in the current directory.
std::string besideVenue(const std::string& venuePath, const std::string& name) {
    auto slash = venuePath.find_last_of('/');
    return slash == std::string::npos ? name : venuePath.substr(0, slash + 1) + name;
}

} // namespace

// Fails in two ways: a null pointer after a message on err when a file cannot be used, and a
// UsageError when the arguments are wrong. The steps depend on each other, so keep their order
// when adding one.
std::unique_ptr<VenueSession> VenueSession::open(const Args& args, std::ostream& err) {
    // The library's diagnostic lines are for developers; VELM_VERBOSE=1 shows them.
    const char* verbose = std::getenv("VELM_VERBOSE");
    Platform::Log::setEchoToStderr(verbose && *verbose && std::string(verbose) != "0");

    auto session = std::unique_ptr<VenueSession>(new VenueSession());
    session->path_ = venuePathFrom(args);
    std::string text;
    if (!readFile(session->path_, text, err)) return nullptr;

    {
        // Freed before the load: a large venue's probe would double its document.
        rapidjson::Document probe;
        // This parse serves to give a precise message with line and column. Its document is thrown
        // away, and the store parses the text again.
        if (const auto parse = Data::parseJsonText(text, probe); !parse) {
            err << "velm: " << session->path_ << " is not valid JSON: " << parse.message() << " at "
                << position(text, parse.offset) << "\n";
            return nullptr;
        }
        if (!probe.IsObject()) {
            err << "velm: " << session->path_ << " is not a venue document (the top level must be an object)\n";
            return nullptr;
        }
    }

    session->host_ = std::make_shared<Host::DesktopHost>();
    // Without a translations file every guidance text would be blank: warn and
    // fall back to the texts built into the tool.
    const std::string translations = args.get("translations", besideVenue(session->path_, "translations.json"));
    // A missing file is just a warning, even when --translations named it, but a file that exists
    // and does not load ends the session.
    if (!fileExists(translations)) {
        err << "velm: warning: no translations file " << translations
            << (args.has("translations") ? "" : " beside the venue (use --translations FILE)")
            << "; using the built-in interface texts\n";
        session->host_->loadTranslationsText(VenueGen::translationsJson());
    } else if (!session->host_->loadTranslationsFile(translations)) {
        err << "velm: " << translations << " is not a valid translations file\n";
        return nullptr;
    }
    // The host must be in place before the venue is parsed, because the loader uses the host's
    // store for image versions.
    Host::setHostServices(session->host_);

    // The store takes the text over and frees it once parsed.
    DataManager::getInstance()->parseJson(std::move(text));

    session->language_ = args.get("lang", "en");
    // This check has to wait for the load, since the codes come from the venue itself. The message
    // lists them, for example "en, ko", or says "none" when the table is empty.
    if (session->languageId() == 0)
        throw UsageError("unknown language '" + session->language_ + "' (the venue has " + [] {
            std::string codes;
            for (const auto& [code, id] : DataManager::getInstance()->languages)
                codes += (codes.empty() ? "" : ", ") + code;
            return codes.empty() ? std::string("none") : codes;
        }() + ")");
    // Set after the check above, so an unknown code does not reach the localization manager.
    LocalizationManager::getInstance()->setLanguage(session->language_);
    applyAtTime(args);
    return session;
}

// Returns 0 for an unknown language, which open() turns into a usage error. An id of 0 in the
// venue's own table would therefore be refused as well.
int VenueSession::languageId() const {
    const auto& languages = DataManager::getInstance()->languages;
    auto it = languages.find(language_);
    if (it != languages.end()) return it->second;
    // A venue without a languages table still speaks English.
    return languages.empty() && language_ == "en" ? 1 : 0;
}

// Accepts a date and time separated by T or a space, with optional seconds and an optional final
// Z, and reads it as UTC. Anything else gives nullopt.
std::optional<std::time_t> parseIsoTime(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char sep = 0;
    int consumed = 0;
    // The %n at the end is not counted in the result, so a full match is 6. It is also what sets
    // consumed, so the count must be checked before consumed is used.
    int n = std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d%n", &year, &month, &day, &sep, &hour, &minute, &consumed);
    if (n < 6 || (sep != 'T' && sep != ' ')) return std::nullopt;
    std::string rest = text.substr(static_cast<size_t>(consumed));
    // For 2026-12-22T09:30:15Z, consumed is 16 and rest is ":15Z". Reading the seconds takes 3
    // characters and leaves "Z".
    if (!rest.empty() && rest[0] == ':') {
        int more = 0;
        if (std::sscanf(rest.c_str(), ":%2d%n", &second, &more) != 1) return std::nullopt;
        rest = rest.substr(static_cast<size_t>(more));
    }
    // An offset such as +08:00 is refused here instead of being ignored, which would shift the
    // time by hours.
    if (!(rest.empty() || rest == "Z")) return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    std::tm tm{};
    // The tm structure counts years from 1900 and months from 0, so December 2026 becomes 126 and
    // 11.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // timegm reads the fields as UTC, where mktime would apply the machine's time zone.
    std::time_t t = ::timegm(&tm);
    std::tm check{};
    ::gmtime_r(&t, &check);
    // timegm carries extra days into the next month: 2026-02-31 becomes 3 March, and 3 differs
    // from 31.
    if (check.tm_mday != day) return std::nullopt; // 2026-02-31 and the like
    return t;
}

// Without --at the schedule clock is left alone.
void applyAtTime(const Args& args) {
    auto at = args.value("at");
    if (!at) return;
    auto t = parseIsoTime(*at);
    if (!t) throw UsageError("--at expects a UTC time such as 2026-12-22T09:30, got '" + *at + "'");
    std::time_t fixed = *t;
    // The lambda holds its own copy of the time because it is called after this function has
    // returned. Each reading gives the same instant, so opening hours do not change while a
    // command runs.
    ScheduleParser::setClock([fixed] { return fixed; });
}

// Gives the map's name with its building in brackets where one is found, as in "L7 (Main Hall)".
// An id that no map has gives a text such as "floor 12".
std::string floorName(int mapId) {
    DataManager* store = DataManager::getInstance();
    for (const auto& map : store->maps) {
        if (map.getId() != mapId) continue;
        // Several buildings have an "L7": say which one.
        for (const Data::DynamicFloorData* building : store->dynamicFloorData) {
            if (!building) continue;
            for (const Data::DynamicFloor* floor : building->getFloorVector()) {
                if (!floor || floor->getId() != mapId) continue;
                // In the language the tool's other lines use, not the engine's stored one.
                LocalizationManager* texts = LocalizationManager::getInstance();
                const std::string name = texts->getServerLocalizedString(building->getAreaName(), texts->getLanguage());
                // An empty area name does not end the search, so a later building that holds the
                // same floor can still supply one. If none does, the plain map name is returned.
                if (!name.empty()) return map.getName() + " (" + name + ")";
            }
        }
        return map.getName();
    }
    return "floor " + std::to_string(mapId);
}

// Fixed English names as string literals, so callers have nothing to free. pathTypeText repeats
// the same cases with translations, and a new type has to be added to both. Unlisted types, 0 for
// example, become "passage".
const char* pathTypeName(int type) {
    switch (type) {
    case 1:
    case 8:
    case 12:
        return "walk";
    case 2:
        return "escalator up";
    case 3:
        return "escalator down";
    case 4:
        return "stairs up";
    case 5:
        return "stairs down";
    case 6:
        return "lift up";
    case 7:
        return "lift down";
    case 9:
        return "departure immigration";
    case 10:
        return "people mover";
    case 11:
        return "shuttle bus";
    case 13:
        return "security check";
    case 14:
        return "customs";
    case 15:
        return "arrival immigration";
    default:
        return "passage";
    }
}

// Columns a terminal gives the text: East Asian characters take two.
size_t displayWidth(const std::string& text) {
    size_t width = 0;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // The shift leaves the payload bits of the lead byte. For the bytes E4 B8 AD the mask is
        // 0x0F, giving 4, and the two following bytes bring it to 0x4E2D.
        unsigned codepoint = length == 1 ? c : c & (0x7F >> length);
        // The bound on i + k keeps a sequence cut off at the end of the text from being read past
        // its end.
        for (size_t k = 1; k < length && i + k < text.size(); ++k)
            codepoint = (codepoint << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        width += (codepoint >= 0x1100 && codepoint <= 0x115F) || (codepoint >= 0x2E80 && codepoint <= 0xA4CF) ||
                         (codepoint >= 0xAC00 && codepoint <= 0xD7A3) || (codepoint >= 0xF900 && codepoint <= 0xFAFF) ||
                         (codepoint >= 0xFE30 && codepoint <= 0xFE4F) || (codepoint >= 0xFF00 && codepoint <= 0xFF60) ||
                         (codepoint >= 0xFFE0 && codepoint <= 0xFFE6)
                     ? 2
                     : 1;
        i += length;
    }
    return width;
}

// Pads by terminal columns, not bytes, so tables with Chinese or Japanese names line up. Text that
// is already wide enough comes back whole, never cut. Passing right as true puts the spaces in
// front.
std::string padded(const std::string& text, size_t width, bool right) {
    const size_t have = displayWidth(text);
    if (have >= width) return text;
    const std::string fill(width - have, ' ');
    return right ? fill + text : text + fill;
}

std::string toolText(const char* key, const char* english, const std::vector<std::string>& arguments) {
    std::string text = LocalizationManager::getInstance()->getLocalizedString(key);
    // A key without a translation falls back to the English text given by the caller.
    if (text.empty()) text = english;
    // Filling is skipped when there are no arguments and no %s, so plain phrases come back
    // unchanged.
    return arguments.empty() && text.find("%s") == std::string::npos ? text : Engine::fillTemplate(text, arguments);
}

// The translated counterpart of pathTypeName. Its English fallbacks match the names there.
std::string pathTypeText(int type) {
    switch (type) {
    case 1:
    case 8:
    case 12:
        return toolText("VELM_CLI_KIND_WALK", "walk");
    case 2:
        return toolText("VELM_CLI_KIND_ESCALATOR_UP", "escalator up");
    case 3:
        return toolText("VELM_CLI_KIND_ESCALATOR_DOWN", "escalator down");
    case 4:
        return toolText("VELM_CLI_KIND_STAIRS_UP", "stairs up");
    case 5:
        return toolText("VELM_CLI_KIND_STAIRS_DOWN", "stairs down");
    case 6:
        return toolText("VELM_CLI_KIND_LIFT_UP", "lift up");
    case 7:
        return toolText("VELM_CLI_KIND_LIFT_DOWN", "lift down");
    case 9:
        return toolText("VELM_CLI_KIND_DEPARTURE_IMMIGRATION", "departure immigration");
    case 10:
        return toolText("VELM_CLI_KIND_PEOPLE_MOVER", "people mover");
    case 11:
        return toolText("VELM_CLI_KIND_SHUTTLE_BUS", "shuttle bus");
    case 13:
        return toolText("VELM_CLI_KIND_SECURITY_CHECK", "security check");
    case 14:
        return toolText("VELM_CLI_KIND_CUSTOMS", "customs");
    case 15:
        return toolText("VELM_CLI_KIND_ARRIVAL_IMMIGRATION", "arrival immigration");
    default:
        return toolText("VELM_CLI_KIND_PASSAGE", "passage");
    }
}

// In English, "lift up" and "L7" give "lift up to L7". The whole phrase is one template, so a
// translation can word it in its own way.
std::string toFloorText(const std::string& what, const std::string& floor) {
    return toolText("VELM_CLI_TO_FLOOR", "%s to %s", {what, floor});
}

std::string thenText(const std::string& first, const std::string& second) {
    return toolText("VELM_CLI_THEN", "%s, then %s", {first, second});
}

namespace {
// Past this a whole count helps no one (about 31,700 years in seconds), and well past
// it the count no longer fits an integer: such figures are shown in exponent form.
constexpr double kLargestWholeCount = 1e12;

std::string exponentForm(double value, const char* unit) {
    char text[32];
    // Three significant digits keep the text short: 2.5e12 seconds becomes "2.5e+12 s", well
    // within the buffer.
    std::snprintf(text, sizeof text, "%.3g %s", value, unit);
    return text;
}
} // namespace

std::string formatDuration(double seconds) {
    // Written as a negated test so that NaN, which fails every comparison, ends up here together
    // with negative values.
    if (!(seconds >= 0)) return "?";
    // This must come before the cast below, since converting infinity or a value too large for
    // long is undefined.
    if (seconds >= kLargestWholeCount) return exponentForm(seconds, "s");
    // Rounding happens before the split into minutes, so 59.6 becomes 60 and prints "1 min", not
    // "60 s".
    long total = static_cast<long>(seconds + 0.5);
    if (total < 60) return std::to_string(total) + " s";
    long minutes = total / 60, rest = total % 60;
    // Zero seconds are dropped: 125 gives "2 min 5 s" and 120 gives "2 min".
    return std::to_string(minutes) + " min" + (rest ? " " + std::to_string(rest) + " s" : "");
}

std::string formatDistance(double metres) {
    if (!(metres >= 0)) return "?";
    if (metres >= kLargestWholeCount) return exponentForm(metres, "m");
    return std::to_string(static_cast<long>(metres + 0.5)) + " m";
}

} // namespace Velm::Tools
