// venuegen: writes the sample airport (or a scaled-up one), its floor tiles,
// the interface translations and the built-in building/floor table.

#include "FloorPlanRenderer.h"
#include "ImageRenderer.h"
#include "FloorTable.h"
#include "Translations.h"
#include "VenueJsonWriter.h"
#include "platform/FileUtils.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* kUsage =
    "usage: venuegen [--seed N] [--scale sample|1k|10k|100k|1m|NODES] [--out FILE]\n"
    "                [--tiles DIR] [--translations FILE] [--floor-table FILE]\n"
    "                [--tile-url-prefix URL] [--images DIR] [--image-url-prefix URL] [--quiet]\n"
    "With no output option, writes the venue document to standard output.\n"
    "--out FILE also writes translations.json beside it unless --translations names another file.\n";

// Reads "sample" as 0, or digits with an optional k or m: "10k" gives 10 * 1000 = 10000. A typed 0
// is refused, which keeps 0 for "sample" alone. At most 9 digits are accepted, so even 999999999m,
// just under 10^15, fits in 64 bits.
bool parseCount(const std::string& s, std::size_t& out) {
    if (s == "sample") {
        out = 0;
        return true;
    }
    std::string digits = s;
    std::size_t mult = 1;
    if (!digits.empty() && (digits.back() == 'k' || digits.back() == 'K')) {
        mult = 1000;
        digits.pop_back();
    } else if (!digits.empty() && (digits.back() == 'm' || digits.back() == 'M')) {
        mult = 1000000;
        digits.pop_back();
    }
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9)
        return false;
    out = std::strtoull(digits.c_str(), nullptr, 10) * mult;
    return out > 0;
}

// Takes the path first, while writeStringToFile takes the text first.
bool writeText(const std::string& path, const std::string& text) {
    return Velm::Platform::FileUtils::getInstance().writeStringToFile(text, path);
}

} // namespace

// Reads all options before doing any work, then generates one venue and writes each requested
// output from it. Returns 2 for a bad command line and 1 for a failed write; outputs finished
// before a failure stay. Messages go to stderr so that stdout can carry the document alone.
int main(int argc, char** argv) {
    VenueGen::GeneratorOptions options;
    std::string out, tiles, images, translations, floorTable;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as the option's value and moves i past it, which works because i
        // is captured by reference. The value is taken as it stands, even if it begins with
        // dashes.
        auto value = [&](std::string& dst) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "venuegen: %s needs a value\n%s", a.c_str(), kUsage);
                std::exit(2);
            }
            dst = argv[++i];
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--seed") {
            value(v);
            // strtoull would accept signs and stop quietly at other characters, so only digits are
            // let through. Nineteen of them stay below 10^19, which fits in an unsigned 64-bit
            // number.
            if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos || v.size() > 19) {
                std::fprintf(stderr, "venuegen: --seed expects a non-negative integer, got '%s'\n", v.c_str());
                return 2;
            }
            options.seed = std::strtoull(v.c_str(), nullptr, 10);
        } else if (a == "--scale") {
            value(v);
            if (!parseCount(v, options.targetNodes)) {
                std::fprintf(stderr, "venuegen: --scale expects sample, 1k, 10k, 100k, 1m or a node count, got '%s'\n",
                             v.c_str());
                return 2;
            }
        } else if (a == "--out") {
            value(out);
        } else if (a == "--tiles") {
            value(tiles);
        } else if (a == "--translations") {
            value(translations);
        } else if (a == "--floor-table") {
            value(floorTable);
        } else if (a == "--tile-url-prefix") {
            value(options.tileUrlPrefix);
        } else if (a == "--images") {
            value(images);
        } else if (a == "--image-url-prefix") {
            value(options.imageUrlPrefix);
        } else if (a == "--quiet") {
            quiet = true;
        } else {
            std::fprintf(stderr, "venuegen: unknown option '%s'\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    // A venue is read with its interface texts: unless told otherwise they go
    // beside it, where `velm` looks for them.
    if (!out.empty() && translations.empty()) {
        const auto slash = out.find_last_of('/');
        // Keeping the slash makes "maps/a.json" give "maps/translations.json", while a bare
        // "a.json" gives "translations.json" in the current directory.
        translations = (slash == std::string::npos ? std::string() : out.substr(0, slash + 1)) + "translations.json";
    }
    auto t0 = std::chrono::steady_clock::now();
    // Measured from before the generation, so the times printed later are running totals, not the
    // length of each step.
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); };
    VenueGen::Venue venue = VenueGen::generateAirport(options);
    if (!quiet)
        std::fprintf(stderr, "venuegen: %zu nodes, %zu paths, %zu POIs, %zu floors in %.2f s\n", venue.nodes.size(),
                     venue.paths.size(), venue.pois.size(), venue.floors.size(), elapsed());
    std::string error;
    // The venue document goes first, then translations, floor table, tiles and images; the first
    // failure skips the rest.
    if (!out.empty()) {
        if (!VenueGen::writeVenueJson(venue, out, error)) {
            std::fprintf(stderr, "venuegen: %s\n", error.c_str());
            return 1;
        }
        if (!quiet) std::fprintf(stderr, "venuegen: wrote %s at %.2f s\n", out.c_str(), elapsed());
    }
    // The translations do not depend on the venue, unlike the floor table below, which is built
    // from the buildings just generated.
    if (!translations.empty() && !writeText(translations, VenueGen::translationsJson())) {
        std::fprintf(stderr, "venuegen: cannot write %s\n", translations.c_str());
        return 1;
    }
    if (!floorTable.empty() && !writeText(floorTable, VenueGen::floorTableSource(venue))) {
        std::fprintf(stderr, "venuegen: cannot write %s\n", floorTable.c_str());
        return 1;
    }
    if (!tiles.empty()) {
        // Passed even with --quiet; the check inside keeps it silent.
        auto progress = [&](const std::string& m) {
            if (!quiet) std::fprintf(stderr, "venuegen: %s\n", m.c_str());
        };
        long n = VenueGen::writeTiles(venue, tiles, error, progress);
        // Negative means failure, with the reason in error. Zero is a valid result, for a venue
        // without floor images.
        if (n < 0) {
            std::fprintf(stderr, "venuegen: %s\n", error.c_str());
            return 1;
        }
        if (!quiet) std::fprintf(stderr, "venuegen: wrote %ld tiles under %s at %.2f s\n", n, tiles.c_str(), elapsed());
    }
    if (!images.empty()) {
        long n = VenueGen::writeImages(venue, images, error);
        if (n < 0) {
            std::fprintf(stderr, "venuegen: %s\n", error.c_str());
            return 1;
        }
        if (!quiet)
            std::fprintf(stderr, "venuegen: wrote %ld images under %s at %.2f s\n", n, images.c_str(), elapsed());
    }
    // Any single output option, even --translations alone, keeps the document off stdout. An
    // option given an empty value counts as absent here.
    if (out.empty() && tiles.empty() && images.empty() && translations.empty() && floorTable.empty())
        std::fputs(VenueGen::venueJsonString(venue).c_str(), stdout);
    return 0;
}
