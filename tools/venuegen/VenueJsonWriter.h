#pragma once
#include "VenueModel.h"

#include <string>

namespace VenueGen {

// Writes the venue document; returns false (with a message in `error`) when the file cannot be written.
// The file appears under its name only once complete (temporary file, then rename).
bool writeVenueJson(const Venue& venue, const std::string& path, std::string& error);
std::string venueJsonString(const Venue& venue);

} // namespace VenueGen
