#pragma once
// Colour texts of the venue data ("#RRGGBB" or "#RRGGBBAA", the "#" optional).
#include <string>

namespace Velm::MapView {

class ColorUtils {
public:
    // Reads the pairs at 0, 2 and 4 into r, g, b and, when exactly eight digits
    // remain after the "#", the pair at 6 into a (else 255). An empty text gives
    // 0 for all four. A pair that is missing or not hexadecimal reads as 0 (255
    // for the alpha) and the text is logged. Null out-pointers are skipped.
    static void getRGBAFromHexString(const std::string& text, int* r = nullptr, int* g = nullptr, int* b = nullptr,
                                     int* a = nullptr);
};

} // namespace Velm::MapView
