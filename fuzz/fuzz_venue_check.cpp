// The venue checker over arbitrary bytes: it must report, never crash or hang.
// A tiles directory is given so that the on-disk tile checks run too; it holds
// nothing, so every tile counts as missing.
#include "VenueChecker.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    Velm::Tools::VenueCheckOptions options;
    options.tilesDir = "/nonexistent/velm-fuzz-tiles";
    auto result = Velm::Tools::checkVenueText(text, options);
    for (const auto& issue : result.issues) (void)issue.line();
    return 0;
}
