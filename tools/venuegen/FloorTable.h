#pragma once
#include "VenueModel.h"

#include <string>

namespace VenueGen {

// The built-in building/floor table for the venue: the first ten building areas with
// their floors and outlines, as JSON and as the C++ source that carries it.
std::string floorTableJson(const Venue& venue);
std::string floorTableSource(const Venue& venue);

} // namespace VenueGen
