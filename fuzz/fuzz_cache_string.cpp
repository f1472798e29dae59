// Cache text read back from the host store: any text gives a map, and writing
// that map and reading it again gives the same map.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/DataManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto entries = Velm::DataManager::convertCachedStringIntoMap(text);
    if (entries.empty()) std::abort();
    const std::string written = Velm::DataManager::convertMapIntoString(entries);
    if (Velm::DataManager::convertCachedStringIntoMap(written) != entries) std::abort();
    return 0;
}
