#pragma once
// The side panel beside the map: what the viewer is showing (venue, floor,
// language, mode), the trip, and the guidance the engine gave last (text, icon
// name, spoken text, time and distance to go), with the keys to press. Plain
// text drawn with Pango into an image of the panel's pixel size.
#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "platform/Image.h"

namespace Velm::Viewer {

struct PanelLine {
    enum class Style { Heading, Label, Text, Hint };
    Style style = Style::Text;
    std::string text;
};

class GuidancePanel {
public:
    // Draws the footer at the bottom and the lines top to bottom above it,
    // wrapping to the width; lines that do not fit above the footer are left out.
    static Platform::Image render(const std::vector<PanelLine>& lines, const std::vector<PanelLine>& footer,
                                  const Platform::Size& points, float contentScale);
};

} // namespace Velm::Viewer
