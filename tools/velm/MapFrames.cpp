/*
 * Sets up the shared stage to render map frames from a loaded venue, with a chosen tile source and
 * a temporary tile cache, and takes it all down again afterwards. open() settles the size and tile
 * source, points the venue's addresses at that source and configures the process-wide singletons.
 * Then startScene() must succeed before settle(), which steps the scene until its images are in,
 * and write() saves the current picture. Since the stage, file paths and key-value store are
 * shared by the process, the destructor's order matters and two instances must not overlap.
 */
#include "MapFrames.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "data/DataManager.h"
#include "mapview/MapController.h"
#include "mapview/MapScene.h"
#include "mapview/tiles/TileLoader.h"
#include "platform/FileUtils.h"
#include "platform/HttpClient.h"
#include "platform/KeyValueStore.h"
#include "platform/Scene.h"
#include "platform/Stage.h"
#include "platform/TaskQueue.h"
#include "platform/TextureCache.h"
#include "support/LoopbackHttpServer.h"

namespace Velm::Tools {

namespace {

namespace fs = std::filesystem;
using Platform::Stage;

// A phone's window is about 360 points wide whatever its pixels: the frame's width sets the
// density, a whole number so that tiles land on whole pixels.
constexpr int kPointsAcross = 360;
// One simulated frame. The stage's frame interval and the steps taken here use the same value.
constexpr float kFrameSeconds = 1.0f / 30.0f;

// "http://host:port/path" -> "http://host:port/"; "" when it is no address.
std::string originOf(const std::string& url) {
    // The search for the path's slash starts three characters on, past "://", so the slashes of
    // the scheme are not taken for it. An address without a path gets a slash, so that results can
    // be compared and replaced as prefixes.
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) return {};
    const auto slash = url.find('/', scheme + 3);
    return slash == std::string::npos ? url + "/" : url.substr(0, slash + 1);
}

std::string withTrailingSlash(std::string s) {
    if (!s.empty() && s.back() != '/') s += '/';
    return s;
}

// The directory to serve for DIR: itself when it holds tiles/, its parent when it is the tiles/ directory.
std::string servedRootFor(const std::string& dir) {
    const fs::path p(dir);
    if (fs::is_directory(p / "tiles")) return p.string();
    if (p.filename() == "tiles" && fs::is_directory(p)) return p.parent_path().string();
    const fs::path parent = p.has_filename() ? p.parent_path() : p.parent_path().parent_path();
    if (fs::is_directory(p) && p.filename().empty() && parent.filename() == "tiles")
        return parent.parent_path().string();
    return {};
}

} // namespace

// The fallback given here is help text; the size really used comes from the defaultSize passed to
// open(), so a command has to keep the two equal.
OptionSpec sizeOption(const char* fallback) {
    return {"size", true, std::string("frame size in pixels (default ") + fallback + ")", "WxH"};
}
OptionSpec tilesOption() {
    return {"tiles", true, "serve the tiles under this directory on loopback (default: the build's)", "DIR"};
}
OptionSpec tileServerOption() {
    return {"tile-server", true, "fetch tiles and images from this server instead of the venue's", "URL"};
}

