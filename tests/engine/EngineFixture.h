/*
 * Lets a test drive a CoreEngine from a drawn floor, with time, heading and texts under its
 * control. A VenueDoc turns the drawing into JSON, load puts that into the process-wide
 * DataManager, and fixes then move the user over it while RecordingCallback writes down what the
 * engine reports. A test normally loads its venue first, calls listen before the events it wants
 * to see, and then uses fix, navigateTo and tick. The clock and heading are read from the fixture
 * through callbacks, so changing a member is enough to change what the engine sees next.
 */
#pragma once
// A private engine over a small venue for each test: the venue is drawn with
// AsciiFloor and loaded through the real loader, texts come from a desktop host
// whose translations show their key ("en:KEY"), and time is a hand clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/DataManager.h"
#include "data/LocalizationManager.h"
#include "engine/CoreEngine.h"
#include "engine/MapViewSeam.h"
#include "host/HostServices.h"
#include "host/desktop/DesktopHost.h"
#include "support/AsciiFloor.h"

namespace Velm::Testing {

using Engine::CoreEngine;

// The interface keys the engine uses; translations are "<code>:<KEY>", with a
// "%s" after the keys that take a floor name.
inline const std::vector<std::string>& engineTextKeys() {
    // Built on the first call and then shared by reference. A key missing from this list and from
    // engineFloorKeys gets no entry in the test translations.
    static const std::vector<std::string> keys = {"KESTRAMAP_NAV_STEP_MSG_STRAIGHT",
                                                  "KESTRAMAP_NAV_STEP_MSG_TURN_LEFT",
                                                  "KESTRAMAP_NAV_STEP_MSG_TURN_RIGHT",
                                                  "KESTRAMAP_ERROR_WRONG_DIRECTION",
                                                  "KESTRAMAP_NAV_ARRIVED_DEST",
                                                  "KESTRAMAP_NAV_BYPASS_DEST",
                                                  "KESTRAMAP_NAV_STEP_IMMIGRATION_CHECK",
                                                  "KESTRAMAP_NAV_BLOCKER_MSG_IMMIGRATION_CHECK_NO_PHONE",
                                                  "KESTRAMAP_NAV_TAKING_APM",
                                                  "KESTRAMAP_NAV_STEP_TAKING_SHUTTLE",
                                                  "KESTRAMAP_NAV_STEP_SECURITY_CHECK",
                                                  "KESTRAMAP_NAV_BLOCKER_MSG_SECURITY_WARNING",
                                                  "KESTRAMAP_NAV_STEP_CUSTOM_CHECK",
                                                  "KESTRAMAP_NAV_BLOCKER_MSG_CUSTOM_WARNING",
                                                  "KESTRAMAP_NAV_STEP_ARR_IMMIGRATION_CHECK"};
    return keys;
}
inline const std::vector<std::string>& engineFloorKeys() {
    static const std::vector<std::string> keys = {
        "KESTRAMAP_NAV_STEP_ESCALATOR_UP_TO", "KESTRAMAP_NAV_STEP_ESCALATOR_DOWN_TO",
        "KESTRAMAP_NAV_STEP_STAIRCASE_UP_TO", "KESTRAMAP_NAV_STEP_STAIRCASE_DOWN_TO",
        "KESTRAMAP_NAV_STEP_LIFT_UP_TO",      "KESTRAMAP_NAV_STEP_LIFT_DOWN_TO",
        "KESTRAMAP_NAV_TARGET_FLOOR_NAME_TTS"};
    return keys;
}

// Writes one object per language code, for example "en" holding "KESTRAMAP_NAV_ARRIVED_DEST" with
// the text "en:KESTRAMAP_NAV_ARRIVED_DEST". A test can thus tell from a text both its key and its
// language.
inline std::string testTranslations() {
    std::ostringstream out;
    out << "{";
    const char* codes[] = {"en", "zh-hk"};
    for (int c = 0; c < 2; ++c) {
        if (c) out << ",";
        out << "\"" << codes[c] << "\":{";
        bool first = true;
        for (const std::string& k : engineTextKeys()) {
            out << (first ? "" : ",") << "\"" << k << "\":\"" << codes[c] << ":" << k << "\"";
            first = false;
        }
        // Each entry starts with a comma, which is valid only because engineTextKeys is not empty
        // and has already written the first entry.
        for (const std::string& k : engineFloorKeys()) {
            out << ",\"" << k << "\":\"" << codes[c] << ":" << k << " %s\"";
        }
        out << "}";
    }
    out << "}";
    return out.str();
}

// Shifts a drawing one cell right and down, so that no node sits on x = 0 or
// y = 0 (a spliced position at a zero coordinate counts as no position).
inline std::string pad(const std::string& drawing) {
    // The leading newline moves the drawing down and the space after every newline moves it right:
    // "AB\nC" becomes "\n AB\n C".
    std::string out = "\n ";
    for (char c : drawing) {
        out += c;
        if (c == '\n') out += ' ';
    }
    return out;
}

// A venue document around an AsciiFloor network.
struct VenueDoc {
    explicit VenueDoc(AsciiFloor f) : floor(std::move(f)) {}

