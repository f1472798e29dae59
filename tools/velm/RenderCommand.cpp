// velm render: draws one frame of a view to PNG.
#include "ArFrame.h"
#include "Command.h"
#include "VenueSession.h"

namespace {

using namespace Velm::Tools;

class RenderCommand : public Command {
public:
    std::string name() const override { return "render"; }
    std::string summary() const override { return "Draw one frame of a view to PNG (the camera view with --ar)."; }
    std::string usage() const override {
        return "--ar --venue FILE --route FROM_POI:TO_POI --position X,Y,FLOOR --yaw D [--pitch D] "
               "[--calibrated BEARING] [--flight \"QV418,62,BS,20:44\"] --out FILE.png";
    }
    std::vector<OptionSpec> options() const override {
        std::vector<OptionSpec> o = {{"ar", false, "the camera (AR) view", ""},
                                     venueOption(),
                                     translationsOption(),
                                     languageOption(),
                                     {"out", true, "the PNG to write", "FILE.png"}};
        for (const OptionSpec& s : arFrameOptions()) o.push_back(s);
        return o;
    }
    int run(const Args& args, std::ostream& out, std::ostream& err) override {
        if (!args.has("ar")) throw UsageError("velm render draws the camera view: pass --ar");
        return renderArFrame(args, out, err);
    }
};

VELM_REGISTER_COMMAND(RenderCommand);

} // namespace
