#pragma once
// The process-wide limit on image downloads: the URLs queued or in flight.
// Reached from the per-frame update and from response handling, so every
// call takes the one global mutex.
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace Velm::MapView {

class TileLoader {
public:
    static constexpr std::size_t kMaxDownloads = 5;

    static TileLoader& getInstance();

    // False when kMaxDownloads URLs are already listed or this one is.
    bool addToQueue(const std::string& url);
    // Removes the first entry equal to url.
    void removeQueue(const std::string& url);

    std::size_t size() const;
    bool contains(const std::string& url) const;
    // Forgets every entry (tests, and a host that drops all downloads).
    void clear();

private:
    TileLoader() = default;
    mutable std::mutex mutex_;
    std::vector<std::string> urls_;
};

} // namespace Velm::MapView
