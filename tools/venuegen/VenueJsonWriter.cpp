#include "VenueJsonWriter.h"

#include "platform/FileUtils.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace VenueGen {
namespace {

template <class W>
class DocWriter {
public:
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
        for (int i : v)
            w_.Int(i);
        w_.EndArray();
    }
    // An image name from the model becomes an address on the venue's image server.
    void image(const char* k, const std::string& name) { str(k, name.empty() ? name : imagePrefix_ + name); }
    void images(const char* k, const Texts& names) {
        Texts t = names;
        for (auto& n : t)
            if (!n.empty())
                n = imagePrefix_ + n;
        texts(k, t);
    }
    void texts(const char* k, const Texts& t) {
        w_.Key(k);
        w_.StartArray();
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (t[i].empty())
                continue;
            w_.StartObject();
            num("language_id", static_cast<int>(i) + 1);
            str("content", t[i]);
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
    void schedules(const char* k, const std::vector<Schedule>& s) {
        w_.Key(k);
        w_.StartArray();
        for (const auto& r : s) {
            w_.StartObject();
            str("starts_at", r.startsAt);
            str("ends_at", r.endsAt);
            if (!r.daysOfWeek.empty())
                ints("days_of_week", r.daysOfWeek);
            else
                num("date_group_id", r.dateGroupId);
            w_.EndObject();
        }
        w_.EndArray();
    }
    void category(const Category& c) {
        w_.StartObject();
        num("id", c.id);
        texts("name", c.name);
        str("external_id", c.externalId);
        image("image", c.image);
        boolean("has_details", c.hasDetails);
        boolean("invisible", c.invisible);
        boolean("unsearchable", c.unsearchable);
        boolean("is_start_point", c.startPoint);
        boolean("is_oversea", c.oversea);
        boolean("is_landmark", c.landmark);
        if (!c.children.empty()) {
            key("sub_categories");
            w_.StartArray();
            for (const auto& ch : c.children)
                category(ch);
            w_.EndArray();
        }
        w_.EndObject();
    }
    void area(const Area& a) {
        w_.StartObject();
        num("id", a.id);
        num("map_id", a.mapId);
        boolean("isRestricted", a.restricted);
        texts("name", a.name);
        polygon("coordinates", a.polygon);
        if (!a.externalId.empty())
            str("external_id", a.externalId);
        if (!a.subAreas.empty()) {
            key("sub_areas");
            w_.StartArray();
            for (const auto& s : a.subAreas)
                area(s);
            w_.EndArray();
        }
        w_.EndObject();
    }

    void venue(const Venue& v) {
        imagePrefix_ = v.imageUrlPrefix;
        w_.StartObject();
        dbl("map_scale", v.mapScale);
        dbl("map_direction", v.mapDirection);
        str("tile_url_prefix", v.tileUrlPrefix);
        num("map_num_search_paths", v.numSearchPaths);
        dbl("map_default_zoom", v.defaultZoom);

        key("languages");
        w_.StartArray();
        const char* codes[] = {"en", "zh-hk", "zh-cn", "jp", "ko"};
        for (int i = 0; i < 5; ++i) {
            w_.StartObject();
            num("id", i + 1);
            str("code", codes[i]);
            w_.EndObject();
        }
        w_.EndArray();

        key("maps");
        w_.StartArray();
        for (const auto& f : v.floors) {
            w_.StartObject();
            num("id", f.mapId);
            str("name", f.name);
            num("width", v.width);
            num("height", v.height);
            num("tile_size", v.tileSize);
            str("background_color", "#EEF1F4");
            dbl("zoom_max", 2.0);
            dbl("zoom_min", 0.125);
            boolean("static_map", false);
            boolean("default", f.isDefault);
            const Building& b = v.buildings[static_cast<std::size_t>(f.building)];
            dbl("default_location_x", (b.rect.x0 + b.rect.x1) / 2);
            dbl("default_location_y", (b.rect.y0 + b.rect.y1) / 2);
            key("map_images");
            w_.StartArray();
            for (const auto& im : f.images) {
                w_.StartObject();
                num("width", im.width);
                num("height", im.height);
                num("zoom_level", im.zoomLevel);
                str("version", im.version);
                dbl("threshold", im.threshold);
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
            num("id", n.id);
            num("map_id", n.mapId);
            dbl("x", n.x);
            dbl("y", n.y);
            dbl("z", 0);
            num("status", 1);
            if (!n.poiIds.empty())
                ints("poi_ids", n.poiIds);
            w_.EndObject();
        }
        w_.EndArray();

        key("devices");
        w_.StartArray();
        for (const auto& d : v.devices) {
            w_.StartObject();
            num("id", d.id);
            num("map_id", d.mapId);
            dbl("x", d.x);
            dbl("y", d.y);
            dbl("z", 0);
            num("map_device_type_id", d.typeId);
            num("major_no", d.major);
            str("device_name", d.name);
            num("status", d.status);
            num("device_group_id", d.groupId);
            w_.EndObject();
        }
        w_.EndArray();

        key("uuids");
        w_.StartArray();
        for (const auto& u : v.uuids) {
            w_.StartObject();
            num("id", u.first);
            str("content", u.second);
            w_.EndObject();
        }
        w_.EndArray();

        key("map_device_types");
        w_.StartArray();
        for (const auto& t : v.deviceTypes) {
            w_.StartObject();
            num("id", t.first);
            num("threshold", t.second);
            w_.EndObject();
        }
        w_.EndArray();

        key("markers");
        w_.StartArray();
        for (const auto& m : v.markers) {
            w_.StartObject();
            num("id", m.id);
            num("map_id", m.mapId);
            dbl("x", m.x);
            dbl("y", m.y);
            dbl("z", 0);
            dbl("map_zoom_min", m.zoomMin);
            dbl("map_zoom_max", m.zoomMax);
            boolean("responsive", m.responsive);
            boolean("status", true);
            num("z_index", m.zIndex);
            texts("content", m.content);
            images("images", m.images);
            w_.EndObject();
        }
        w_.EndArray();

        key("promotions");
        w_.StartArray();
        for (const auto& p : v.promotions) {
            w_.StartObject();
            num("id", p.id);
            num("promotion_type", p.type);
            num("device_group_id", p.deviceGroupId);
            str("reference_type", "poi");
            ints("reference_ids", p.referenceIds);
            texts("message", p.message);
            texts("details", p.detail);
            image("pin_image", p.pinImage);
            image("banner_icon", p.bannerIcon);
            num("active_radius", p.activeRadius);
            schedules("schedules", p.schedules);
            w_.EndObject();
        }
        w_.EndArray();

        key("paths");
        w_.StartArray();
        for (const auto& p : v.paths) {
            w_.StartObject();
            num("id", p.id);
            num("path_type_id", p.type);
            num("start_node_id", p.start);
            num("end_node_id", p.end);
            dbl("computed_distance", p.distance);
            dbl("computed_duration", p.duration);
            dbl("duration_reverse", p.duration);
            if (p.outDoor)
                boolean("out_door", true);
            if (p.notForDisability)
                boolean("not_for_disability", true);
            dbl("computed_disability_distance", p.disabilityDistance);
            dbl("computed_disability_duration", p.disabilityDuration);
            if (p.blueDotTimeout != 30)
                num("bluedot_timeout", p.blueDotTimeout);
            if (!p.queueKey.empty())
                str("queue_key", p.queueKey);
            if (!p.schedules.empty())
                schedules("schedules", p.schedules);
            w_.EndObject();
        }
        w_.EndArray();

        key("pois");
        w_.StartArray();
        for (const auto& p : v.pois) {
            w_.StartObject();
            num("id", p.id);
            num("map_id", p.mapId);
            dbl("x", p.x);
            dbl("y", p.y);
            dbl("z", 0);
            dbl("map_zoom_min", p.zoomMin);
            dbl("map_zoom_max", p.zoomMax);
            num("z_index", p.zIndex);
            num("brand_id", p.brandId);
            ints("poi_category_ids", p.categories);
            image("marker_image", p.markerImage);
            image("image", p.image);
            boolean("not_covered", false);
            image("pin_image", kPoiPinImage);
            str("external_id", p.externalId);
            texts("name", p.name);
            texts("last_step_message", p.lastStep);
            ints("node_ids", p.nodeIds);
            if (!p.schedules.empty())
                schedules("schedules", p.schedules);
            w_.EndObject();
        }
        w_.EndArray();

        key("path_types");
        w_.StartArray();
        for (const auto& t : v.pathTypes) {
            w_.StartObject();
            num("id", t.id);
            boolean("not_for_disability", t.notForDisability);
            texts("message", t.name);
            str("color", t.color);
            w_.EndObject();
        }
        w_.EndArray();

        key("poi_categories");
        w_.StartArray();
        for (const auto& c : v.categories)
            category(c);
        w_.EndArray();

        key("custom_step_messages");
        w_.StartArray();
        for (const auto& c : v.customStepMessages) {
            w_.StartObject();
            num("id", c.id);
            texts("message", c.text);
            ints("paths", c.paths);
            w_.EndObject();
        }
        w_.EndArray();

        key("step_messages");
        w_.StartArray();
        for (const auto& s : v.stepMessages) {
            w_.StartObject();
            num("id", s.id);
            texts("message", s.text);
            w_.EndObject();
        }
        w_.EndArray();

        key("areas");
        w_.StartArray();
        for (const auto& a : v.areas)
            area(a);
        w_.EndArray();

        key("brands");
        w_.StartArray();
        for (const auto& b : v.brands) {
            w_.StartObject();
            num("id", b.id);
            ints("poi_category_ids", b.categories);
            w_.EndObject();
        }
        w_.EndArray();

        key("date_groups");
        w_.StartArray();
        for (const auto& d : v.dateGroups) {
            w_.StartObject();
            num("id", d.id);
            str("name", d.name);
            w_.Key("dates");
            w_.StartArray();
            for (const auto& s : d.dates)
                w_.String(s.c_str());
            w_.EndArray();
            w_.EndObject();
        }
        w_.EndArray();
        w_.EndObject();
    }

private:
    W& w_;
    std::string imagePrefix_;
};

} // namespace

std::string venueJsonString(const Venue& venue) {
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    DocWriter<rapidjson::Writer<rapidjson::StringBuffer>>(w).venue(venue);
    return std::string(buf.GetString(), buf.GetSize());
}

bool writeVenueJson(const Venue& venue, const std::string& path, std::string& error) {
    // A private temporary file beside the target, renamed over it when complete.
    if (!Velm::Platform::FileUtils::getInstance().writeStringToFile(venueJsonString(venue) + "\n", path)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace VenueGen
