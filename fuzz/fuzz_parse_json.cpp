// Venue documents from outside: no input may crash the loader or corrupt the store.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "data/DataManager.h"
#include "host/HostServices.h"
#include "host/desktop/DesktopHost.h"
#include "platform/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Velm::DataManager* store = [] {
        Velm::Platform::Log::setEchoToStderr(false);
        return new Velm::DataManager(); // kept across inputs so reloads are exercised too
    }();
    // A fresh host cache each time keeps the cache strings from growing without bound.
    auto previous = Velm::Host::setHostServices(std::make_shared<Velm::Host::DesktopHost>());
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool quiet = size > 0 && (data[0] & 1);
    const bool wasObject = store->document.IsObject();
    store->parseJson(text, quiet);
    // A refused text leaves the previous venue in place.
    if (!store->document.IsObject() && wasObject) std::abort();
    for (const auto& node : store->nodes) {
        for (const auto& path : node.getPaths()) {
            if (path.getStartNodeId() != node.getId()) std::abort();
        }
    }
    Velm::Host::setHostServices(previous);
    return 0;
}
