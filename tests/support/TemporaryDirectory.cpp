/*
 * Makes a uniquely named directory with mkdtemp, which fills in the X's in place and so needs a
 * writable, terminated buffer, and deletes the tree without throwing on errors.
 */
#include "support/TemporaryDirectory.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace Velm::Testing {

TemporaryDirectory::TemporaryDirectory(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data())) path_ = buffer.data();
}

TemporaryDirectory::~TemporaryDirectory() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace Velm::Testing
