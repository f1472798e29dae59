/*
 * Copies a format string byte by byte and appends arguments where placeholders stand; the inserted
 * text is not scanned again, so a "%s" inside an argument stays as it is.
 */
#include "engine/TextTemplate.h"

namespace Velm::Engine {

std::string fillTemplate(const std::string& format, const std::vector<std::string>& arguments) {
    std::string out;
    out.reserve(format.size() + 16);
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        // A percent sign at the very end has no conversion after it and is copied below.
        if (c == '%' && i + 1 < format.size()) {
            const char conversion = format[i + 1];
            if (conversion == 's') {
                if (next < arguments.size()) out += arguments[next];
                ++next;
                ++i;
                continue;
            }
            if (conversion == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace Velm::Engine
