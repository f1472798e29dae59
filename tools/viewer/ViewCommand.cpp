// velm view: the venue's map in a desktop window, touched with the mouse, with
// a trip between two POIs walked by the simulator and its guidance beside it.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>

#include "Command.h"
#include "GuidancePanel.h"
#include "VenueSession.h"
#include "ViewerApp.h"
#include "ViewerWindow.h"
#include "app/LoadingScene.h"
#include "data/DataManager.h"
#include "engine/CoreEngine.h"
#include "mapview/MapController.h"
#include "mapview/MapScene.h"
#include "platform/FileUtils.h"
#include "platform/HttpClient.h"
#include "platform/KeyValueStore.h"
#include "platform/Stage.h"
#include "platform/TaskQueue.h"
#include "platform/TextureCache.h"
#include "support/LoopbackHttpServer.h"

namespace {

using namespace Velm;
using namespace Velm::Tools;
using Platform::Size;
using Platform::Stage;

// In points. The window and the panel image both take their width from this value, so they agree.
constexpr float kPanelWidth = 300.0f;

// "WxH" in points, each side from 64 to 8192.
Size parseSize(const std::string& text) {
    int w = 0, h = 0;
    char x = 0;
    std::istringstream in(text);
    // Reaching the end of the text on the last digit is what rejects trailing characters:
    // "960x640" passes, "960x640px" does not. A number too large for an int fails the extraction
    // itself.
    if (!(in >> w >> x >> h) || (x != 'x' && x != 'X') || !in.eof() || w < 64 || h < 64 || w > 8192 || h > 8192)
        throw UsageError("--size expects WxH, each from 64 to 8192, e.g. 960x640; got '" + text + "'");
    return Size(static_cast<float>(w), static_cast<float>(h));
}

// "scheme://host[:port]/" of an address, or "" when it has none.
std::string originOf(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) return "";
    const auto slash = url.find('/', scheme + 3);
    return slash == std::string::npos ? url + "/" : url.substr(0, slash + 1);
}

// The document with every address on the venue's tile host pointing at `base` instead.
std::string repointAddresses(const std::string& document, const std::string& from, const std::string& base) {
    // An empty search text would match at every position without moving on, and the loop below
    // would not end.
    if (from.empty() || from == base) return document;
    std::string out;
    out.reserve(document.size());
    std::size_t pos = 0;
    // Copies the text between matches and puts the new base in place of each match. The scan goes
    // on behind the match in the source document, so a base that contains the old address is not
    // replaced again.
    for (std::size_t hit; (hit = document.find(from, pos)) != std::string::npos; pos = hit + from.size())
        out.append(document, pos, hit - pos).append(base);
    out.append(document, pos, std::string::npos);
    return out;
}

// Runs the viewer from start to end in one call: it settles where tiles come from, sets up window,
// stage, engine and app, loops over frames, then takes the shared singletons down again.
class ViewCommand : public Command {
public:
    std::string name() const override { return "view"; }
    std::string summary() const override {
        return "Show the venue's map in a desktop window: touch it with the mouse, walk a route, read the guidance.";
    }
    std::string usage() const override { return "--venue FILE [--tile-server URL | --tiles DIR] [options]"; }
    // The flag after each name tells whether the option takes a value. run looks the options up by
    // these same names, so a name has to change in both places.
    std::vector<OptionSpec> options() const override {
        return {venueOption(),
                {"tile-server", true, "fetch tiles and images from this server instead of the venue's", "URL"},
                {"tiles", true,
                 "serve tiles and images from this directory on loopback (the sample venue: the build's own)", "DIR"},
                {"size", true, "the map's part of the window in points (default 960x640)", "WxH"},
                languageOption(),
                {"from-poi", true, "start of the trip", "ID"},
                {"to-poi", true, "destination of the trip", "ID"},
                {"walk", false, "start walking at once", ""},
                {"fast", false, "walk at ten times real speed", ""},
                {"ar", false, "start in the AR view", ""},
                {"frames", true, "quit after this many frames (0: run until closed)", "N"},
                {"screenshot", true, "before quitting, save what the window shows as a PNG", "FILE"},
                translationsOption()};
    }

