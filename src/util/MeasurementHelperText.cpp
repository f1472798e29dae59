#include <string>

#include "platform/Label.h"
#include "util/MeasurementHelper.h"

namespace Velm::Util {

namespace {
// Drops the last whole UTF-8 sequence (continuation bytes and their lead byte).
void dropLastCharacter(std::string& text) {
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) {
        text.pop_back();
    }
    if (!text.empty()) {
        text.pop_back();
    }
}

std::string withEllipsis(const std::string& text) { return text + "..."; }
} // namespace

Platform::Size MeasurementHelper::getFontSize(std::string& text, const std::string& fontName, int fontSize,
                                              float wrapWidth, float firstWidth, float maxHeight) {
    std::string working = text;
    // Only a measuring device: never added to a scene.
    auto label = Platform::Label::createWithSystemFont(working, fontName, static_cast<float>(fontSize),
                                                       Platform::Size(firstWidth, 0.0f), Platform::TextHAlignment::LEFT,
                                                       Platform::TextVAlignment::TOP);
    Platform::Size size = label->getContentSize();
    if (size.height <= maxHeight) {
        return size;
    }
    label->setDimensions(wrapWidth, 0.0f);
    size = label->getContentSize();
    if (size.height <= maxHeight) {
        return size;
    }
    // Shorten one character at a time. When even "..." alone is too tall the
    // text ends as "..." with the size of that last measurement.
    while (!(size.height <= maxHeight) && !working.empty()) {
        dropLastCharacter(working);
        label->setString(withEllipsis(working));
        label->setDimensions(wrapWidth, 0.0f);
        size = label->getContentSize();
    }
    text = withEllipsis(working);
    return size;
}

} // namespace Velm::Util