    AsciiFloor floor;
    double mapScale = 10.0; // map units per metre: a 100-unit cell is 10 m
    double mapDirection = 0.0;
    // Map id and name. Names go into the JSON without escaping, so they must not hold quotes or
    // backslashes.
    std::vector<std::pair<int, std::string>> maps = {{1, "L1"}, {2, "L2"}, {3, "L3"}};
    // These lists are pasted in as they are, so each string must be one complete JSON object
    // without a trailing comma. poiJson and areaJson build such strings.
    std::vector<std::string> pois; // raw JSON objects
    std::vector<std::string> areas; // raw JSON objects
    std::vector<std::string> promotions; // raw JSON objects
    std::vector<std::string> extraPaths; // raw JSON objects

    std::string json() const {
        std::ostringstream o;
        // Nine significant digits bring a float back unchanged from its text. The stream's default
        // of six would turn 1234.567 into 1234.57.
        o.precision(9);
        o << "{\"map_scale\":" << mapScale << ",\"map_direction\":" << mapDirection
          << ",\"map_num_search_paths\":3,\"maps\":[";
        for (size_t i = 0; i < maps.size(); ++i) {
            o << (i ? "," : "") << "{\"id\":" << maps[i].first << ",\"name\":\"" << maps[i].second << "\"}";
        }
        o << "],\"nodes\":[";
        const std::vector<Data::Node> nodes = floor.nodes();
        for (size_t i = 0; i < nodes.size(); ++i) {
            o << (i ? "," : "") << "{\"id\":" << nodes[i].getId() << ",\"map_id\":" << nodes[i].getMapId()
              << ",\"x\":" << nodes[i].getX() << ",\"y\":" << nodes[i].getY() << ",\"z\":0}";
        }
        o << "],\"paths\":[";
        // Shared by the drawn and the extra paths, so the commas stay right even when the drawing
        // has no paths of its own.
        bool first = true;
        for (const Data::Path& p : floor.paths()) {
            o << (first ? "" : ",") << "{\"id\":" << p.getId() << ",\"path_type_id\":" << p.getPathTypeId()
              << ",\"start_node_id\":" << p.getStartNodeId() << ",\"end_node_id\":" << p.getEndNodeId()
              << ",\"computed_distance\":" << p.getDistance() << ",\"computed_duration\":" << p.getDuration()
              << ",\"computed_disability_distance\":" << p.getDisabilityDistance()
              << ",\"computed_disability_duration\":" << p.getDisabilityDuration() << "}";
            first = false;
        }
        for (const std::string& p : extraPaths) {
            o << (first ? "" : ",") << p;
            first = false;
        }
        o << "],\"path_types\":[";
        // Declares path types 1 to 15, so a drawn or extra path should use a type in that range.
        // The language ids written after them, 1 for en and 2 for zh-hk, are the ones poiJson and
        // areaJson refer to.
        for (int t = 1; t <= 15; ++t) o << (t > 1 ? "," : "") << "{\"id\":" << t << ",\"color\":\"#000000\"}";
        o << "],\"pois\":[" << join(pois) << "],\"areas\":[" << join(areas) << "],\"promotions\":[" << join(promotions)
          << "],\"languages\":[{\"id\":1,\"code\":\"en\"},{\"id\":2,\"code\":\"zh-hk\"}]}";
        return o.str();
    }

