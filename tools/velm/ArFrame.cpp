/*
 * Draws one augmented reality frame to a PNG and prints a one-line summary of what it shows. The
 * options are checked before the venue is opened, so a malformed command line throws UsageError
 * without touching the stage or the engine; later problems are reported on the error stream and
 * give the failure exit code. The route is planned between the two POIs, then again from the given
 * position, and the scene is built on that result with the phone's attitude and calibration
 * already set. After a single step the picture is written, the scene's visible parts are read for
 * the summary, and the stage is ended.
 */
#include "ArFrame.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <thread>

#include "VenueSession.h"
#include "ar/ARCameraStandIn.h"
#include "ar/AugmentedRealitySceneV2.h"
#include "data/DataManager.h"
#include "engine/CoreEngine.h"
#include "mapview/MapController.h"
#include "host/desktop/DesktopHost.h"
#include "platform/FileUtils.h"
#include "platform/Rotation.h"
#include "platform/Stage.h"
#include "platform/TaskQueue.h"
#include "positioning/BearingCalculator.h"
#include "util/MeasurementHelper.h"

namespace Velm::Tools {

namespace {

struct Flight {
    std::string number, gate, status, time;
};

// Splits at each separator and keeps empty fields. getline yields nothing after a final separator,
// so that last empty field is added by hand: "12:" gives "12" and "", and "QV418,,," gives four
// fields. Empty text gives no fields at all, which is how a missing --route fails its count check.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    if (!text.empty() && text.back() == separator) parts.emplace_back();
    return parts;
}

// Accepts a whole decimal number from 1 to 2147483647, so that the cast to int keeps its value.
// "12a" is refused because strtol stops at the "a". The message shows `what`, the complete option,
// rather than the half that failed.
int parsePoiId(const std::string& text, const std::string& what) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v <= 0 || v > 2147483647L)
        throw UsageError("--route expects FROM_POI:TO_POI with two POI ids, got " + what);
    return static_cast<int>(v);
}

// strtod reads "nan" and "inf" as numbers, so getDouble lets them through; they are stopped here
// before they reach the rotation and bearing arithmetic.
double finiteDegrees(const Args& args, const std::string& name, double fallback) {
    const double v = args.getDouble(name, fallback);
    if (!std::isfinite(v)) throw UsageError("--" + name + " expects degrees");
    return v;
}

// The order of the tests decides the answer when several parts are visible: the destination sign
// comes first, and the turn marker is tested before the checkpoint sign it is reported with.
const char* shownText(const AR::AugmentedRealitySceneV2& scene) {
    if (scene.destinationSign->isVisible()) return "destination sign";
    if (scene.junctionMarker->isVisible()) return "turn marker and checkpoint sign";
    if (scene.checkpointSign->isVisible()) return "checkpoint sign";
    return "no sign";
}

const char* clueText(const AR::AugmentedRealitySceneV2& scene) {
    if (scene.leftClue->isVisible()) return "left";
    if (scene.rightClue->isVisible()) return "right";
    return "none";
}

} // namespace

std::vector<OptionSpec> arFrameOptions() {
    return {
        {"route", true, "the route, from one POI to another", "FROM_POI:TO_POI"},
        {"position", true, "where the user stands: venue pixels and floor map id", "X,Y,FLOOR"},
        {"yaw", true, "the phone's compass heading in degrees, clockwise", "D"},
        {"pitch", true, "the phone tilted up from upright, in degrees (default 0)", "D"},
        {"calibrated", true, "the heading is calibrated with this bearing offset in degrees (default: not calibrated)",
         "BEARING"},
        {"flight", true, "show the flight card: number, gate, status code (BS, BN, FC) and departure time",
         "\"QV418,62,BS,20:44\""},
        {"size", true, "frame size in pixels (default 1080x1920)", "WxH"},
        {"density", true, "pixels per point (default 2, the density the images are drawn for)", "S"},
        {"assets", true, "the host application's images (default: the bundled assets)", "DIR"},
    };
}