    // Order matters here: options are checked before the venue is loaded, and the tile source is
    // settled before any scene can ask for an image. Bad option values throw UsageError, while
    // later failures print a message and return kExitFailure.
    int run(const Args& args, std::ostream& out, std::ostream& err) override {
        if (args.has("tile-server") && args.has("tiles"))
            throw UsageError("--tile-server and --tiles exclude each other");
        const Size mapSize = parseSize(args.get("size", "960x640"));
        const long long frames = args.getInt("frames", 0);
        if (frames < 0) throw UsageError("--frames must not be negative");
        const int fromPoi = static_cast<int>(args.getInt("from-poi", 0));
        const int toPoi = static_cast<int>(args.getInt("to-poi", 0));
        // From here on, base is the address that replaces the venue's own tile host; empty means
        // the venue's addresses stay as they are.
        std::string base = args.get("tile-server");
        if (!base.empty()) {
            if (base.rfind("http://", 0) != 0 && base.rfind("https://", 0) != 0)
                throw UsageError("--tile-server expects an http:// or https:// address; got '" + base + "'");
            // It replaces an origin that ends in a slash, so without one here the host and the
            // path would run together.
            if (base.back() != '/') base += '/';
        }

        // The app settings below keep a pointer to the session's host, so the session has to
        // outlive the app.
        auto session = VenueSession::open(args, err);
        if (!session) return kExitFailure;
        DataManager* data = DataManager::getInstance();
        // Zero stands for an option that was not given and is not looked up.
        for (int poi : {fromPoi, toPoi}) {
            if (poi != 0 && !data->findPoiById(poi)) {
                err << "velm: the venue has no POI with id " << poi << "\n";
                return kExitFailure;
            }
        }

        // Declared at this level, ahead of the window and the app, so that it goes on serving
        // tiles until both are gone.
        std::unique_ptr<Testing::LoopbackHttpServer> server;
        std::string served = args.get("tiles");
        if (base.empty() && served.empty() &&
            originOf(data->tileUrlPrefix) == Testing::LoopbackHttpServer::kSampleBase) {
            // The bundled sample: the demo's server if one runs, else the tiles this build drew.
            const char* running = std::getenv("VELM_SAMPLE_TILE_BASE");
            // A variable that is set but empty counts as not set. If there is neither a running
            // server nor a tiles directory, base stays empty and the venue keeps its own
            // addresses.
            if (running && *running) {
                base = running;
                if (base.back() != '/') base += '/';
            } else if (std::filesystem::is_directory(std::string(VELM_VIEWER_SAMPLE_DIR) + "/tiles")) {
                served = VELM_VIEWER_SAMPLE_DIR;
            }
        }
        // Shared by --tiles and the bundled sample: both leave a directory in served, and the
        // loopback server's address becomes the base.
        if (!served.empty()) {
            if (!std::filesystem::is_directory(served)) {
                err << "velm: " << served << " is not a directory of tiles and images\n";
                return kExitFailure;
            }
            server = std::make_unique<Testing::LoopbackHttpServer>(served);
            if (!server->isRunning()) {
                err << "velm: cannot serve " << served << " on loopback\n";
                return kExitFailure;
            }
            base = server->baseURL();
        }
        if (!base.empty()) {
            // The venue names its server in every image address: load it again pointing at ours.
            std::ifstream in(session->path(), std::ios::binary);
            // The extra parentheses around the first iterator keep this from being read as a
            // function declaration.
            const std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // The old origin is taken from the venue as first loaded, before parsing replaces it.
            // Only the scheme, host and port change; the paths behind them stay, so the new server
            // has to offer the same layout.
            data->parseJson(repointAddresses(document, originOf(data->tileUrlPrefix), base));
        }

        Viewer::ViewerWindow window;
        Viewer::ViewerWindow::Options options;
        options.title = "velm view - " + session->path();
        options.mapSize = mapSize;
        options.panelWidth = kPanelWidth;
        std::string why;
        // Opened before the stage is set up, because the stage takes its content scale from the
        // window.
        if (!window.open(options, why)) {
            err << "velm: " << why << "\n";
            return kExitFailure;
        }

        // The stage as a phone's view at the window's density, in real time.
        auto& stage = Stage::getInstance();
        stage.end();
        stage.setWindowSize(mapSize);
        stage.setContentScaleFactor(window.getContentScale());
        stage.setClearColor(Platform::Color4F(0xEE / 255.0f, 0xF1 / 255.0f, 0xF4 / 255.0f, 1.0f));
        stage.setManualClock(false);
        // The frame loop below runs on this thread, so it is named as the engine's thread before
        // the engine and the scenes are used.
        Platform::TaskQueue::engine().setEngineThread(std::this_thread::get_id());
        const std::string cache = Platform::FileUtils::getInstance().getWritablePath();
        Platform::KeyValueStore::getInstance().open(cache + "velm_store.sqlite");
        // The images an app ships with (the position dot, markers) come from the source tree's assets.
        Platform::FileUtils::getInstance().addSearchPath(VELM_VIEWER_ASSETS);

        Engine::CoreEngine* engine = Engine::CoreEngine::getInstance();
        if (!engine) {
            err << "velm: the navigation engine could not be created\n";
            return kExitFailure;
        }
        // As the host app does: the user is inside the venue (the dot shows) and
        // the route the engine keeps is the one to draw.
        engine->setInsideRegion(true);
        engine->setShowCurrentPathResult(true);
        // The app's own start: the loading scene, which hands over to the map scene
        // at its first frame (the venue is loaded already).
        auto loading = App::LoadingScene::create();
        if (!loading) {
            err << "velm: the loading scene could not be made\n";
            return kExitFailure;
        }
        stage.runWithScene(loading);
        // A step of zero time runs the loading scene's first frame, in which the map scene takes
        // over. The check below means something only after it.
        stage.step(0.0f);
        if (!MapView::MapController::getInstance()->getMapScene()) {
            err << "velm: the venue has no floor to show\n";
            return kExitFailure;
        }
        // At the venue's default zoom (1 where it names none) on the user, else on
        // the floor's default spot: what an app shows when it opens the map.
        auto focusMap = [data, engine] {
            // The controller hands out a general map scene, so the cast finds out whether it is
            // the kind that can jump with a zoom. With no scene, or another kind, the camera is
            // left alone.
            auto map =
                std::dynamic_pointer_cast<MapView::MapScene>(MapView::MapController::getInstance()->getMapScene());
            if (!map) return;
            const float zoom = data->defaultZoom > 0.0 ? static_cast<float>(data->defaultZoom) : 1.0f;
            const auto here = engine->getCurrentLocation();
            const Data::Map floor = map->getCurrentFloor();
            // A position of (0, 0) means none is known, and one on another floor would point at
            // the wrong place on the floor shown; both fall back to the default spot.
            if ((here.x != 0.0f || here.y != 0.0f) && here.floor == floor.getId()) {
                map->jumpToPosition(Routing::Point(here.x, here.y, 0.0f), zoom);
            } else {
                map->jumpToPosition(Routing::Point(static_cast<float>(floor.getDefaultLocationX()),
                                                   static_cast<float>(floor.getDefautlLocationY()), 0.0f),
                                    zoom);
            }
        };
        // The map scene registers itself with the map controller.
        auto makeMapScene = [focusMap]() -> std::shared_ptr<Platform::Scene> {
            auto map = MapView::MapScene::create();
            // focusMap finds the scene through the controller, so it can only run once create has
            // succeeded. A failed create returns null and moves no camera.
            if (map) focusMap();
            return map;
        };
        focusMap();

        Viewer::ViewerApp::Settings settings;
        // Keeps the file name alone. For a path without a slash, find_last_of gives npos, and
        // adding 1 wraps to 0, so the whole path is kept.
        settings.venueName = session->path().substr(session->path().find_last_of('/') + 1);
        settings.languageCode = session->languageCode();
        settings.fromPoi = fromPoi;
        settings.toPoi = toPoi;
        settings.walkAtStart = args.has("walk");
        settings.speed = args.has("fast") ? 10.0 : 1.0;
        settings.host = &session->host();
        settings.makeMapScene = makeMapScene;
        Viewer::ViewerApp app(settings);
        // A trip needs both ends. If planning fails, the reason is printed and the viewer opens
        // all the same, with the exit status unchanged.
        if (fromPoi && toPoi && !app.planTrip()) err << "velm: " << app.getStatus() << "\n";
        // Done again after planning, so that a position the engine holds by now wins over the
        // default spot.
        focusMap();
        if (args.has("ar")) app.toggleAugmentedReality();
        // The callback holds app by reference, so it may only be called while app exists.
        window.onKey = [&app](Viewer::ViewerKey key) { app.handleKey(key); };

        const Size panelSize(kPanelWidth, mapSize.height);
        const auto frameTime = std::chrono::duration<double>(stage.getFrameInterval());
        auto last = std::chrono::steady_clock::now();
        for (long long frame = 0; frames == 0 || frame < frames; ++frame) {
            const auto start = std::chrono::steady_clock::now();
            // Checked before anything is advanced or drawn, so closing the window or asking to
            // quit ends the loop without another frame.
            if (!window.pumpEvents() || app.wantsToQuit()) break;
            // Measured from one frame's start to the next, so drawing and sleeping count too and a
            // slow frame advances the app by a longer step. The first step is close to zero.
            const double dt = std::chrono::duration<double>(start - last).count();
            last = start;
            // The app advances first, then the stage steps, then both pictures are made, so the
            // map and the panel show the same moment.
            app.advance(dt);
            if (app.isShowingAugmentedReality()) app.holdPhone();
            stage.stepFrame();
            window.present(stage.renderToImage(),
                           Viewer::GuidancePanel::render(app.panelLines(), Viewer::ViewerApp::keyLines(), panelSize,
                                                         window.getContentScale()));
            const auto spent = std::chrono::steady_clock::now() - start;
            // Sleeps only for what is left of the frame: with an interval of 16 ms, a frame that
            // took 5 ms sleeps 11 ms, and one that took 20 ms does not sleep.
            if (spent < frameTime) std::this_thread::sleep_for(frameTime - spent);
        }
        out << app.summaryLine() << "\n";
        int status = kExitOk;
        if (args.has("screenshot")) {
            // Taken before the teardown below, while the window still holds its last frame. A
            // failed save changes the exit status but does not skip the teardown.
            if (window.screenshot().saveToFile(args.get("screenshot"))) {
                out << "saved " << args.get("screenshot") << "\n";
            } else {
                err << "velm: cannot write the screenshot " << args.get("screenshot") << "\n";
                status = kExitFailure;
            }
        }
        // The controller, stage, HTTP client and task queue are shared objects that outlive this
        // call. The scene is let go and pending image loads, requests and tasks are dropped here,
        // before locals such as the app, the window and the tile server are destroyed.
        MapView::MapController::getInstance()->setMapScene(nullptr);
        stage.end();
        stage.getTextureCache().unbindAllImageAsync();
        Platform::HttpClient::getInstance().cancelAll();
        Platform::TaskQueue::engine().clear();
        return status;
    }
};

VELM_REGISTER_COMMAND(ViewCommand);

} // namespace
