#pragma once
// Tagged, prioritised log lines: the Android log on Android, stderr elsewhere.
// Tests install a capture sink to assert the exact line a fault produces.
#include <cstdarg>
#include <functional>
#include <string>

namespace Velm::Platform {

enum class LogPriority : int { Verbose = 2, Debug = 3, Info = 4, Warn = 5, Error = 6 };

struct LogRecord {
    LogPriority priority;
    std::string tag;
    std::string message;
};

class Log {
public:
    using Sink = std::function<void(const LogRecord&)>;

    static void write(LogPriority priority, const char* tag, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 3, 4)))
#endif
        ;
    static void writeV(LogPriority priority, const char* tag, const char* format, va_list args);
    static void debug(const char* tag, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    // The engine's console log (diagnostic lines without a tag); recorded with the tag "console".
    static void console(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 1, 2)))
#endif
        ;

    // Replaces the sink; returns the previous one. An empty sink restores the default.
    static Sink setSink(Sink sink);
    // When false, the default sink stays silent (the desktop tools use it for --quiet).
    static void setEchoToStderr(bool echo);
};

inline constexpr const char* kConsoleTag = "console";

} // namespace Velm::Platform
