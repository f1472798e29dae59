#pragma once
// The flight card at the top of the AR view: flight number, gate, boarding
// status and departure time on filled rectangles, as wide as the window.
#include <memory>
#include <string>
#include <vector>

#include "platform/DrawNode.h"
#include "platform/Label.h"
#include "platform/Node.h"

namespace Velm::AR {

class ARFlightDetailsBox : public Platform::Node {
public:
    static constexpr float kHeight = 61.0f;

    // What a status code shows. An unknown code shows "-" and keeps the colour.
    struct StatusText {
        std::string text;
        bool changesColour = false;
        Platform::Color4B colour;
    };
    // The four time digits; the colon stands between hours and minutes.
    struct TimeDigits {
        std::string hourTens, hourUnits, minuteTens, minuteUnits;
    };

    // Codes are compared exactly: "bs" is not "BS".
    static StatusText statusTextFor(const std::string& code);
    // "20:44" -> 2 0 4 4; a missing digit reads "0".
    static TimeDigits splitTime(const std::string& time);
    // Whether gate and status fit side by side in a box of this width.
    static bool statusFitsBesideGate(float gateWidth, float statusWidth, float boxWidth);

    // Content size (window width, 61).
    static std::shared_ptr<ARFlightDetailsBox> create();
    ARFlightDetailsBox();

    void drawBackground();
    void initLabel();
    void drawContent(const std::string& flightNumber, const std::string& gate, const std::string& statusCode,
                     const std::string& time);

    std::shared_ptr<Platform::DrawNode> headerBand, headerAccent, timeCell, detailCell;
    std::vector<std::shared_ptr<Platform::DrawNode>> dividers;
    std::shared_ptr<Platform::Label> flightInfoLabel, gateLabel, statusLabel;
    std::shared_ptr<Platform::Label> hourTensLabel, hourUnitsLabel, colonLabel, minuteTensLabel, minuteUnitsLabel;
};

} // namespace Velm::AR
