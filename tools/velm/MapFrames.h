#pragma once
// The real map scene on the hand clock, for commands that write map frames:
// a stage of the requested size, a tile cache of its own for the run, the
// venue's tiles from the server given, the build's own tiles served on
// loopback, or the venue's addresses as they stand.
#include <memory>
#include <ostream>
#include <string>

#include "Command.h"
#include "platform/Geometry.h"

namespace Velm::Testing {
class LoopbackHttpServer;
}
namespace Velm::MapView {
class MapScene;
}

namespace Velm::Tools {

// Options shared by the commands that draw frames.
OptionSpec sizeOption(const char* fallback);
OptionSpec tilesOption();
OptionSpec tileServerOption();

class MapFrames {
public:
    // After the venue at venuePath is loaded and before routes are planned: the venue is
    // loaded again with its image and tile addresses pointing at the server in use.
    // On failure writes one line to err and returns null.
    static std::unique_ptr<MapFrames> open(const Args& args, const std::string& venuePath,
                                           const std::string& defaultSize, std::ostream& err);
    ~MapFrames();

    // Makes the map scene and runs it; false (with a line on err) when it cannot be made.
    bool startScene(std::ostream& err);
    MapView::MapScene& scene() { return *scene_; }

    // Steps frames for this many seconds of the hand clock.
    void advance(double seconds);
    // Steps until every tile on screen is shown (or `timeoutSeconds` of real time pass), then lets fades end.
    bool settle(double timeoutSeconds = 20.0);
    // Writes the frame; false with a line on err.
    bool write(const std::string& path, std::ostream& err);

    const std::string& tileSource() const { return tileSource_; }

private:
    MapFrames() = default;
    bool tilesComplete() const;

    std::string workDir_;
    std::string tileSource_;
    std::unique_ptr<Testing::LoopbackHttpServer> server_;
    std::shared_ptr<MapView::MapScene> scene_;
};

} // namespace Velm::Tools
