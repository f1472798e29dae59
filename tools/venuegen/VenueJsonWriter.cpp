/*
 * Turns a Venue model into the JSON document that the loader reads, and writes it to a file. Data
 * flows one way: writeVenueJson asks venueJsonString for the whole text, which lets a DocWriter
 * stream the model through a RapidJSON writer into a memory buffer. DocWriter::venue goes through
 * the lists in a fixed order and leans on small helpers that write a key with its value. The
 * shared state is the writer's position in the document and the image prefix, which venue has to
 * set before it writes the first image.
 */
#include "VenueJsonWriter.h"

#include "data/VenueKeys.h"
#include "platform/FileUtils.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace VenueGen {
namespace {

// The loader's own key tables: the sample is written with the names it reads.
namespace K = Velm::Data::VenueKeys;

// Streams the document, so the order of the calls is the order of the output. Helpers that take k
// write a key and its value and are valid only inside an open object; category and area write a
// bare object and belong inside an array.
template <class W>
class DocWriter {
public:
    // Limits doubles to three decimals, cutting off the rest rather than rounding: 12.3456 comes
    // out as 12.345 and 0.0004 as 0.0. The minimum zoom of the floors, 0.125, just fits.
    explicit DocWriter(W& w) : w_(w) { w_.SetMaxDecimalPlaces(3); }

    void key(const char* k) { w_.Key(k); }
    void str(const char* k, const std::string& v) {
        w_.Key(k);
        w_.String(v.c_str(), static_cast<rapidjson::SizeType>(v.size()));
    }
    void num(const char* k, int v) {
        w_.Key(k);
        w_.Int(v);
    }
    // v must be finite: JSON has no NaN or infinity, and with default flags the writer gives no
    // value for them, which would leave the key without one.
    void dbl(const char* k, double v) {
        w_.Key(k);
        w_.Double(v);
    }
    void boolean(const char* k, bool v) {
        w_.Key(k);
        w_.Bool(v);
    }
    void ints(const char* k, const std::vector<int>& v) {
        w_.Key(k);
        w_.StartArray();
        for (int i : v) w_.Int(i);
        w_.EndArray();
    }
    // An image name from the model becomes an address on the venue's image server.
    void image(const char* k, const std::string& name) { str(k, name.empty() ? name : imagePrefix_ + name); }
    // One image name per language, in the same form as texts. Empty names stay empty so that texts
    // drops them; with the prefix added they would become entries that name no image. Prefix and
    // name are joined as they are, so a slash between them must be part of one or the other.
    void images(const char* k, const Texts& names) {
        Texts t = names;
        for (auto& n : t)
            if (!n.empty()) n = imagePrefix_ + n;
        texts(k, t);
    }
    // Writes one object per language that has a text. The id is the index plus one, and stays tied
    // to the index when others are skipped: texts in slots 0 and 2, with the rest empty, give two
    // objects with ids 1 and 3. If all are empty, the key still gets an empty array.
    void texts(const char* k, const Texts& t) {
        w_.Key(k);
        w_.StartArray();
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (t[i].empty()) continue;
            w_.StartObject();
            num(K::textLanguageId, static_cast<int>(i) + 1);
            str(K::textContent, t[i]);
            w_.EndObject();
        }
        w_.EndArray();
    }
    void polygon(const char* k, const std::vector<std::array<int, 2>>& pts) {
        w_.Key(k);
        w_.StartArray();
        for (const auto& p : pts) {
            w_.StartArray();
            w_.Int(p[0]);
            w_.Int(p[1]);
            w_.EndArray();
        }
        w_.EndArray();
    }
    // An entry is written with either its days of the week or its date group, not both. Days win:
    // with daysOfWeek {1, 2} and dateGroupId 7 only the days are written, and the group id appears
    // only when the day list is empty.
    void schedules(const char* k, const std::vector<Schedule>& s) {
        w_.Key(k);
        w_.StartArray();
        for (const auto& r : s) {
            w_.StartObject();
            str(K::schedule[K::ScheduleStartsAt].name, r.startsAt);
            str(K::schedule[K::ScheduleEndsAt].name, r.endsAt);
            if (!r.daysOfWeek.empty())
                ints(K::schedule[K::ScheduleDaysOfWeek].name, r.daysOfWeek);
            else
                num(K::schedule[K::ScheduleDateGroupId].name, r.dateGroupId);
            w_.EndObject();
        }
        w_.EndArray();
    }
    // Calls itself for the children, so a tree of any depth comes out nested under its parents. A
    // category without children gets no sub-category key at all, whereas an empty name or external
    // id still gets its key.
    void category(const Category& c) {
        w_.StartObject();
        num(K::category[K::CategoryId].name, c.id);
        texts(K::category[K::CategoryName].name, c.name);
        str(K::category[K::CategoryExternalId].name, c.externalId);
        image(K::category[K::CategoryImage].name, c.image);
        boolean(K::category[K::CategoryHasDetails].name, c.hasDetails);
        boolean(K::category[K::CategoryInvisible].name, c.invisible);
        boolean(K::category[K::CategoryUnsearchable].name, c.unsearchable);
        boolean(K::category[K::CategoryStartPoint].name, c.startPoint);
        boolean(K::category[K::CategoryOversea].name, c.oversea);
        boolean(K::category[K::CategoryLandmark].name, c.landmark);
        if (!c.children.empty()) {
            key(K::subCategories);
            w_.StartArray();
            for (const auto& ch : c.children) category(ch);
            w_.EndArray();
        }
        w_.EndObject();
    }
    // Nested in the same way as category. The external id and the sub-area key are left out when
    // empty, but the coordinates are written even for an empty polygon.
    void area(const Area& a) {
        w_.StartObject();
        num(K::area[K::AreaId].name, a.id);
        num(K::area[K::AreaMapId].name, a.mapId);
        boolean(K::area[K::AreaRestricted].name, a.restricted);
        texts(K::area[K::AreaName].name, a.name);
        polygon(K::areaCoordinates, a.polygon);
        if (!a.externalId.empty()) str(K::area[K::AreaExternalId].name, a.externalId);
        if (!a.subAreas.empty()) {
            key(K::subAreas);
            w_.StartArray();
            for (const auto& s : a.subAreas) area(s);
            w_.EndArray();
        }
        w_.EndObject();
    }

