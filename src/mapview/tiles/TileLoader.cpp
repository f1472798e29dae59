/*
 * Keeps the list of URLs that hold a download place. URLSprite takes a place with addToQueue
 * before it sends a request and gives it back with removeQueue when the request is detached.
 */
#include "mapview/tiles/TileLoader.h"

#include <algorithm>

namespace Velm::MapView {

TileLoader& TileLoader::getInstance() {
    // Never destroyed: sprites released at exit still give their places back.
    static TileLoader* loader = new TileLoader();
    return *loader;
}

bool TileLoader::addToQueue(const std::string& url) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The limit check, the duplicate search and the insertion share one lock, so two callers
    // cannot both take the last place. With four URLs listed a fifth is accepted, a sixth refused.
    if (urls_.size() + 1 > kMaxDownloads) return false;
    if (std::find(urls_.begin(), urls_.end(), url) != urls_.end()) return false;
    urls_.push_back(url);
    return true;
}

void TileLoader::removeQueue(const std::string& url) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find(urls_.begin(), urls_.end(), url);
    if (it != urls_.end()) urls_.erase(it);
}

std::size_t TileLoader::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return urls_.size();
}

bool TileLoader::contains(const std::string& url) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::find(urls_.begin(), urls_.end(), url) != urls_.end();
}

void TileLoader::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    urls_.clear();
}

} // namespace Velm::MapView
