#pragma once
// Loading a venue for one run of the `velm` command: the document is read from
// disk, checked for JSON syntax (so the user sees the position of a fault),
// handed to the data store, and a desktop host with the venue's translations
// is installed so localised texts resolve.
#include <ctime>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Command.h"

namespace Velm::Host {
class DesktopHost;
}

namespace Velm::Tools {

// Options every venue-reading command shares.
OptionSpec venueOption();
OptionSpec translationsOption();
OptionSpec languageOption();
OptionSpec atTimeOption();
OptionSpec jsonOption();

// The venue file: --venue FILE or the first positional; a usage error when neither is given.
std::string venuePathFrom(const Args& args);

class VenueSession {
public:
    // Loads the venue into the process-wide data store. On failure writes one
    // clear line to err and returns null.
    static std::unique_ptr<VenueSession> open(const Args& args, std::ostream& err);

    Host::DesktopHost& host() { return *host_; }
    const std::string& path() const { return path_; }
    // Language code from --lang (default "en"); a usage error when the venue does not list it.
    std::string languageCode() const { return language_; }
    int languageId() const;

private:
    std::string path_;
    std::string language_ = "en";
    std::shared_ptr<Host::DesktopHost> host_;
};

// "2026-12-22T09:30:00Z", "2026-12-22T09:30" (UTC) or "2026-12-22 09:30"; nullopt when malformed.
std::optional<std::time_t> parseIsoTime(const std::string& text);
// Applies --at to the schedule clock (a usage error when malformed).
void applyAtTime(const Args& args);

// The venue's name of a floor map ("L7"), or "floor N" for an unknown id.
std::string floorName(int mapId);
// What a leg of this path type is called in guidance ("security check", "lift up", "walk"),
// in English for machine-readable output.
const char* pathTypeName(int type);
// A line of the tool's own in the session's language: the translation of key,
// or the English text when the translations lack it, with each "%s" filled in turn.
std::string toolText(const char* key, const char* english, const std::vector<std::string>& arguments = {});
// The same name as pathTypeName, in the session's language.
std::string pathTypeText(int type);
// "escalator down to L6 (Terminal 1)", "security check, then departure immigration".
std::string toFloorText(const std::string& what, const std::string& floor);
std::string thenText(const std::string& first, const std::string& second);

// Columns a terminal gives the text (East Asian characters take two), and the
// text padded with spaces to width columns (on the left when right-aligned).
size_t displayWidth(const std::string& text);
std::string padded(const std::string& text, size_t width, bool right = false);

// Seconds as "3 min 20 s"; metres as "120 m".
std::string formatDuration(double seconds);
std::string formatDistance(double metres);

} // namespace Velm::Tools
