#pragma once
// A fresh directory under /tmp for one test, removed with everything in it
// when the helper goes.
#include <string>

namespace Velm::Testing {

class TemporaryDirectory {
public:
    // The directory is /tmp/<prefix>-XXXXXX; an empty path() means it could not be made.
    explicit TemporaryDirectory(const std::string& prefix = "velm-test");
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    bool ok() const { return !path_.empty(); }
    // Without a trailing slash.
    const std::string& path() const { return path_; }
    // path() + "/" + name.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

} // namespace Velm::Testing
