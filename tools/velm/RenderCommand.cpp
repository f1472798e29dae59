// velm render: one frame of a view, as an app would show it, to PNG: the map
// scene, or the camera (AR) view with --ar.
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <sstream>

#include "ArFrame.h"
#include "Command.h"
#include "MapFrames.h"
#include "VenueSession.h"
#include "data/DataManager.h"
#include "engine/CoreEngine.h"
#include "mapview/MapScene.h"
#include "platform/Stage.h"

namespace {

using namespace Velm;
using namespace Velm::Tools;
using Engine::CoreEngine;

// A place on one floor: x and y in venue pixels, and the floor's id rather than its level or name.
struct Position {
    float x = 0.0f;
    float y = 0.0f;
    int floor = 0;
};

// Reads text such as "120.5,80,3". Spaces after the commas are accepted, since stream reading
// skips them.
Position parsePosition(const std::string& text) {
    Position p;
    std::istringstream in(text);
    char c1 = 0, c2 = 0;
    in >> p.x >> c1 >> p.y >> c2 >> p.floor;
    std::string rest;
    // The stream state is tested before the attempt to read more, because that attempt fails on
    // good input, where nothing is left. If it succeeds there is trailing text, so "1,2,3x" is
    // refused just as "1,2" is.
    if (!in || c1 != ',' || c2 != ',' || (in >> rest) || !std::isfinite(p.x) || !std::isfinite(p.y))
        throw UsageError("--position must be X,Y,FLOOR in venue pixels and a floor id (got '" + text + "')");
    return p;
}

// "12:34" gives the pair 12 and 34, while "12:34:5" is refused for the text left over. Only the
// form is checked here; run checks that the POIs exist.
std::pair<int, int> parseRoute(const std::string& text) {
    std::istringstream in(text);
    int from = 0, to = 0;
    char c = 0;
    in >> from >> c >> to;
    std::string rest;
    if (!in || c != ':' || (in >> rest)) throw UsageError("--route must be FROM_POI:TO_POI (got '" + text + "')");
    return {from, to};
}

// Compass heading (map frame, clockwise from up) of the route's stretch nearest
// the position on its floor; the first stretch when none is on that floor.
float headingAlongRoute(const Routing::PathResult& route, const Position& at) {
    float best = std::numeric_limits<float>::max();
    // The answer when no stretch lies on the floor; the loop replaces it as soon as one does.
    float rotation = MapView::MapScene::followRotation(route, 0.0f);
    for (const auto& node : route.nodes) {
        // A stretch counts only with both ends on the floor, which leaves out the route's end and
        // the links between floors.
        if (!node.current || !node.next || node.current->getMapId() != at.floor || node.next->getMapId() != at.floor)
            continue;
        const Routing::Point a = node.current->getPosition(), b = node.next->getPosition();
        const float dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        // Two nodes at the same place have no direction, and their zero length would be divided by
        // below.
        if (!(len2 > 0.0f)) continue;
        // Projects the position onto the stretch, with t running from 0 at a to 1 at b. For a
        // (0,0), b (10,0) and a position of (4,3), t is 40/100 = 0.4, the nearest point is (4,0)
        // and d is 3. Clamping keeps the point on the stretch: from (-2,0), t is held at 0 and d
        // is 2.
        const float t = std::clamp(((at.x - a.x) * dx + (at.y - a.y) * dy) / len2, 0.0f, 1.0f);
        const float d = std::hypot(a.x + t * dx - at.x, a.y + t * dy - at.y);
        // The strict comparison keeps the earlier stretch on a tie, as at a corner shared by two.
        if (d < best) {
            best = d;
            rotation = MapView::MapScene::routeRotation(a, b);
        }
    }
    // The map turns against the heading, hence the subtraction: a rotation of 90 gives a heading
    // of 270. The remainder turns the 360 that comes from a rotation of 0 back into 0.
    return std::fmod(360.0f - rotation, 360.0f);
}

// Draws a still picture by bringing the engine and the map scene into the wanted state in steps:
// load the venue, reload it through MapFrames, plan the route, feed in position and heading, start
// the scene, place the map, set the mode, wait for tiles and write. With --ar all of this is left
// to renderArFrame.
class RenderCommand : public Command {
public:
    std::string name() const override { return "render"; }
    std::string summary() const override {
        return "Draw one frame of the map (floor, route, position dot) or, with --ar, of the camera view to PNG.";
    }
    std::string usage() const override {
        return "--venue FILE (--floor ID | --poi ID) [options] --out FILE.png\n"
               "       velm render --ar --venue FILE --route FROM_POI:TO_POI --position X,Y,FLOOR --yaw D [options] "
               "--out FILE.png";
    }
    std::vector<OptionSpec> options() const override {
        std::vector<OptionSpec> o = mapOptions();
        o.push_back({"ar", false, "the camera (AR) view instead of the map", ""});
        // The camera view's own options; those both views take are listed once.
        std::set<std::string> names;
        for (const OptionSpec& s : o) names.insert(s.name);
        // The map options are already in the list, so for a name both views use, the map's wording
        // is the one shown.
        for (const OptionSpec& s : arFrameOptions())
            if (names.insert(s.name).second) o.push_back(s);
        return o;
    }
    static std::vector<OptionSpec> mapOptions() {
        return {
            venueOption(),
            {"floor", true, "show this floor (map id)", "ID"},
            {"poi", true, "show this POI's floor, centred on it", "ID"},
            {"route", true, "draw the route between two POIs", "FROM_POI:TO_POI"},
            {"position", true, "the user's position (venue pixels) and floor id", "X,Y,FLOOR"},
            {"heading", true, "compass heading of the user, degrees (follow mode without it: along the route)", "D"},
            {"mode", true, "map mode: free (default), follow or locate", "MODE"},
            {"scale", true, "map scale (default: the venue's default zoom)", "S"},
            {"rotation", true, "map rotation in free mode, degrees", "D"},
            languageOption(),
            sizeOption("720x1280; 1080x1920 with --ar"),
            tilesOption(),
            tileServerOption(),
            {"out", true, "the PNG to write", "FILE.png"},
            translationsOption()};
    }

