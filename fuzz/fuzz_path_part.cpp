// The path-part rule over arbitrary bytes: whatever it accepts joins a directory
// as exactly one component that stays inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/FileUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Velm::Platform::FileUtils;
    const std::string_view part(reinterpret_cast<const char*>(data), size);
    if (FileUtils::isSafePathPart(part)) {
        if (part.empty() || part.size() > 255 || part == "." || part == "..") std::abort();
        if (part.find_first_of(std::string_view("/\0\\", 3)) != std::string_view::npos) std::abort();
        if (FileUtils::climbsOut(part)) std::abort();
    }
    // A relative name that does not climb out never has a ".." component.
    if (!FileUtils::climbsOut(part)) {
        if (!part.empty() && part.front() == '/') std::abort();
        if (part == ".." || part.substr(0, 3) == "../" || (part.size() >= 3 && part.substr(part.size() - 3) == "/..") ||
            part.find("/../") != std::string_view::npos)
            std::abort();
    }
    return 0;
}