    // An empty list gives an empty string, which leaves a valid empty array between the brackets.
    static std::string join(const std::vector<std::string>& parts) {
        std::string s;
        for (size_t i = 0; i < parts.size(); ++i) s += (i ? "," : "") + parts[i];
        return s;
    }
};

// A POI at (x, y) on a map, reached through the given node ids.
inline std::string poiJson(int id, int mapId, float x, float y, const std::vector<int>& nodeIds,
                           const std::string& externalId = "") {
    // This stream keeps the default six significant digits, so larger coordinates with fractions
    // are rounded. The name is given only for language 1, as in "POI 7" for id 7, and externalId
    // is not escaped.
    std::ostringstream o;
    o << "{\"id\":" << id << ",\"map_id\":" << mapId << ",\"x\":" << x << ",\"y\":" << y << ",\"node_ids\":[";
    for (size_t i = 0; i < nodeIds.size(); ++i) o << (i ? "," : "") << nodeIds[i];
    o << "],\"external_id\":\"" << externalId << "\",\"name\":[{\"language_id\":1,\"content\":\"POI " << id << "\"}]}";
    return o.str();
}

// A rectangular top-level area.
inline std::string areaJson(int id, const std::string& name, int x0, int y0, int x1, int y1,
                            const std::string& externalId = "") {
    // The corners go round the rectangle from (x0, y0) through (x1, y0) and (x1, y1) to (x0, y1);
    // any other order could make the outline cross itself. The area is on map 1, and the zh-hk
    // name is the given one with " (zh)" added.
    std::ostringstream o;
    o << "{\"id\":" << id << ",\"map_id\":1,\"external_id\":\"" << externalId
      << "\",\"name\":[{\"language_id\":1,\"content\":\"" << name << "\"},{\"language_id\":2,\"content\":\"" << name
      << " (zh)\"}],\"coordinates\":[[" << x0 << "," << y0 << "],[" << x1 << "," << y0 << "],[" << x1 << "," << y1
      << "],[" << x0 << "," << y1 << "]]}";
    return o.str();
}

// Every callback as one line, in the order it came.
class RecordingCallback : public CoreEngine::Callback, public Engine::TTSManagerBridge {
public:
    void onEngineInitialDone() override { add("initialDone"); }
    void onEntryLiftDetected(double x, double y) override { add("lift(" + num(x) + "," + num(y) + ")"); }
    void onArrivalDestination() override { add("arrival"); }
    void onBypassDestination() override { add("bypass"); }
    void onResetBypassDest() override { add("resetBypass"); }
    void onReroute() override { add("reroute"); }
    void onClearSearchResult() override { add("clear"); }
    // The sub text and the two floats are left out of the event line. The newest text and icon are
    // also kept apart, so a test can compare them without taking the line to pieces.
    void onStepStepMessageUpdate(int step, std::string text, std::string subText, std::string icon, float a,
                                 float b) override {
        lastText = text;
        lastIcon = icon;
        add("step(" + std::to_string(step) + "," + text + "," + icon + ")");
    }
    void onMapModeChanged(int mode) override { add("mapMode(" + std::to_string(mode) + ")"); }
    void onPathTypeChecked(CoreEngine::PathType t, int turn, int mapId, int areaId, CoreEngine::PathType after,
                           int followingMap, int followingArea) override {
        // Keeps the seven values as plain ints in parameter order, so index 2 is mapId and index 5
        // is followingMap. The event line is built from the same list.
        lastTransit = {t, turn, mapId, areaId, after, followingMap, followingArea};
        std::string s = "pathType(";
        for (size_t i = 0; i < lastTransit.size(); ++i) s += (i ? "," : "") + std::to_string(lastTransit[i]);
        add(s + ")");
    }
    void onShopNearByPromoMessage(int p, int r) override {
        add("promo(" + std::to_string(p) + "," + std::to_string(r) + ")");
    }
    void onCameraFacedFront() override { add("front"); }
    void onCameraFacedDown() override { add("down"); }
    void onCalibratingStatusIndexChange(int i) override { add("calibrating(" + std::to_string(i) + ")"); }

    void onTTSMessageReceived(const std::string& text, bool, bool) override {
        lastSpoken = text;
        add("tts(" + text + ")");
    }
    // The default zh-hk differs from the en set in SetUp, so the language prefix of a test
    // translation shows which of the two was used to look it up.
    std::string getLanguage() override { return ttsLanguage; }

    // Counts events that begin with the prefix; rfind from position 0 can match only there. A
    // short prefix may take in more than meant: "step(1" also counts "step(12,...", while
    // "step(1," does not.
    int count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& e : events) n += e.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    // Empties only the event list. The last text, icon, speech and transit keep their values, so
    // they may date from before the call.
    void clear() { events.clear(); }

    std::vector<std::string> events;
    std::string lastText, lastIcon, lastSpoken;
    std::vector<int> lastTransit;
    std::string ttsLanguage = "zh-hk";

private:
    void add(std::string e) { events.push_back(std::move(e)); }
    static std::string num(double v) {
        // The %g form drops trailing zeros, so 100.0 is written as 100, and keeps six significant
        // digits. Its longest results fit well within 32 characters.
        char b[32];
        std::snprintf(b, sizeof b, "%g", v);
        return b;
    }
};