    int run(const Args& args, std::ostream& out, std::ostream& err) override {
        // Comes first because the rules below, such as needing one of --floor and --poi, are for
        // the map view only.
        if (args.has("ar")) return renderArFrame(args, out, err);
        if (!args.has("out")) throw UsageError("--out is required");
        // Equal answers mean both options were given or neither was; each case is refused.
        if (args.has("floor") == args.has("poi")) throw UsageError("give one of --floor and --poi");
        const std::string mode = args.get("mode", "free");
        if (mode != "free" && mode != "follow" && mode != "locate")
            throw UsageError("--mode must be free, follow or locate");
        std::optional<Position> position;
        // Position and route are parsed before the venue is opened, so a badly formed value fails
        // without waiting for a load.
        if (args.has("position")) position = parsePosition(args.get("position"));
        std::optional<std::pair<int, int>> route;
        if (args.has("route")) route = parseRoute(args.get("route"));
        const double heading = args.getDouble("heading", 0.0);

        auto session = VenueSession::open(args, err);
        if (!session) return kExitFailure;
        DataManager* data = DataManager::getInstance();
        CoreEngine::setLangId(session->languageId());

        int floorId = 0;
        const Data::POI* poi = nullptr;
        if (args.has("poi")) {
            poi = data->findPoiById(static_cast<int>(args.getInt("poi", 0)));
            if (!poi) {
                err << "velm: the venue has no POI with id " << args.get("poi") << "\n";
                return kExitFailure;
            }
            floorId = poi->getMapId();
        } else {
            floorId = static_cast<int>(args.getInt("floor", 0));
        }
        const Data::Map* floor = nullptr;
        for (const auto& m : data->maps)
            if (m.getId() == floorId) floor = &m;
        if (!floor) {
            err << "velm: the venue has no floor with id " << floorId << "\n";
            return kExitFailure;
        }

        // Before any route: the venue is loaded again with the addresses of the server in use.
        auto frames = MapFrames::open(args, session->path(), "720x1280", err);
        if (!frames) return kExitFailure;
        CoreEngine* engine = CoreEngine::getInstance();
        if (route) {
            // Each end is looked up by itself so that the message can name the wrong id, apart
            // from the case of two good POIs with no route between them.
            for (int id : {route->first, route->second}) {
                if (!data->findPoiById(id)) {
                    err << "velm: the venue has no POI with id " << id << "\n";
                    return kExitFailure;
                }
            }
            if (engine->searchPathFromPOIToPOI(route->first, route->second, 1).empty()) {
                err << "velm: no route from POI " << route->first << " to POI " << route->second << "\n";
                return kExitFailure;
            }
            engine->setShowCurrentPathResult(true);
            engine->updateRouteStepIndictors();
        }
        if (position) {
            engine->setInsideRegion(true);
            engine->onIndoorLocationUpdate(1, CoreEngine::SPLocation(position->x, position->y, 0.0f, position->floor));
        }
        if (args.has("heading")) {
            // A heading from the user is passed on as it stands, being a compass reading already.
            engine->onCompassUpdate(static_cast<float>(heading));
        } else if (mode == "follow" && route && position) {
            // No compass reading: the user faces along the stretch of the route they stand
            // on, rather than a heading of 0 that leaves the cone across the route.
            const float along = headingAlongRoute(engine->getPathResult(), *position);
            // The route's heading is measured from the top of the map, while the engine expects a
            // compass reading, so the map's own direction is taken off: 90 along the route with a
            // mapDirection of 30 gives 60.
            engine->onCompassUpdate(along - static_cast<float>(data->mapDirection));
        }

        if (!frames->startScene(err)) return kExitFailure;
        MapView::MapScene& scene = frames->scene();
        scene.setCurrentFloorById(floorId, false);

        // Without --scale the venue's default zoom applies, or 1 when the venue gives none above
        // zero. The check has to wait until here because the default comes from the loaded venue.
        const float scale =
            static_cast<float>(args.getDouble("scale", data->defaultZoom > 0 ? data->defaultZoom : 1.0));
        if (!(scale > 0.0f) || !std::isfinite(scale)) throw UsageError("--scale must be positive");
        Routing::Point centre(static_cast<float>(floor->getDefaultLocationX()),
                              static_cast<float>(floor->getDefautlLocationY()), 0.0f);
        // The POI comes first, then the user's position if it is on the floor being shown, and
        // otherwise the floor's default location. A position on another floor would centre the map
        // on an unrelated spot.
        if (poi)
            centre = Routing::Point(poi->getX(), poi->getY(), 0.0f);
        else if (position && position->floor == floorId)
            centre = Routing::Point(position->x, position->y, 0.0f);
        scene.jumpToPosition(centre, scale);
        frames->advance(0.5);
        if (args.has("rotation")) {
            // A copy of the map's placement: the changes take effect only when setCoord hands it
            // back. The pivot is moved to the middle of the stage first, so the map turns about
            // the centre of the picture and what was centred stays there.
            auto coord = scene.getMapCoord();
            coord.updatePivotToLocation(Platform::Vec2(Platform::Stage::getInstance().getWinSize().width / 2,
                                                       Platform::Stage::getInstance().getWinSize().height / 2));
            coord.rotation = static_cast<float>(args.getDouble("rotation", 0.0));
            scene.getGestureNode()->setCoord(coord, false, true);
        }
        // The mode is set after the map has been placed. Any value other than follow or locate
        // means free here, as the check at the top let no other word through.
        engine->setMapMode(mode == "follow"   ? CoreEngine::MAP_MODE_NAVIGATION
                           : mode == "locate" ? CoreEngine::MAP_MODE_LOCATE
                                              : CoreEngine::MAP_MODE_FREE);
        // Following turns the map with the compass when a heading is given, else with the route.
        if (mode == "follow") engine->setEnableCompass(args.has("heading"), false);
        // Missing tiles lead to a warning only: the frame is still written and the command can
        // succeed.
        if (!frames->settle()) err << "velm: warning: not every tile arrived from " << frames->tileSource() << "\n";
        const std::string path = args.get("out");
        if (!frames->write(path, err)) return kExitFailure;
        // The path is printed only after the file has been written, so a script can take this line
        // as the result.
        out << path << "\n";
        return kExitOk;
    }
};

VELM_REGISTER_COMMAND(RenderCommand);

} // namespace