// The venue must already be loaded from venuePath, because its tile address is read from the
// DataManager. Bad options throw UsageError; other failures print a message and return null. Once
// the object exists, leaving early also runs its destructor, so a half-finished setup is taken
// down the same way as a complete one.
std::unique_ptr<MapFrames> MapFrames::open(const Args& args, const std::string& venuePath,
                                           const std::string& defaultSize, std::ostream& err) {
    if (args.has("tiles") && args.has("tile-server")) throw UsageError("give --tiles or --tile-server, not both");
    const std::string size = args.get("size", defaultSize);
    int w = 0, h = 0;
    char x = 0;
    {
        // Reads number, letter, number. "1080x1920" passes, and "1080x1920px" gets through the
        // first check but is refused because text remains after the height.
        std::istringstream in(size);
        in >> w >> x >> h;
        if (!in || x != 'x' || w < 16 || h < 16 || w > 8192 || h > 8192)
            throw UsageError("--size must be WxH in pixels, each 16 to 8192 (got '" + size + "')");
        std::string rest;
        if (in >> rest) throw UsageError("--size must be WxH in pixels (got '" + size + "')");
    }

    std::unique_ptr<MapFrames> frames(new MapFrames());
    DataManager* data = DataManager::getInstance();
    const std::string venueOrigin = originOf(data->tileUrlPrefix);

    // Where the tiles come from.
    std::string base;
    if (args.has("tile-server")) {
        base = withTrailingSlash(args.get("tile-server"));
        if (originOf(base).empty()) throw UsageError("--tile-server must be an http:// or https:// address");
        frames->tileSource_ = base;
    } else {
        std::string root;
        if (args.has("tiles")) {
            root = servedRootFor(args.get("tiles"));
            if (root.empty()) {
                err << "velm: no tiles under " << args.get("tiles") << " (expected a directory with tiles/ in it)\n";
                return nullptr;
            }
        } else if (venueOrigin == Testing::LoopbackHttpServer::kSampleBase) {
            // The sample's addresses: a server already running for the demo, else the build's own tiles.
            if (const char* running = std::getenv("VELM_SAMPLE_TILE_BASE"); running && *running) {
                base = withTrailingSlash(running);
                frames->tileSource_ = base;
            } else if (fs::is_directory(fs::path(VELM_BUILD_SAMPLE_DIR) / "tiles")) {
                root = VELM_BUILD_SAMPLE_DIR;
            } else {
                err << "velm: the sample's tiles are not built (" << VELM_BUILD_SAMPLE_DIR
                    << "/tiles); run 'make build' or give --tiles or --tile-server\n";
                return nullptr;
            }
        }
        // By now there is a directory to serve, an address in base, or neither. In the last case
        // the venue's own addresses are used unchanged.
        if (!root.empty()) {
            frames->server_ = std::make_unique<Testing::LoopbackHttpServer>(root);
            if (!frames->server_->isRunning()) {
                err << "velm: could not serve " << root << " on loopback\n";
                return nullptr;
            }
            base = frames->server_->baseURL();
            frames->tileSource_ = root;
        }
    }
    if (!base.empty() && !venueOrigin.empty() && base != venueOrigin) {
        // Tiles, marker and category images all live under the venue's address.
        std::ifstream in(venuePath, std::ios::binary);
        std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that could not be opened has its fail bit set but not its end-of-file bit, which
        // is the state this test catches.
        if (!in.good() && !in.eof()) {
            err << "velm: cannot read " << venuePath << " again\n";
            return nullptr;
        }
        std::string rewritten;
        rewritten.reserve(document.size());
        for (std::size_t pos = 0;;) {
            const std::size_t hit = document.find(venueOrigin, pos);
            rewritten.append(document, pos, hit == std::string::npos ? std::string::npos : hit - pos);
            if (hit == std::string::npos) break;
            rewritten += base;
            pos = hit + venueOrigin.size();
        }
        data->parseJson(rewritten);
    } else if (frames->tileSource_.empty()) {
        frames->tileSource_ = data->tileUrlPrefix;
    }

    // A tile cache of the run's own: every frame starts cold and nothing is left behind.
    std::string pattern = (fs::temp_directory_path() / "velm-frames-XXXXXX").string();
    // mkdtemp overwrites the X's in the string's own buffer, so afterwards pattern holds the real
    // directory name.
    if (!mkdtemp(pattern.data())) {
        err << "velm: could not make a working directory under " << fs::temp_directory_path().string() << "\n";
        return nullptr;
    }
    // Stored at once, so that the destructor removes the directory even if a later step fails.
    frames->workDir_ = pattern;

    auto& stage = Stage::getInstance();
    stage.end();
    stage.setManualClock(true);
    // Integer division gives whole densities: 1080 pixels give 3 and a window 360 points wide, 800
    // give 2 and 400 points. Widths below 360 are raised to 1, and 1440 or more stay at 4.
    const float density = static_cast<float>(std::clamp(w / kPointsAcross, 1, 4));
    stage.setContentScaleFactor(density);
    stage.setWindowSize(Platform::Size(w / density, h / density));
    stage.setFrameInterval(kFrameSeconds);
    Platform::TaskQueue::engine().setEngineThread(std::this_thread::get_id());
    auto& files = Platform::FileUtils::getInstance();
    files.setWritablePath(frames->workDir_ + "/");
    files.addSearchPath(VELM_ASSETS_DIR);
    if (!Platform::KeyValueStore::getInstance().open(frames->workDir_ + "/velm_store.sqlite")) {
        err << "velm: could not open the tile cache's store in " << frames->workDir_ << "\n";
        return nullptr;
    }
    return frames;
}

// The scene goes first, then pending image, network and engine work is dropped before the server
// stops. The store is closed before the directory holding its file is deleted. The error code
// overload keeps a failed deletion from throwing out of the destructor.
MapFrames::~MapFrames() {
    auto& stage = Stage::getInstance();
    scene_.reset();
    MapView::MapController::getInstance()->setMapScene(nullptr);
    stage.end();
    stage.getTextureCache().unbindAllImageAsync();
    stage.getTextureCache().removeAllTextures();
    Platform::HttpClient::getInstance().cancelAll();
    Platform::TaskQueue::engine().clear();
    MapView::TileLoader::getInstance().clear();
    Platform::KeyValueStore::getInstance().close();
    Platform::FileUtils::getInstance().setWritablePath("");
    server_.reset();
    std::error_code ignored;
    if (!workDir_.empty()) fs::remove_all(workDir_, ignored);
}

bool MapFrames::startScene(std::ostream& err) {
    scene_ = MapView::MapScene::create();
    if (!scene_) {
        err << "velm: the map scene could not be created (the venue has no usable floor)\n";
        return false;
    }
    Stage::getInstance().runWithScene(scene_);
    Stage::getInstance().step(kFrameSeconds);
    return true;
}

void MapFrames::advance(double seconds) {
    // The small margin keeps rounding in the summed time from adding a frame: 0.6 seconds take 18
    // steps.
    for (double t = 0.0; t < seconds - 1e-6; t += kFrameSeconds) Stage::getInstance().step(kFrameSeconds);
}

bool MapFrames::tilesComplete() const { return scene_ && scene_->imagesArrived(); }

// Needs a scene from startScene(). The deadline runs on real time while each pass advances the
// scene by one simulated frame; the short sleep leaves time for loads to arrive. On a timeout it
// returns false, but the final 0.6 seconds are still played, so a picture can be written either
// way. A timeout of zero returns false without checking the tiles.
bool MapFrames::settle(double timeoutSeconds) {
    auto& stage = Stage::getInstance();
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    bool complete = false;
    while (std::chrono::steady_clock::now() < end) {
        stage.step(kFrameSeconds);
        if (!scene_->isFloorSwitching() && tilesComplete()) {
            complete = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Tiles fade in and the camera eases: let both finish.
    advance(0.6);
    return complete;
}

bool MapFrames::write(const std::string& path, std::ostream& err) {
    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    // A bare file name has no parent to create. An error here is not reported by itself; it shows
    // up when the PNG can't be written.
    if (!parent.empty()) fs::create_directories(parent, ec);
    if (!Stage::getInstance().renderToPNG(path)) {
        err << "velm: could not write " << path << "\n";
        return false;
    }
    return true;
}

} // namespace Velm::Tools
