#pragma once
#include "VenueModel.h"

#include <string>
#include <vector>

namespace VenueGen {

// Every image name the venue document refers to (categories, POI markers and
// pictures, pins, wayfinding markers, promotions), each once, sorted.
std::vector<std::string> imageNames(const Venue& venue);

// Draws each named image as dir/<name> (PNG; the same picture on every run),
// each written atomically. Returns the number written, or -1 with `error` set.
long writeImages(const Venue& venue, const std::string& dir, std::string& error);

} // namespace VenueGen
