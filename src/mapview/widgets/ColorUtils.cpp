/*
 * Turns a colour text into integer channels from 0 to 255. getRGBAFromHexString drops one leading
 * "#", reads the pairs through readPair and hexDigit, and lets -1 stand for an unreadable pair
 * until all of them have been tried, so the good pairs survive and the log shows the values that
 * are handed out.
 */
#include "mapview/widgets/ColorUtils.h"

#include "platform/Log.h"

namespace Velm::MapView {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The pair at pos, or -1 when it is cut short or not hexadecimal.
int readPair(const std::string& digits, std::size_t pos) {
    // Tested before indexing: in "12345" the pair at 4 would need six digits, so it gives -1.
    if (pos + 2 > digits.size()) return -1;
    const int hi = hexDigit(digits[pos]);
    const int lo = hexDigit(digits[pos + 1]);
    if (hi < 0 || lo < 0) return -1;
    return hi * 16 + lo;
}

void put(int* out, int value) {
    if (out) *out = value;
}

} // namespace

void ColorUtils::getRGBAFromHexString(const std::string& text, int* r, int* g, int* b, int* a) {
    if (text.empty()) {
        put(r, 0);
        put(g, 0);
        put(b, 0);
        put(a, 0);
        return;
    }
    const std::string digits = text[0] == '#' ? text.substr(1) : text;
    const int red = readPair(digits, 0);
    const int green = readPair(digits, 2);
    const int blue = readPair(digits, 4);
    int alpha = 255;
    bool readable = red >= 0 && green >= 0 && blue >= 0;
    if (digits.size() == 8) {
        alpha = readPair(digits, 6);
        readable = readable && alpha >= 0;
        if (alpha < 0) alpha = 255;
    } else if (digits.size() != 6) {
        // Seven digits, such as "6ACDFF8", still give 106, 205, 255 and alpha 255, but the length
        // marks the text as unreadable and it is logged.
        readable = false;
    }
    const int rr = red < 0 ? 0 : red;
    const int gg = green < 0 ? 0 : green;
    const int bb = blue < 0 ? 0 : blue;
    if (!readable) {
        // The text comes from the venue document: at most 32 characters of it go to the log.
        Platform::Log::debug("KestraMapController",
                             "colour text \"%.32s\" is not #RRGGBB or #RRGGBBAA; read as (%d, %d, %d, %d)",
                             text.c_str(), rr, gg, bb, alpha);
    }
    put(r, rr);
    put(g, gg);
    put(b, bb);
    put(a, alpha);
}

} // namespace Velm::MapView