class EngineFixture : public ::testing::Test {
protected:
    // The host gets its translations and is installed before the language is set and the engine is
    // built, so both steps already run against this test's host.
    void SetUp() override {
        host = std::make_shared<Host::DesktopHost>();
        host->loadTranslationsText(testTranslations());
        previousHost = Host::setHostServices(host);
        LocalizationManager::getInstance()->setLanguage("en");
        engine = std::make_unique<CoreEngine>();
        CoreEngine::Clock clock;
        // The lambdas read the members at each call, so a later tick is seen without setting the
        // clock again. They capture the fixture, which outlives the engine because TearDown
        // destroys the engine first.
        clock.wallSeconds = [this] { return wall; };
        clock.monotonicSeconds = [this] { return monotonic; };
        engine->setClock(clock);
        // The user faces along the route (or against it when facingBackwards).
        engine->setBearingReader([this] { return headingAlongRoute(); });
    }

    // The heading at which the wrong-way check sees the user walk towards the
    // next route point: bearing(ahead -> user) + heading = 360.
    float headingAlongRoute() const {
        const Routing::Vertex* here = engine->getCurrentLocationVertex();
        for (const auto& node : engine->getPathResult().nodes) {
            // Skips route entries without a vertex and those at the user's own x and y, where no
            // direction could be computed. The first one left is the point ahead.
            if (!node.current || (node.current->x == here->x && node.current->y == here->y)) continue;
            // Angles run from 0 along +y to 90 along +x. With the user at (100, 100) and the next
            // point at (200, 100), atan2(-100, 0) gives -90, so back is 270 and the heading 90, or
            // 270 when facingBackwards. A back of 0 gives 360, which fmod turns into 0.
            const float back = std::atan2(here->x - node.current->x, here->y - node.current->y) * 57.29578f;
            float h = 360.0f - (back < 0 ? back + 360.0f : back) + (facingBackwards ? 180.0f : 0.0f);
            return std::fmod(h, 360.0f);
        }
        // Reached when there is no route, or when all of it lies at the user's position.
        return 0.0f;
    }
    void TearDown() override {
        // The engine goes first, while the host and the events object it was given still exist;
        // events is declared after engine and would otherwise be destroyed before it. The venue
        // stays in the shared DataManager until the next load.
        engine.reset();
        Engine::setMapViewReaders({});
        Host::setHostServices(previousHost);
    }

    void load(const VenueDoc& doc) { DataManager::getInstance()->parseJson(doc.json(), true); }
    // Nothing is recorded before this call. Lines starting with "tts(" need withSpeech, since only
    // then is the speech bridge set.
    void listen(bool withSpeech = false) {
        engine->setCallback(&events);
        if (withSpeech) engine->setTTSManagerBridge(&events);
    }
    // Only moves the clocks; it does not call the engine. The wall clock drops fractions at each
    // call, so ten ticks of 0.5 add 5 to monotonic and nothing to wall.
    void tick(double seconds) {
        monotonic += seconds;
        wall += static_cast<int64_t>(seconds);
    }
    // An ordinary fix in map units.
    void fix(float x, float y, int floor = 1, int beaconType = 1) {
        engine->onIndoorLocationUpdate(beaconType, CoreEngine::SPLocation(x, y, 0.0f, floor));
    }
    // Places the user with a fix outside navigation, routes to the POI and starts navigating.
    void navigateTo(float x, float y, int floor, int poiId) {
        fix(x, y, floor);
        // A failed ASSERT leaves only this helper, not the calling test, so the test goes on
        // without navigation mode having been set here.
        ASSERT_FALSE(engine->searchPathByPOI(-1, poiId, -1, true).empty());
        engine->setMapMode(CoreEngine::MAP_MODE_NAVIGATION);
    }
    // An entry without a vertex is listed as 0, so positions in the result match those in the
    // route.
    std::vector<int> routeIds() const {
        std::vector<int> ids;
        for (const auto& n : engine->getPathResult().nodes) ids.push_back(n.current ? n.current->getId() : 0);
        return ids;
    }
    static int id(char c) { return AsciiFloor::id(c); }

    std::shared_ptr<Host::DesktopHost> host;
    std::shared_ptr<Host::HostServices> previousHost;
    std::unique_ptr<CoreEngine> engine;
    RecordingCallback events;
    bool facingBackwards = false;
    // The two clocks start far apart, so a time taken from the wrong one is off by more than a
    // billion seconds.
    int64_t wall = 1700000000;
    double monotonic = 5000.0;
};

} // namespace Velm::Testing
