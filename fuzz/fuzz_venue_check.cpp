// The venue checker over arbitrary bytes: it must report, never crash or hang.
#include "VenueChecker.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    auto result = Velm::Tools::checkVenueText(text);
    for (const auto& issue : result.issues)
        (void)issue.line();
    return 0;
}
