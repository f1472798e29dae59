#pragma once
// A fresh store and an in-memory desktop host for each test, so loads never
// leak between tests through the process-wide instance or the host cache.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/DataManager.h"
#include "host/HostServices.h"
#include "host/desktop/DesktopHost.h"

namespace Velm::Testing {

class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_shared<Host::DesktopHost>();
        previousHost = Host::setHostServices(host);
        store = std::make_unique<DataManager>();
    }
    void TearDown() override { Host::setHostServices(previousHost); }

    // Loads text into the test's own store (not quiet unless asked).
    void load(const std::string& text, bool quiet = false) { store->parseJson(text, quiet); }
    std::string hostValue(const std::string& key) { return *host->getUserDefaultString(key, "<absent>"); }

    std::shared_ptr<Host::DesktopHost> host;
    std::shared_ptr<Host::HostServices> previousHost;
    std::unique_ptr<DataManager> store;
};

} // namespace Velm::Testing