int renderArFrame(const Args& args, std::ostream& out, std::ostream& err) {
    const std::vector<std::string> route = split(args.get("route"), ':');
    if (route.size() != 2) throw UsageError("--route expects FROM_POI:TO_POI such as 12:40");
    const int fromPoi = parsePoiId(route[0], "'" + args.get("route") + "'");
    const int toPoi = parsePoiId(route[1], "'" + args.get("route") + "'");
    float x = 0, y = 0;
    int floor = 0;
    char tail = 0;
    // The trailing %c makes sscanf return 4 when anything follows the floor, so "610.5,802,28"
    // passes with 3 and "610.5,802,28x" does not.
    if (!args.has("position") || std::sscanf(args.get("position").c_str(), "%f,%f,%d%c", &x, &y, &floor, &tail) != 3 ||
        !std::isfinite(x) || !std::isfinite(y))
        throw UsageError("--position expects X,Y,FLOOR such as 610.5,802,28");
    if (!args.has("yaw")) throw UsageError("--yaw is required");
    const double yaw = finiteDegrees(args, "yaw", 0);
    const double pitch = finiteDegrees(args, "pitch", 0);
    // Presence is kept apart from the value because an offset of 0 is a valid calibration. Without
    // the option the offset is also 0 but is not used.
    const bool calibrated = args.has("calibrated");
    const double offset = finiteDegrees(args, "calibrated", 0);
    Flight flight;
    if (args.has("flight")) {
        const std::vector<std::string> f = split(args.get("flight"), ',');
        // The flight number must be filled in; gate, status and time may be empty as long as their
        // commas are there.
        if (f.size() != 4 || f[0].empty())
            throw UsageError("--flight expects NUMBER,GATE,STATUS,TIME such as \"QV418,62,BS,20:44\"");
        flight = {f[0], f[1], f[2], f[3]};
    }
    int width = 1080, height = 1920;
    if (args.has("size")) {
        // Exactly two conversions are wanted: a third would mean text after the height. Without
        // --size the defaults stay in place.
        if (std::sscanf(args.get("size").c_str(), "%dx%d%c", &width, &height, &tail) != 2 || width < 16 ||
            height < 16 || width > 8192 || height > 8192)
            throw UsageError("--size expects WxH in pixels between 16 and 8192, such as 1080x1920");
    }
    const double scale = args.getDouble("density", 2.0);
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(scale >= 0.5 && scale <= 8.0)) throw UsageError("--density expects pixels per point between 0.5 and 8");
    // --out is not among arFrameOptions(), so the command that calls this function has to offer it
    // itself.
    if (!args.has("out")) throw UsageError("--out FILE.png is required");
    const std::string outPath = args.get("out");

    auto session = VenueSession::open(args, err);
    if (!session) return kExitFailure;
    DataManager* store = DataManager::getInstance();
    // Both ends are looked up first, so that an unknown id gets its own message and is not
    // reported as a missing route.
    for (int id : {fromPoi, toPoi}) {
        if (!store->findPoiById(id)) {
            err << "velm render: the venue has no POI with id " << id << "\n";
            return kExitFailure;
        }
    }

    auto& stage = Platform::Stage::getInstance();
    stage.setContentScaleFactor(static_cast<float>(scale));
    // The window is set in points: 1080x1920 pixels at density 2 gives a window of 540x960.
    stage.setWindowSize(Platform::Size(static_cast<float>(width / scale), static_cast<float>(height / scale)));
    stage.setManualClock(true);
    stage.setClearColor(Platform::Color4F(0, 0, 0, 1));
    Platform::TaskQueue::engine().setEngineThread(std::this_thread::get_id());
    auto& files = Platform::FileUtils::getInstance();
    files.addSearchPath(args.get("assets", VELM_ASSETS_DIR));

    Engine::CoreEngine* engine = Engine::CoreEngine::getInstance();
    if (engine->searchPathFromPOIToPOI(fromPoi, toPoi, 1).empty()) {
        err << "velm render: no route from POI " << fromPoi << " to POI " << toPoi << "\n";
        return kExitFailure;
    }
    // Once the user is located, navigation goes on from where they stand: the
    // route is planned again from their position, as the app does.
    engine->onIndoorLocationUpdate(1, Engine::CoreEngine::SPLocation(x, y, 0.0f, floor));
    // The location update has to come first, since this plan starts from the user's position. The
    // check below then looks at the engine's current path, not at the one found between the two
    // POIs.
    engine->searchPathByPOI(-1, toPoi, 1, true);
    engine->setMapMode(Engine::CoreEngine::MAP_MODE_NAVIGATION);
    if (engine->getPathResult().empty()) {
        err << "velm render: the route from POI " << fromPoi << " to POI " << toPoi << " was lost at position ("
            << args.get("position") << ")\n";
        return kExitFailure;
    }

    // The phone held upright, turned by the yaw and tilted by the pitch.
    const glm::quat q = Platform::quatAboutZ(static_cast<float>(-yaw)) *
                        Platform::quatFromEulerDegrees(Platform::Vec3(90.0f + static_cast<float>(pitch), 0, 0));
    session->host().setQuaternion({q.w, q.x, q.y, q.z});
    // Declared before the scene that is given its address, so this local is destroyed after the
    // scene variable.
    Positioning::BearingCalculator bearing(nullptr);
    if (calibrated) bearing.addCalibrationCount(static_cast<float>(offset));

    auto scene = AR::AugmentedRealitySceneV2::create(engine, &bearing);
    if (!scene) {
        err << "velm render: the AR scene could not be built\n";
        return kExitFailure;
    }
    scene->addChild(AR::createCameraStandIn(), -100);
    if (args.has("flight"))
        scene->updateUserFlightDetails(flight.number, flight.number, flight.gate, flight.time, flight.status);
    stage.runWithScene(scene);
    stage.step(1.0f / 30.0f);
    const bool written = stage.renderToPNG(outPath);
    // The summary measures to the destination when its anchor is visible, otherwise to the
    // checkpoint.
    const Platform::Vec2 target = scene->destinationAnchor->isVisible() ? scene->destinationAnchor->getPosition()
                                                                        : scene->checkpointAnchor->getPosition();
    char where[160];
    // Adding 0.0f turns a negative zero heading into plain zero, which would otherwise print as
    // "-0". The distance is in map pixels divided by the map scale: 150 pixels at a scale of 10
    // are 15 m. A scale of zero or less prints 0 instead of dividing.
    std::snprintf(where, sizeof where, ", camera heading %.0f, target at bearing %.0f, %.0f m away",
                  scene->getCameraBearing() + 0.0f,
                  Util::MeasurementHelper::bearingBetweenPositions(scene->userPosition, target),
                  store->mapScale > 0 ? glm::length(target - scene->userPosition) / store->mapScale : 0.0);
    const std::string summary = std::string(calibrated ? "calibrated" : "not calibrated") + ", " + shownText(*scene) +
                                ", clue " + clueText(*scene) + where;
    // Let go of the scene while the stage still exists.
    MapView::MapController::getInstance()->setARScene(nullptr);
    stage.end();
    // The write result is looked at after the stage has ended, so a failed write goes through the
    // same teardown as a good one.
    if (!written) {
        err << "velm render: cannot write " << outPath << "\n";
        return kExitFailure;
    }
    out << "wrote " << outPath << " (" << width << "x" << height << "): " << summary << "\n";
    return kExitOk;
}

} // namespace Velm::Tools
