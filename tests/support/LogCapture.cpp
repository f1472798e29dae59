/*
 * Replaces the process's log sink with one that stores records, and puts the former sink back on
 * destruction. The sink and the query methods share the record list under one mutex, so lines may
 * arrive from other threads while a test reads.
 */
#include "support/LogCapture.h"

#include <algorithm>

namespace Velm::Testing {

LogCapture::LogCapture() {
    // The sink holds this object's address and doesn't pass records on to the former sink. Nested
    // captures must end in reverse order, or an outdated sink is put back.
    previous_ = Platform::Log::setSink([this](const Platform::LogRecord& record) {
        std::lock_guard<std::mutex> lock(mutex_);
        records_.push_back(record);
    });
}

LogCapture::~LogCapture() { Platform::Log::setSink(std::move(previous_)); }

std::vector<Platform::LogRecord> LogCapture::records() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_;
}

std::vector<std::string> LogCapture::messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    out.reserve(records_.size());
    for (const auto& r : records_) out.push_back(r.message);
    return out;
}

// Takes no lock itself: count does, and the mutex isn't recursive.
bool LogCapture::contains(const std::string& text) const { return count(text) > 0; }

bool LogCapture::containsFragment(const std::string& fragment) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(records_.begin(), records_.end(),
                       [&](const Platform::LogRecord& r) { return r.message.find(fragment) != std::string::npos; });
}

size_t LogCapture::count(const std::string& text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<size_t>(std::count_if(records_.begin(), records_.end(),
                                             [&](const Platform::LogRecord& r) { return r.message == text; }));
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.clear();
}

} // namespace Velm::Testing
