#pragma once
// What a venue load did: loaded the new venue, or kept the one loaded before
// and why. The same reason goes to the log.
#include <cstddef>
#include <string>

namespace Velm::Data {

struct VenueLoadResult {
    enum class Status {
        Loaded,
        Unreadable, // the file could not be read (missing, a directory, no permission)
        TooDeep, // the text nests deeper than the loader goes
        NotJson, // a JSON syntax error
        NotAnObject, // valid JSON, but not a venue document
    };
    Status status = Status::Loaded;
    // Empty when loaded; otherwise one line on what was wrong, the previous venue being kept.
    std::string message;
    // Offset of a syntax error in the text (NotJson).
    std::size_t offset = 0;
    // Counts of the venue now loaded.
    std::size_t nodes = 0;
    std::size_t paths = 0;
    std::size_t pois = 0;

    bool loaded() const { return status == Status::Loaded; }
};

} // namespace Velm::Data
