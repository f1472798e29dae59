#pragma once
// A private X server for window tests: Debian's Xvfb on a display number it
// picks itself (-displayfd), stopped when the object goes.
#include <sys/types.h>

#include <string>

namespace Velm::Testing {

class XvfbDisplay {
public:
    // The Xvfb program on PATH, or "" when it is not installed.
    static std::string findProgram();

    // Starts the server with one screen of this size; see ok() and error().
    XvfbDisplay(int width, int height);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool ok() const { return display_ >= 0; }
    const std::string& error() const { return error_; }
    // ":<n>"
    std::string name() const { return ":" + std::to_string(display_); }

private:
    pid_t pid_ = -1;
    int display_ = -1;
    std::string error_;
};

} // namespace Velm::Testing
