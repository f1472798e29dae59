/*
 * Formats printf-style messages into records and hands each one to the installed sink, or to the
 * platform's default output when there is none. The public write functions meet in writeV, which
 * passes the finished record to emit. The sink and the echo flag share one mutex, taken by emit
 * and by both setters.
 */
#include "platform/Log.h"

#include <cstdio>
#include <mutex>
#include <vector>

#if defined(__ANDROID__)
#include <android/log.h>
#endif

namespace Velm::Platform {
namespace {

// The function-local statics are built on first use, so logging works even from another file's
// static initialiser.
std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}
Log::Sink& currentSink() {
    static Log::Sink sink;
    return sink;
}
bool& echoToStderr() {
    static bool echo = true;
    return echo;
}

std::string formatV(const char* format, va_list args) {
    if (!format) return {};
    va_list copy;
    // vsnprintf consumes its argument list, so the first pass works on a copy and leaves args
    // intact for a second one.
    va_copy(copy, args);
    char small[512];
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return {};
    // n leaves out the terminator: 511 characters fit the 512-byte buffer, while 512 would be cut
    // and take the heap path.
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, args);
    return std::string(big.data(), static_cast<size_t>(n));
}

void emit(LogRecord record) {
    Log::Sink sink;
    bool echo;
    {
        // Only the copying happens under the lock. The sink runs after release, so it may log or
        // call setSink without deadlocking on this non-recursive mutex.
        std::lock_guard<std::mutex> lock(sinkMutex());
        sink = currentSink();
        echo = echoToStderr();
    }
    if (sink) {
        sink(record);
        return;
    }
#if defined(__ANDROID__)
    __android_log_write(static_cast<int>(record.priority), record.tag.c_str(), record.message.c_str());
#else
    if (echo) std::fprintf(stderr, "%s: %s\n", record.tag.c_str(), record.message.c_str());
#endif
}

} // namespace

void Log::writeV(LogPriority priority, const char* tag, const char* format, va_list args) {
    emit(LogRecord{priority, tag ? tag : "", formatV(format, args)});
}

void Log::write(LogPriority priority, const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeV(priority, tag, format, args);
    va_end(args);
}

void Log::debug(const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeV(LogPriority::Debug, tag, format, args);
    va_end(args);
}

void Log::console(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeV(LogPriority::Debug, kConsoleTag, format, args);
    va_end(args);
}

Log::Sink Log::setSink(Sink sink) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    Sink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

void Log::setEchoToStderr(bool echo) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    echoToStderr() = echo;
}

} // namespace Velm::Platform