    // Writes the root object: scalar settings first, then the lists. The list names are spelled
    // out here while the field names come from K, so a list renamed in the loader has to be
    // changed here by hand. Ids are copied as they are, so the model must be consistent
    // beforehand.
    void venue(const Venue& v) {
        imagePrefix_ = v.imageUrlPrefix;
        w_.StartObject();
        dbl(K::root[K::MapScale].name, v.mapScale);
        dbl(K::root[K::MapDirection].name, v.mapDirection);
        str(K::root[K::TileUrlPrefix].name, v.tileUrlPrefix);
        num(K::root[K::NumSearchPaths].name, v.numSearchPaths);
        dbl(K::root[K::DefaultZoom].name, v.defaultZoom);

        key("languages");
        w_.StartArray();
        // The order gives the ids, 1 for en up to 5 for ko, and has to match the slots of Texts,
        // because texts writes slot i with id i + 1. interfaceLanguageCodes in Translations.cpp
        // uses the same order.
        const char* codes[] = {"en", "zh-hk", "zh-cn", "jp", "ko"};
        for (int i = 0; i < 5; ++i) {
            w_.StartObject();
            num(K::language[K::LanguageId].name, i + 1);
            str(K::language[K::LanguageCode].name, codes[i]);
            w_.EndObject();
        }
        w_.EndArray();

        key("maps");
        w_.StartArray();
        // Width, height and tile size come from the venue, so the floors all share them, as they
        // do the fixed background colour and zoom limits.
        for (const auto& f : v.floors) {
            w_.StartObject();
            num(K::map[K::MapId].name, f.mapId);
            str(K::map[K::MapName].name, f.name);
            num(K::map[K::MapWidth].name, v.width);
            num(K::map[K::MapHeight].name, v.height);
            num(K::map[K::MapTileSize].name, v.tileSize);
            str(K::map[K::MapBackgroundColor].name, "#EEF1F4");
            dbl(K::map[K::MapZoomMax].name, 2.0);
            dbl(K::map[K::MapZoomMin].name, 0.125);
            boolean(K::map[K::MapStatic].name, false);
            boolean(K::map[K::MapDefault].name, f.isDefault);
            // building is an index into v.buildings, not an id, and must be in range.
            const Building& b = v.buildings[static_cast<std::size_t>(f.building)];
            // The default position is the middle of the floor's building rather than of the whole
            // map: a rect from x 100 to 300 gives 200.
            dbl(K::map[K::MapDefaultX].name, (b.rect.x0 + b.rect.x1) / 2);
            dbl(K::map[K::MapDefaultY].name, (b.rect.y0 + b.rect.y1) / 2);
            key(K::mapImages);
            w_.StartArray();
            for (const auto& im : f.images) {
                w_.StartObject();
                num(K::mapImage[K::ImageWidth].name, im.width);
                num(K::mapImage[K::ImageHeight].name, im.height);
                num(K::mapImage[K::ImageZoomLevel].name, im.zoomLevel);
                str(K::mapImage[K::ImageVersion].name, im.version);
                dbl(K::mapImage[K::ImageThreshold].name, im.threshold);
                w_.EndObject();
            }
            w_.EndArray();
            w_.EndObject();
        }
        w_.EndArray();

        key("nodes");
        w_.StartArray();
        for (const auto& n : v.nodes) {
            w_.StartObject();
            num(K::node[K::NodeId].name, n.id);
            num(K::node[K::NodeMapId].name, n.mapId);
            dbl(K::node[K::NodeX].name, n.x);
            dbl(K::node[K::NodeY].name, n.y);
            // Z is 0 for nodes, devices, markers and POIs alike; the map id is what tells floors
            // apart.
            dbl(K::node[K::NodeZ].name, 0);
            num(K::node[K::NodeStatus].name, 1);
            // Left out for a node without POIs. The POIs list their node ids as well, and there
            // the key is written even when the list is empty.
            if (!n.poiIds.empty()) ints(K::node[K::NodePoiIds].name, n.poiIds);
            w_.EndObject();
        }
        w_.EndArray();

        key("devices");
        w_.StartArray();
        for (const auto& d : v.devices) {
            w_.StartObject();
            num(K::device[K::DeviceId].name, d.id);
            num(K::device[K::DeviceMapId].name, d.mapId);
            dbl(K::device[K::DeviceX].name, d.x);
            dbl(K::device[K::DeviceY].name, d.y);
            dbl(K::device[K::DeviceZ].name, 0);
            num(K::device[K::DeviceTypeId].name, d.typeId);
            num(K::device[K::DeviceMajor].name, d.major);
            str(K::device[K::DeviceName].name, d.name);
            num(K::device[K::DeviceStatus].name, d.status);
            num(K::device[K::DeviceGroupId].name, d.groupId);
            w_.EndObject();
        }
        w_.EndArray();

        key("uuids");
        w_.StartArray();
        for (const auto& u : v.uuids) {
            w_.StartObject();
            num(K::uuid[K::UuidId].name, u.first);
            str(K::uuidContent, u.second);
            w_.EndObject();
        }
        w_.EndArray();

        key("map_device_types");
        w_.StartArray();
        for (const auto& t : v.deviceTypes) {
            w_.StartObject();
            num(K::deviceType[K::DeviceTypeKeyId].name, t.first);
            num(K::deviceType[K::DeviceTypeThreshold].name, t.second);
            w_.EndObject();
        }
        w_.EndArray();

        key("markers");
        w_.StartArray();
        for (const auto& m : v.markers) {
            w_.StartObject();
            num(K::marker[K::MarkerId].name, m.id);
            num(K::marker[K::MarkerMapId].name, m.mapId);
            dbl(K::marker[K::MarkerX].name, m.x);
            dbl(K::marker[K::MarkerY].name, m.y);
            dbl(K::marker[K::MarkerZ].name, 0);
            dbl(K::marker[K::MarkerZoomMin].name, m.zoomMin);
            dbl(K::marker[K::MarkerZoomMax].name, m.zoomMax);
            boolean(K::marker[K::MarkerResponsive].name, m.responsive);
            boolean(K::marker[K::MarkerStatus].name, true);
            num(K::marker[K::MarkerZIndex].name, m.zIndex);
            texts(K::marker[K::MarkerContent].name, m.content);
            images(K::marker[K::MarkerImages].name, m.images);
            w_.EndObject();
        }
        w_.EndArray();

        key("promotions");
        w_.StartArray();
        for (const auto& p : v.promotions) {
            w_.StartObject();
            num(K::promotion[K::PromotionId].name, p.id);
            num(K::promotion[K::PromotionType].name, p.type);
            num(K::promotion[K::PromotionGroupId].name, p.deviceGroupId);
            // Fixed for each promotion, so referenceIds must hold POI ids.
            str(K::promotion[K::PromotionReferenceType].name, "poi");
            ints(K::promotion[K::PromotionReferenceIds].name, p.referenceIds);
            texts(K::promotion[K::PromotionMessage].name, p.message);
            texts(K::promotion[K::PromotionDetails].name, p.detail);
            image(K::promotion[K::PromotionPinImage].name, p.pinImage);
            image(K::promotion[K::PromotionBannerIcon].name, p.bannerIcon);
            num(K::promotion[K::PromotionRadius].name, p.activeRadius);
            schedules(K::promotion[K::PromotionSchedules].name, p.schedules);
            w_.EndObject();
        }
        w_.EndArray();

        key("paths");
        w_.StartArray();
        for (const auto& p : v.paths) {
            w_.StartObject();
            num(K::path[K::PathId].name, p.id);
            num(K::path[K::PathTypeId].name, p.type);
            num(K::path[K::PathStart].name, p.start);
            num(K::path[K::PathEnd].name, p.end);
            dbl(K::path[K::PathDistance].name, p.distance);
            dbl(K::path[K::PathDuration].name, p.duration);
            dbl(K::path[K::PathReverse].name, p.duration);
            // This flag and the next are written only when true, so a missing key has to be read
            // as false.
            if (p.outDoor) boolean(K::path[K::PathOutDoor].name, true);
            if (p.notForDisability) boolean(K::path[K::PathNotForDisability].name, true);
            dbl(K::path[K::PathDisabilityDistance].name, p.disabilityDistance);
            dbl(K::path[K::PathDisabilityDuration].name, p.disabilityDuration);
            // 30 counts as the default and is not written, so a reader must assume 30 when the key
            // is absent. Other values are written, 0 included.
            if (p.blueDotTimeout != 30) num(K::path[K::PathBlueDot].name, p.blueDotTimeout);
            if (!p.queueKey.empty()) str(K::path[K::PathQueueKey].name, p.queueKey);
            if (!p.schedules.empty()) schedules(K::path[K::PathSchedules].name, p.schedules);
            w_.EndObject();
        }
        w_.EndArray();

        key("pois");
        w_.StartArray();
        for (const auto& p : v.pois) {
            w_.StartObject();
            num(K::poi[K::PoiId].name, p.id);
            num(K::poi[K::PoiMapId].name, p.mapId);
            dbl(K::poi[K::PoiX].name, p.x);
            dbl(K::poi[K::PoiY].name, p.y);
            dbl(K::poi[K::PoiZ].name, 0);
            dbl(K::poi[K::PoiZoomMin].name, p.zoomMin);
            dbl(K::poi[K::PoiZoomMax].name, p.zoomMax);
            num(K::poi[K::PoiZIndex].name, p.zIndex);
            num(K::poi[K::PoiBrandId].name, p.brandId);
            ints(K::poi[K::PoiCategoryIds].name, p.categories);
            image(K::poi[K::PoiMarkerImage].name, p.markerImage);
            image(K::poi[K::PoiImage].name, p.image);
            boolean(K::poi[K::PoiNotCovered].name, false);
            // The same pin for each POI: the name comes from a constant, not from the POI, but
            // goes through image like the others.
            image(K::poi[K::PoiPinImage].name, kPoiPinImage);
            str(K::poi[K::PoiExternalId].name, p.externalId);
            texts(K::poi[K::PoiName].name, p.name);
            texts(K::poi[K::PoiLastStepMessage].name, p.lastStep);
            ints(K::poi[K::PoiNodeIds].name, p.nodeIds);
            if (!p.schedules.empty()) schedules(K::poi[K::PoiSchedules].name, p.schedules);
            w_.EndObject();
        }
        w_.EndArray();

        key("path_types");
        w_.StartArray();
        for (const auto& t : v.pathTypes) {
            w_.StartObject();
            num(K::pathType[K::PathTypeKeyId].name, t.id);
            boolean(K::pathType[K::PathTypeNotForDisability].name, t.notForDisability);
            texts(K::pathType[K::PathTypeMessage].name, t.name);
            str(K::pathType[K::PathTypeColor].name, t.color);
            w_.EndObject();
        }
        w_.EndArray();

        key("poi_categories");
        w_.StartArray();
        for (const auto& c : v.categories) category(c);
        w_.EndArray();

        key("custom_step_messages");
        w_.StartArray();
        for (const auto& c : v.customStepMessages) {
            w_.StartObject();
            num(K::customStepMessage[K::CustomStepId].name, c.id);
            texts(K::customStepMessage[K::CustomStepMessage].name, c.text);
            ints(K::customStepMessage[K::CustomStepPaths].name, c.paths);
            w_.EndObject();
        }
        w_.EndArray();

        key("step_messages");
        w_.StartArray();
        for (const auto& s : v.stepMessages) {
            w_.StartObject();
            num(K::stepMessage[K::StepId].name, s.id);
            texts(K::stepMessage[K::StepMessageText].name, s.text);
            w_.EndObject();
        }
        w_.EndArray();

        key("areas");
        w_.StartArray();
        for (const auto& a : v.areas) area(a);
        w_.EndArray();

        key("brands");
        w_.StartArray();
        for (const auto& b : v.brands) {
            w_.StartObject();
            num(K::brand[K::BrandId].name, b.id);
            ints(K::brand[K::BrandCategoryIds].name, b.categories);
            w_.EndObject();
        }
        w_.EndArray();

        key("date_groups");
        w_.StartArray();
        for (const auto& d : v.dateGroups) {
            w_.StartObject();
            num(K::dateGroup[K::DateGroupId].name, d.id);
            str(K::dateGroup[K::DateGroupName].name, d.name);
            w_.Key(K::dateGroupDates);
            w_.StartArray();
            for (const auto& s : d.dates) w_.String(s.c_str());
            w_.EndArray();
            w_.EndObject();
        }
        w_.EndArray();
        w_.EndObject();
    }

private:
    W& w_;
    // Empty until venue sets it; image and images put it in front of names that are not empty.
    std::string imagePrefix_;
};

} // namespace

// Returns the document in compact form, without indentation or a final line break, as a copy
// independent of the local buffer.
std::string venueJsonString(const Venue& venue) {
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    // The DocWriter holds only a reference to w, which outlives it. One call writes one complete
    // root object, so each document gets a fresh writer and buffer.
    DocWriter<rapidjson::Writer<rapidjson::StringBuffer>>(w).venue(venue);
    return std::string(buf.GetString(), buf.GetSize());
}

// Builds the whole document in memory before the file is written. Returns false and sets error,
// with the path in it, when the write fails; on success error is left as it was, so callers must
// judge by the return value.
bool writeVenueJson(const Venue& venue, const std::string& path, std::string& error) {
    // A private temporary file beside the target, renamed over it when complete.
    if (!Velm::Platform::FileUtils::getInstance().writeStringToFile(venueJsonString(venue) + "\n", path)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace VenueGen
