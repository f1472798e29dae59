#pragma once
// Captures every log line written while it lives, so a test can assert the exact
// line a bad input produces and that nothing unexpected was logged.
#include <mutex>
#include <string>
#include <vector>

#include "platform/Log.h"

namespace Velm::Testing {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Platform::LogRecord> records() const;
    std::vector<std::string> messages() const;
    // True when some line's message equals text exactly.
    bool contains(const std::string& text) const;
    // True when some line's message contains the fragment.
    bool containsFragment(const std::string& fragment) const;
    size_t count(const std::string& text) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Platform::LogRecord> records_;
    Platform::Log::Sink previous_;
};

} // namespace Velm::Testing
