/*
 * Pairs an unscoped enum with a constexpr array for each record kind, where an enumerator's value
 * is the position of its key in the array: NodeStatus is 5 and node[5] is "status". The array
 * sizes are deduced and nothing here ties them to the enums, so a key must be inserted, moved or
 * removed at the same place in both. Keys whose values are nested lists of records or points stand
 * as plain string constants beside the arrays. Everything is inline constexpr, so the header can
 * be included in many sources without duplicate definitions.
 */
#pragma once
// The venue document's keys, one table per record kind: each key's name, the
// kind of value it holds, and the default the loader gives it when it is
// absent. The loader reads by these tables, `velm venue check` checks by them
// and the sample generator writes by them, so the three cannot drift apart.
// Tables list keys in the order the checker reports them. Members that hold
// nested lists the checker walks on its own (tile levels, outlines, dates, a
// UUID's text) are named beside their record's table.
#include <cstddef>

namespace Velm::Data {

// Int and Number are separate because ids, counts and pixel sizes must be whole, while coordinates
// and durations may have fractions. Localised and Schedules name lists whose elements have their
// own keys, given further down by textLanguageId, textContent and the schedule table.
enum class VenueKeyKind { Int, Number, Bool, String, IntList, Localised, Schedules, Array };

// One row of a table. The name is a pointer to a string literal, so rows can be copied freely and
// own nothing.
struct VenueKey {
    const char* name;
    VenueKeyKind kind;
    double fallback; // for numbers and flags; text and lists default to empty
};

namespace VenueKeys {

using K = VenueKeyKind;

// The enumerators of every enum here land directly in the VenueKeys namespace, so no two enums may
// share a name. That is why most carry their record's prefix.
enum RootKey { MapScale, MapDirection, TileUrlPrefix, NumSearchPaths, DefaultZoom };
// map_num_search_paths is the one root key with a fallback other than 0: a document without it
// gets 3. The fallback is stored as a double even for Int keys, so it should be a whole number
// there.
inline constexpr VenueKey root[] = {
    {"map_scale", K::Number, 0.0},         {"map_direction", K::Number, 0.0},    {"tile_url_prefix", K::String, 0.0},
    {"map_num_search_paths", K::Int, 3.0}, {"map_default_zoom", K::Number, 0.0},
};

enum NodeKey { NodeId, NodeMapId, NodeX, NodeY, NodeZ, NodeStatus, NodePoiIds };
inline constexpr VenueKey node[] = {
    {"id", K::Int, 0.0},   {"map_id", K::Int, 0.0}, {"x", K::Number, 0.0},        {"y", K::Number, 0.0},
    {"z", K::Number, 0.0}, {"status", K::Int, 0.0}, {"poi_ids", K::IntList, 0.0},
};

// DeviceTypeId is the device's reference to its type, at position 5. The type record's own id is
// therefore called DeviceTypeKeyId in DeviceTypeKey.
enum DeviceKey {
    DeviceId,
    DeviceMapId,
    DeviceX,
    DeviceY,
    DeviceZ,
    DeviceTypeId,
    DeviceMajor,
    DeviceName,
    DeviceStatus,
    DeviceGroupId
};
// A device without "status" gets 1, whereas a node without it gets 0, so the same key name does
// not imply the same default across tables.
inline constexpr VenueKey device[] = {
    {"id", K::Int, 0.0},       {"map_id", K::Int, 0.0},
    {"x", K::Number, 0.0},     {"y", K::Number, 0.0},
    {"z", K::Number, 0.0},     {"map_device_type_id", K::Int, 0.0},
    {"major_no", K::Int, 0.0}, {"device_name", K::String, 0.0},
    {"status", K::Int, 1.0},   {"device_group_id", K::Int, 0.0},
};

// PathTypeId is the path's reference to its type; the type's own id is PathTypeKeyId.
enum PathKey {
    PathId,
    PathTypeId,
    PathStart,
    PathEnd,
    PathDistance,
    PathDuration,
    PathReverse,
    PathOutDoor,
    PathNotForDisability,
    PathDisabilityDistance,
    PathDisabilityDuration,
    PathBlueDot,
    PathQueueKey,
    PathSchedules
};
// Distances and durations fall back to 1, so a path that omits them still has a positive cost.
// duration_reverse falls back to 0 instead, which makes an absent reverse duration the same as an
// explicit 0. bluedot_timeout falls back to 30.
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

// A localised text element ({language_id, content}) and a schedule rule, read
// wherever a record holds them. A rule has its days of the week or, without
// them, a date group.
inline constexpr const char* textLanguageId = "language_id";
inline constexpr const char* textContent = "content";
// ScheduleDateGroupId refers to the id of a record in the dateGroup table. Its fallback of 0 makes
// an absent group look the same as group 0.
enum ScheduleKey { ScheduleStartsAt, ScheduleEndsAt, ScheduleDaysOfWeek, ScheduleDateGroupId };
inline constexpr VenueKey schedule[] = {
    {"starts_at", K::String, 0.0},
    {"ends_at", K::String, 0.0},
    {"days_of_week", K::IntList, 0.0},
    {"date_group_id", K::Int, 0.0},
};

enum LanguageKey { LanguageId, LanguageCode };
inline constexpr VenueKey language[] = {{"id", K::Int, 0.0}, {"code", K::String, 0.0}};

// These follow the Map prefix that MapScale and MapDirection in RootKey also use, so a new key
// here must avoid those two names as well.
enum MapKey {
    MapId,
    MapName,
    MapWidth,
    MapHeight,
    MapTileSize,
    MapBackgroundColor,
    MapZoomMax,
    MapZoomMin,
    MapStatic,
    MapDefault,
    MapDefaultX,
    MapDefaultY
};
// Width, height and tile size are whole numbers with a fallback of 0, so code that divides by them
// has to allow for 0 when a floor omits them.
inline constexpr VenueKey map[] = {
    {"id", K::Int, 0.0},
    {"name", K::String, 0.0},
    {"width", K::Int, 0.0},
    {"height", K::Int, 0.0},
    {"tile_size", K::Int, 0.0},
    {"background_color", K::String, 0.0},
    {"zoom_max", K::Number, 0.0},
    {"zoom_min", K::Number, 0.0},
    {"static_map", K::Bool, 0.0},
    {"default", K::Bool, 0.0},
    {"default_location_x", K::Number, 0.0},
    {"default_location_y", K::Number, 0.0},
};
// A floor without a background colour is drawn on black.
inline constexpr const char* mapBackgroundFallback = "#000000";
// Names the nested list of a map whose elements are read with the mapImage table. It is not a row
// of the map table, so walking that table alone does not reach the images.
inline constexpr const char* mapImages = "map_images";

enum MapImageKey { ImageWidth, ImageHeight, ImageZoomLevel, ImageVersion, ImageThreshold };
inline constexpr VenueKey mapImage[] = {
    {"width", K::Int, 0.0},      {"height", K::Int, 0.0},       {"zoom_level", K::Int, 0.0},
    {"version", K::String, 0.0}, {"threshold", K::Number, 0.0},
};

// A table of one row, as the text under uuidContent is kept apart from it.
enum UuidKey { UuidId };
inline constexpr VenueKey uuid[] = {{"id", K::Int, 0.0}};
inline constexpr const char* uuidContent = "content";

// The threshold is an Int here but a Number in mapImage, so the two keys of that name are not
// interchangeable.
enum DeviceTypeKey { DeviceTypeKeyId, DeviceTypeThreshold };
inline constexpr VenueKey deviceType[] = {{"id", K::Int, 0.0}, {"threshold", K::Int, 0.0}};

enum MarkerKey {
    MarkerId,
    MarkerMapId,
    MarkerX,
    MarkerY,
    MarkerZ,
    MarkerZoomMin,
    MarkerZoomMax,
    MarkerResponsive,
    MarkerStatus,
    MarkerZIndex,
    MarkerContent,
    MarkerImages
};
// "status" is a Bool with fallback 1, so a marker without it counts as true; on nodes and devices
// the same name is an Int. "images" is Localised like "content", which allows a different image
// for each language.
inline constexpr VenueKey marker[] = {
    {"id", K::Int, 0.0},
    {"map_id", K::Int, 0.0},
    {"x", K::Number, 0.0},
    {"y", K::Number, 0.0},
    {"z", K::Number, 0.0},
    {"map_zoom_min", K::Number, 0.0},
    {"map_zoom_max", K::Number, 0.0},
    {"responsive", K::Bool, 0.0},
    {"status", K::Bool, 1.0},
    {"z_index", K::Int, 0.0},
    {"content", K::Localised, 0.0},
    {"images", K::Localised, 0.0},
};

enum PromotionKey {
    PromotionId,
    PromotionType,
    PromotionGroupId,
    PromotionReferenceType,
    PromotionReferenceIds,
    PromotionMessage,
    PromotionDetails,
    PromotionPinImage,
    PromotionBannerIcon,
    PromotionRadius,
    PromotionSchedules
};
// reference_ids is a plain list of numbers, and reference_type is the string read beside it.
// device_group_id matches the key of the same name in the device table.
inline constexpr VenueKey promotion[] = {
    {"id", K::Int, 0.0},
    {"promotion_type", K::Int, 0.0},
    {"device_group_id", K::Int, 0.0},
    {"reference_type", K::String, 0.0},
    {"reference_ids", K::IntList, 0.0},
    {"message", K::Localised, 0.0},
    {"details", K::Localised, 0.0},
    {"pin_image", K::String, 0.0},
    {"banner_icon", K::String, 0.0},
    {"active_radius", K::Int, 0.0},
    {"schedules", K::Schedules, 0.0},
};

// not_for_disability appears both here and on the single path, each with a fallback of false, so
// an absent flag marks neither as unsuitable.
enum PathTypeKey { PathTypeKeyId, PathTypeNotForDisability, PathTypeMessage, PathTypeColor };
inline constexpr VenueKey pathType[] = {
    {"id", K::Int, 0.0},
    {"not_for_disability", K::Bool, 0.0},
    {"message", K::Localised, 0.0},
    {"color", K::String, 0.0},
};

enum CategoryKey {
    CategoryId,
    CategoryName,
    CategoryExternalId,
    CategoryImage,
    CategoryHasDetails,
    CategoryInvisible,
    CategoryUnsearchable,
    CategoryStartPoint,
    CategoryOversea,
    CategoryLandmark
};
// All six flags fall back to false. Since "invisible" and "unsearchable" are worded negatively, a
// category that omits them is visible and searchable.
inline constexpr VenueKey category[] = {
    {"id", K::Int, 0.0},
    {"name", K::Localised, 0.0},
    {"external_id", K::String, 0.0},
    {"image", K::String, 0.0},
    {"has_details", K::Bool, 0.0},
    {"invisible", K::Bool, 0.0},
    {"unsearchable", K::Bool, 0.0},
    {"is_start_point", K::Bool, 0.0},
    {"is_oversea", K::Bool, 0.0},
    {"is_landmark", K::Bool, 0.0},
};
// Kept out of the table because its elements are categories themselves, nested to further levels.
inline constexpr const char* subCategories = "sub_categories";

// With 21 entries this is the longest pair, and the easiest to put out of step: a row added in the
// middle of only one side shifts the meaning of every later key.
enum PoiKey {
    PoiId,
    PoiMapId,
    PoiX,
    PoiY,
    PoiZ,
    PoiLat,
    PoiLng,
    PoiZoomMin,
    PoiZoomMax,
    PoiZIndex,
    PoiBrandId,
    PoiCategoryIds,
    PoiMarkerImage,
    PoiImage,
    PoiNotCovered,
    PoiPinImage,
    PoiExternalId,
    PoiName,
    PoiLastStepMessage,
    PoiNodeIds,
    PoiSchedules
};
// Position comes twice, as x, y, z on the map and as map_lat and map_lng. All five fall back to 0,
// so an absent value cannot be told from a real 0. node_ids mirrors poi_ids in the node table,
// linking the two records from both sides.
inline constexpr VenueKey poi[] = {
    {"id", K::Int, 0.0},
    {"map_id", K::Int, 0.0},
    {"x", K::Number, 0.0},
    {"y", K::Number, 0.0},
    {"z", K::Number, 0.0},
    {"map_lat", K::Number, 0.0},
    {"map_lng", K::Number, 0.0},
    {"map_zoom_min", K::Number, 0.0},
    {"map_zoom_max", K::Number, 0.0},
    {"z_index", K::Int, 0.0},
    {"brand_id", K::Int, 0.0},
    {"poi_category_ids", K::IntList, 0.0},
    {"marker_image", K::String, 0.0},
    {"image", K::String, 0.0},
    {"not_covered", K::Bool, 0.0},
    {"pin_image", K::String, 0.0},
    {"external_id", K::String, 0.0},
    {"name", K::Localised, 0.0},
    {"last_step_message", K::Localised, 0.0},
    {"node_ids", K::IntList, 0.0},
    {"schedules", K::Schedules, 0.0},
};

// Differs from the stepMessage table by its "paths" list of ids, which ties a message to
// particular paths.
enum CustomStepMessageKey { CustomStepId, CustomStepMessage, CustomStepPaths };
inline constexpr VenueKey customStepMessage[] = {
    {"id", K::Int, 0.0},
    {"message", K::Localised, 0.0},
    {"paths", K::IntList, 0.0},
};

enum StepMessageKey { StepId, StepMessageText };
inline constexpr VenueKey stepMessage[] = {{"id", K::Int, 0.0}, {"message", K::Localised, 0.0}};

enum AreaKey { AreaId, AreaMapId, AreaRestricted, AreaName, AreaExternalId };
// "isRestricted" is in camel case unlike its neighbours. JSON member names are matched exactly, so
// it must stay spelled this way.
inline constexpr VenueKey area[] = {
    {"id", K::Int, 0.0},         {"map_id", K::Int, 0.0},         {"isRestricted", K::Bool, 0.0},
    {"name", K::Localised, 0.0}, {"external_id", K::String, 0.0},
};
inline constexpr const char* areaCoordinates = "coordinates";
// Like sub_categories, this holds nested records and so has no row in the area table.
inline constexpr const char* subAreas = "sub_areas";

enum BrandKey { BrandId, BrandCategoryIds };
// poi_category_ids is also a key of the poi table, whose brand_id refers to the id here.
inline constexpr VenueKey brand[] = {{"id", K::Int, 0.0}, {"poi_category_ids", K::IntList, 0.0}};

enum DateGroupKey { DateGroupId, DateGroupName };
inline constexpr VenueKey dateGroup[] = {{"id", K::Int, 0.0}, {"name", K::String, 0.0}};
// The days that belong to a group; a schedule rule reaches them through its date_group_id.
inline constexpr const char* dateGroupDates = "dates";

} // namespace VenueKeys
} // namespace Velm::Data
