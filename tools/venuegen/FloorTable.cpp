/*
 * Turns a venue's buildings into a JSON table and wraps that table in a C++ source file as a
 * string literal. floorTableSource calls floorTableJson, so both forms carry the same data.
 */
#include "FloorTable.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

namespace VenueGen {

std::string floorTableJson(const Venue& venue) {
    rapidjson::StringBuffer buf;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buf);
    w.SetIndent(' ', 2);
    w.SetFormatOptions(rapidjson::kFormatSingleLineArray);
    w.StartObject();
    w.Key("dynamicFloorData");
    w.StartArray();
    std::size_t count = 0;
    for (const auto& b : venue.buildings) {
        // Tests the count before raising it: buildings 0 to 9 are written and the eleventh ends
        // the loop, with the array still closed below.
        if (count++ == 10) break;
        w.StartObject();
        w.Key("area");
        w.StartArray();
        for (std::size_t l = 0; l < b.name.size(); ++l) {
            w.StartObject();
            w.Key("language_id");
            // Language ids start at 1, so the name at index 0 gets id 1; the order of b.name
            // therefore decides which language each text belongs to.
            w.Int(static_cast<int>(l) + 1);
            w.Key("content");
            w.String(b.name[l].c_str());
            w.EndObject();
        }
        w.EndArray();
        w.Key("floors");
        w.StartArray();
        // b.floors holds indexes into venue.floors, not map ids; the map id is what goes into the
        // table.
        for (int fi : b.floors) {
            const Floor& f = venue.floors[static_cast<std::size_t>(fi)];
            w.StartObject();
            w.Key("name");
            w.String(f.name.c_str());
            w.Key("id");
            w.Int(f.mapId);
            w.Key("default");
            w.Bool(f.buildingDefault);
            w.EndObject();
        }
        w.EndArray();
        w.Key("coordinates");
        w.StartArray();
        for (const auto& p : b.outline) {
            w.StartArray();
            w.Int(p[0]);
            w.Int(p[1]);
            w.EndArray();
        }
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return std::string(buf.GetString(), buf.GetSize());
}

// The raw literal lets the JSON's quotes and backslashes stand without further escaping. It ends
// at the first )JSON" in the text, so no string in the table may end in )JSON.
std::string floorTableSource(const Venue& venue) {
    return "// Written by tools/venuegen (--floor-table); regenerate rather than edit by hand.\n"
           "#include \"data/BuiltInFloorTable.h\"\n\n"
           "namespace Velm {\n\n"
           "// The sample airport's building areas: terminals, concourses, car parks and the\n"
           "// transport centre, each with its floors and its outline in map pixels.\n"
           "const char* builtInFloorTableJson() {\n"
           "    return R\"JSON(" +
           floorTableJson(venue) +
           ")JSON\";\n"
           "}\n\n"
           "} // namespace Velm\n";
}

} // namespace VenueGen
