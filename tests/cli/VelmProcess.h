#pragma once
// Runs the velm binary with arguments (no shell involved) and captures what it printed.
#include <string>
#include <vector>

namespace Velm::Testing {

struct VelmRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

VelmRun runVelmCommand(const std::vector<std::string>& args);
std::string sampleVenuePath();
// A file in a fresh temporary directory holding text.
std::string writeTempFile(const std::string& name, const std::string& text);

} // namespace Velm::Testing
