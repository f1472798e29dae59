#pragma once
// The venue document's keys for the record kinds read in bulk (the top-level
// figures, nodes, devices, paths): each key's name, the kind of value it
// holds, and the default the loader gives it when it is absent. The loader
// reads by these tables and `velm venue check` checks by them, so the two
// cannot drift apart. Tables list keys in the order the checker reports them.
#include <cstddef>

namespace Velm::Data {

enum class VenueKeyKind { Int, Number, Bool, String, IntList, Localised, Schedules, Array };

struct VenueKey {
    const char* name;
    VenueKeyKind kind;
    double fallback; // for numbers and flags; text and lists default to empty
};

namespace VenueKeys {

using K = VenueKeyKind;

enum RootKey { MapScale, MapDirection, TileUrlPrefix, NumSearchPaths, DefaultZoom };
inline constexpr VenueKey root[] = {
    {"map_scale", K::Number, 0.0},      {"map_direction", K::Number, 0.0},   {"tile_url_prefix", K::String, 0.0},
    {"map_num_search_paths", K::Int, 3.0}, {"map_default_zoom", K::Number, 0.0},
};

enum NodeKey { NodeId, NodeMapId, NodeX, NodeY, NodeZ, NodeStatus, NodePoiIds };
inline constexpr VenueKey node[] = {
    {"id", K::Int, 0.0},    {"map_id", K::Int, 0.0}, {"x", K::Number, 0.0},       {"y", K::Number, 0.0},
    {"z", K::Number, 0.0},  {"status", K::Int, 0.0}, {"poi_ids", K::IntList, 0.0},
};

enum DeviceKey { DeviceId, DeviceMapId, DeviceX, DeviceY, DeviceZ, DeviceTypeId, DeviceMajor, DeviceName,
                 DeviceStatus, DeviceGroupId };
inline constexpr VenueKey device[] = {
    {"id", K::Int, 0.0},          {"map_id", K::Int, 0.0},      {"x", K::Number, 0.0},
    {"y", K::Number, 0.0},        {"z", K::Number, 0.0},        {"map_device_type_id", K::Int, 0.0},
    {"major_no", K::Int, 0.0},    {"device_name", K::String, 0.0}, {"status", K::Int, 1.0},
    {"device_group_id", K::Int, 0.0},
};

enum PathKey { PathId, PathTypeId, PathStart, PathEnd, PathDistance, PathDuration, PathReverse, PathOutDoor,
               PathNotForDisability, PathDisabilityDistance, PathDisabilityDuration, PathBlueDot, PathQueueKey,
               PathSchedules };
inline constexpr VenueKey path[] = {
    {"id", K::Int, 0.0},
    {"path_type_id", K::Int, 0.0},
    {"start_node_id", K::Int, 0.0},
    {"end_node_id", K::Int, 0.0},
    {"computed_distance", K::Number, 1.0},
    {"computed_duration", K::Number, 1.0},
    {"duration_reverse", K::Number, 0.0},
    {"out_door", K::Bool, 0.0},
    {"not_for_disability", K::Bool, 0.0},
    {"computed_disability_distance", K::Number, 1.0},
    {"computed_disability_duration", K::Number, 1.0},
    {"bluedot_timeout", K::Int, 30.0},
    {"queue_key", K::String, 0.0},
    {"schedules", K::Schedules, 0.0},
};

} // namespace VenueKeys
} // namespace Velm::Data
