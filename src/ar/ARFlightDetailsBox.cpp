/*
 * Draws the card from fixed offsets and fills it with text. Static helpers turn the status code
 * and the time string into display values, while drawBackground and initLabel create the
 * rectangles and labels once, and drawContent then rewrites the label texts as often as needed.
 * Horizontal positions follow the content width, which the constructor takes from the window.
 * Vertical ones count down from the card's top edge.
 */
#include "ar/ARFlightDetailsBox.h"

#include <cstdio>

#include "data/LocalizationManager.h"
#include "platform/Stage.h"

namespace Velm::AR {

using Platform::Color4B;
using Platform::Color4F;
using Platform::Label;
using Platform::Size;
using Platform::Vec2;

namespace {

std::string localized(const char* key) { return LocalizationManager::getInstance()->getLocalizedString(key); }

std::string joined(const std::string& a, const char* separator, const std::string& b) { return a + separator + b; }

// The tens digit needs two characters; the units digit is the last one.
void digitsOf(const std::string& part, std::string& tens, std::string& units) {
    // "12" gives 1 and 2, "7" gives 0 and 7, and an empty part gives 0 and 0. Of a longer part
    // only the first and last characters are used.
    tens = part.size() >= 2 ? part.substr(0, 1) : "0";
    units = part.empty() ? "0" : part.substr(part.size() - 1);
}

} // namespace

ARFlightDetailsBox::StatusText ARFlightDetailsBox::statusTextFor(const std::string& code) {
    if (code == "BS") return {localized("KESTRA_AR_BOARDING_SOON"), true, Color4B(255, 195, 0, 255)};
    if (code == "BN") return {localized("KESTRA_AR_BOARDING_NOW"), true, Color4B(253, 189, 53, 255)};
    if (code == "FC") return {localized("KESTRA_AR_FINAL_CALL"), true, Color4B(255, 0, 0, 255)};
    return {"-", false, Color4B()};
}

ARFlightDetailsBox::TimeDigits ARFlightDetailsBox::splitTime(const std::string& time) {
    std::string hours, minutes;
    const std::size_t colon = time.find(':');
    // Without a colon both parts stay empty and the card reads 00:00. "9:05" splits into "9" and
    // "05", giving 0 9 0 5.
    if (colon != std::string::npos) {
        hours = time.substr(0, colon);
        minutes = time.substr(colon + 1);
    }
    TimeDigits d;
    digitsOf(hours, d.hourTens, d.hourUnits);
    digitsOf(minutes, d.minuteTens, d.minuteUnits);
    return d;
}

bool ARFlightDetailsBox::statusFitsBesideGate(float gateWidth, float statusWidth, float boxWidth) {
    // The right side is the width of the detail cell, which runs from 143 to 20 short of the box
    // edge. In a box 375 wide that is 212, so a gate of 90 fits with a status of 122 but not with
    // one of 123.
    return gateWidth + statusWidth <= (boxWidth - 20.0f) - 143.0f;
}

std::shared_ptr<ARFlightDetailsBox> ARFlightDetailsBox::create() { return std::make_shared<ARFlightDetailsBox>(); }

ARFlightDetailsBox::ARFlightDetailsBox() {
    setContentSize(Size(Platform::Stage::getInstance().getWinSize().width, kHeight));
}

void ARFlightDetailsBox::drawBackground() {
    const float W = getContentSize().width;
    const float H = kHeight;
    const Color4F band(255 / 255.0f, 163 / 255.0f, 23 / 255.0f, 0.8f);
    const Color4F accent(255 / 255.0f, 140 / 255.0f, 30 / 255.0f, 0.8f);
    const Color4F dark(15 / 255.0f, 26 / 255.0f, 23 / 255.0f, 0.8f);
    auto rect = [this](Vec2 a, Vec2 b, const Color4F& colour, int order) {
        auto node = Platform::DrawNode::create();
        node->drawSolidRect(a, b, colour);
        node->setVisible(true);
        addChild(node, order);
        return node;
    };
    headerBand = rect(Vec2(20, H), Vec2(W - 20, H - 20), band, 0);
    headerAccent = rect(Vec2(20, H), Vec2(26, H - 20), accent, 1);
    timeCell = rect(Vec2(20, H - 21), Vec2(140, H - 61), dark, 0);
    detailCell = rect(Vec2(143, H - 21), Vec2(W - 20, H - 61), dark, 0);
    // Thin gaps in the time cell between the digits.
    dividers.clear();
    for (float x : {45.0f, 71.0f, 88.0f, 114.0f})
        dividers.push_back(rect(Vec2(x, H - 21), Vec2(x + 1, H - 61), dark, 0));
}

void ARFlightDetailsBox::initLabel() {
    const float W = getContentSize().width;
    const float H = kHeight;
    auto label = [this](const std::string& text, float size, Vec2 anchor, Color4B colour, Vec2 position) {
        auto l = Label::createWithSystemFont(text, "Helvetica", size);
        l->setAnchorPoint(anchor);
        l->setTextColor(colour);
        l->setPosition(position);
        l->setVisible(true);
        addChild(l, 2);
        return l;
    };
    const Color4B white(255, 255, 255, 255);
    const Vec2 left(0.0f, 0.5f), centre(0.5f, 0.5f);
    flightInfoLabel = label("", 14, left, Color4B(0, 0, 0, 255), Vec2(32, H - 11));
    gateLabel = label("", 16, left, white, Vec2(155, H - 41));
    // A provisional place, used until drawContent knows the gate text's width. There the status
    // starts at the gate width plus 167, which is 12 past the end of a gate label starting at 155.
    statusLabel = label("", 16, left, Color4B(255, 195, 0, 255), Vec2((W - 175) / 3 + 167, H - 41));
    // Each digit is centred between the dividers of the time cell, which are one unit wide. The
    // cell starts at 20 and the first divider at 45, so the first centre is 32.5; the next field
    // runs from 46 to 71, centre 58.5. Move a divider and its neighbouring labels must move too.
    hourTensLabel = label("", 32, centre, white, Vec2(32.5f, H - 41));
    hourUnitsLabel = label("", 32, centre, white, Vec2(58.5f, H - 41));
    colonLabel = label(":", 32, centre, white, Vec2(80, H - 41));
    minuteTensLabel = label("", 32, centre, white, Vec2(101.5f, H - 41));
    minuteUnitsLabel = label("", 32, centre, white, Vec2(127.5f, H - 41));
}

void ARFlightDetailsBox::drawContent(const std::string& flightNumber, const std::string& gate,
                                     const std::string& statusCode, const std::string& time) {
    // Lets drawContent work on a box whose labels were not set up beforehand, without making a
    // second set when they were.
    if (!flightInfoLabel) initLabel();
    const float H = kHeight;
    flightInfoLabel->setString(joined(localized("KESTRA_AR_FLIGHT_INFO"), " - ", flightNumber));
    gateLabel->setString(joined(localized("KESTRA_AR_GATE"), " ", gate));
    const StatusText status = statusTextFor(statusCode);
    statusLabel->setString(status.text);
    // An unknown code leaves the label in the colour of the last known status, or in the one from
    // initLabel.
    if (status.changesColour) statusLabel->setTextColor(status.colour);

    // Read after setString, because the width depends on the gate text just written.
    const float gateWidth = gateLabel->getContentSize().width;
    if (statusFitsBesideGate(gateWidth, statusLabel->getContentSize().width, getContentSize().width)) {
        gateLabel->setPosition(Vec2(155, H - 41));
        statusLabel->setPosition(Vec2(gateWidth + 167, H - 41));
        // A box left by an earlier long gate would keep a short status wrapped.
        statusLabel->setDimensions(0, 0);
    } else {
        // No room beside the gate: the status wraps inside a fixed box.
        statusLabel->setPosition(Vec2(gateWidth + 167, H - 41));
        statusLabel->setDimensions(80, 40);
    }

    const TimeDigits digits = splitTime(time);
    hourTensLabel->setString(digits.hourTens);
    hourUnitsLabel->setString(digits.hourUnits);
    minuteTensLabel->setString(digits.minuteTens);
    minuteUnitsLabel->setString(digits.minuteUnits);
}

} // namespace Velm::AR
