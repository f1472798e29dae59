#pragma once
// In-memory form of a generated airport: the JSON writer, the floor plan
// renderer and the built-in floor table all read this one model, so the
// document, the tiles and the table cannot drift apart.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace VenueGen {

// Texts for venue language ids 1..5 (en, zh-hk, zh-cn, jp, ko); empty entries are not written.
using Texts = std::array<std::string, 5>;

struct Rect {
    double x0, y0, x1, y1;
    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
};

struct Schedule {
    std::string startsAt, endsAt; // HH:MM, UTC
    std::vector<int> daysOfWeek; // weekly rule when not empty
    int dateGroupId = 0; // dated rule otherwise
};

struct MapImage {
    int width, height, zoomLevel;
    double threshold;
    std::string version;
};

struct Floor {
    int mapId;
    std::string name;
    int building; // index into Venue::buildings
    int level; // vertical order, higher is up
    bool isDefault; // the venue's first floor shown
    bool buildingDefault;
    std::vector<MapImage> images;
};

enum class BuildingKind { Terminal, LandsideTerminal, Concourse, CarPark, RemoteStand, Transport };

struct Building {
    Texts name;
    std::string code; // short code used in ids and external keys, e.g. "T1"
    BuildingKind kind;
    Rect rect;
    std::vector<int> floors; // indices into Venue::floors, top floor first
    std::vector<std::array<int, 2>> outline;
};

struct Node {
    int id, mapId;
    double x, y;
    std::vector<int> poiIds;
};

struct Path {
    int id, type, start, end;
    double distance, duration, disabilityDistance, disabilityDuration;
    int blueDotTimeout = 30;
    bool outDoor = false;
    bool notForDisability = false;
    std::string queueKey;
    std::vector<Schedule> schedules;
};

struct Poi {
    int id, mapId;
    double x, y;
    double w, h; // footprint drawn on the floor plan
    Texts name;
    Texts lastStep;
    std::vector<int> categories;
    std::vector<int> nodeIds;
    std::vector<Schedule> schedules;
    int brandId = 0;
    int zIndex = 0;
    std::string markerImage, image, externalId;
    float zoomMin = 0, zoomMax = 0;
};

struct Category {
    Category() = default;
    Category(int i, Texts n) : id(i), name(std::move(n)) {}
    int id = 0;
    Texts name;
    std::string externalId, image;
    bool hasDetails = false, invisible = false, unsearchable = false, startPoint = false, oversea = false,
         landmark = false;
    std::vector<Category> children;
};

struct Area {
    int id, mapId;
    Texts name;
    bool restricted = false;
    std::string externalId;
    std::vector<std::array<int, 2>> polygon;
    std::vector<Area> subAreas;
    int kind = 0; // for drawing: 0 hall, 1 landside, 2 airside, 3 checkpoint hall
};

struct Marker {
    int id, mapId;
    double x, y;
    Texts content;
    Texts images;
    bool responsive = false;
    int zIndex = 0;
    float zoomMin = 0, zoomMax = 0;
};

struct Promotion {
    int id, type, deviceGroupId;
    std::vector<int> referenceIds;
    Texts message, detail;
    std::string pinImage, bannerIcon;
    int activeRadius;
    std::vector<Schedule> schedules;
};

struct Device {
    int id, mapId, groupId, typeId, major, status;
    double x, y;
    std::string name;
};

struct PathType {
    int id;
    Texts name;
    std::string color;
    bool notForDisability;
};

struct StepMessage {
    int id;
    Texts text;
};

struct CustomStepMessage {
    int id;
    std::vector<int> paths;
    Texts text;
};

struct Brand {
    int id;
    std::vector<int> categories;
};

struct DateGroup {
    int id;
    std::string name;
    std::vector<std::string> dates;
};

struct Venue {
    double mapScale = 2.0; // map pixels per metre
    double mapDirection = 0; // heading offset
    std::string tileUrlPrefix;
    std::string imageUrlPrefix; // prepended to every image name in the document
    int numSearchPaths = 3;
    double defaultZoom = 0.5;
    int tileSize = 256;
    int width = 0, height = 0; // floor image size at zoom level 0

    std::vector<Building> buildings;
    std::vector<Floor> floors;
    std::vector<Node> nodes;
    std::vector<Path> paths;
    std::vector<Poi> pois;
    std::vector<Category> categories;
    std::vector<Area> areas;
    std::vector<Marker> markers;
    std::vector<Promotion> promotions;
    std::vector<Device> devices;
    std::vector<std::pair<int, std::string>> uuids;
    std::vector<std::pair<int, int>> deviceTypes; // id, threshold
    std::vector<PathType> pathTypes;
    std::vector<StepMessage> stepMessages;
    std::vector<CustomStepMessage> customStepMessages;
    std::vector<Brand> brands;
    std::vector<DateGroup> dateGroups;

    const Floor* floorById(int mapId) const {
        for (const auto& f : floors)
            if (f.mapId == mapId) return &f;
        return nullptr;
    }
};

struct GeneratorOptions {
    std::uint64_t seed = 20261222;
    std::size_t targetNodes = 0; // 0: the bundled sample's size
    std::string tileUrlPrefix = "http://127.0.0.1:8765/tiles/";
    std::string imageUrlPrefix = "http://127.0.0.1:8765/images/";
};

// The picture every POI's pin shows.
inline const char* const kPoiPinImage = "pins/poi_pin.png";

Venue generateAirport(const GeneratorOptions& options);

} // namespace VenueGen
