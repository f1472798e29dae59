#pragma once
// Structural and network checks over a venue document, independent of the loader,
// which accepts nearly anything and quietly substitutes defaults.

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Velm::Tools {

struct VenueIssue {
    enum class Severity { Error, Warning };
    Severity severity;
    std::string where; // e.g. "paths[12].start_node_id", or "" for the document
    std::string message;
    std::string line() const; // "error: where: message"
};

struct VenueCheckOptions {
    std::string tilesDir; // when set, every tile of every level must exist under it
};

struct FloorSummary {
    int id = 0;
    std::string name;
    bool isDefault = false;
    std::size_t nodes = 0, pois = 0, levels = 0;
};

struct VenueSummary {
    bool parsed = false;
    std::vector<FloorSummary> floors;
    std::size_t nodes = 0, paths = 0, pois = 0, areas = 0, categories = 0, devices = 0, markers = 0, promotions = 0;
    std::vector<std::pair<std::string, int>> languages; // code, id
    std::map<int, std::size_t> pathTypesUsed; // path type id -> paths
    std::map<int, std::string> pathTypeNames; // English names from the document
    int entrancePoi = 0;
    std::size_t reachablePois = 0;
};

struct VenueCheckResult {
    std::vector<VenueIssue> issues;
    VenueSummary summary;
    std::size_t errors() const;
    std::size_t warnings() const;
};

VenueCheckResult checkVenueText(const std::string& text, const VenueCheckOptions& options = {});
// The same, taking the text over: it is freed once parsed, before the checks
// build their own tables, so a large venue's text is not held beside them.
VenueCheckResult checkVenueText(std::string&& text, const VenueCheckOptions& options = {});
bool isClockTime(const std::string& s); // HH:MM, 00:00 to 23:59
bool isCalendarDate(const std::string& s); // YYYY-MM-DD with a real month and day

} // namespace Velm::Tools
