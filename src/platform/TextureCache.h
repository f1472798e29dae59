#pragma once
// Textures by file path. Synchronous loads decode on the calling thread;
// asynchronous loads decode on one worker thread, in request order, and their
// callbacks run on the engine thread (through the task queue), also in request
// order. Every member function is for the engine thread, except that the
// destructor may run anywhere once the engine stops using the cache.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "platform/TaskQueue.h"
#include "platform/Texture.h"

namespace Velm::Platform {

class TextureCache {
public:
    // Null when the file could not be read or decoded (a line is logged).
    using LoadCallback = std::function<void(std::shared_ptr<Texture>)>;
    using Ticket = std::uint64_t;

    explicit TextureCache(TaskQueue& queue = TaskQueue::engine());
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The key of a path: relative names resolved through FileUtils' search paths.
    static std::string keyForPath(const std::string& path);

    // Returns the cached texture or decodes the file now; null on failure.
    std::shared_ptr<Texture> addImage(const std::string& path);
    // Caches a texture made from pixels under the given key (replacing one held there).
    std::shared_ptr<Texture> addImage(const Image& image, const std::string& key);

    // Queues a load; the callback runs from a later TaskQueue drain, also when the
    // texture is already cached, so callers see one order for every request.
    // Returns a ticket for cancelAsync (0 when the callback is empty and nothing is queued).
    Ticket addImageAsync(const std::string& path, LoadCallback callback);
    // Cancels one request: its callback never runs.
    void cancelAsync(Ticket ticket);
    // Cancels every pending request for the path.
    void unbindImageAsync(const std::string& path);
    // Cancels every pending request.
    void unbindAllImageAsync();
    // Requests queued or decoded whose callbacks have not run and were not cancelled.
    std::size_t pendingAsyncCount() const;
    // Whether the request's callback is still to run (false once run or cancelled).
    bool isAsyncPending(Ticket ticket) const;

    std::shared_ptr<Texture> getTextureForKey(const std::string& path) const;
    void removeTexture(const std::shared_ptr<Texture>& texture);
    void removeTextureForKey(const std::string& path);
    void removeAllTextures();
    std::size_t getTextureCount() const;

private:
    struct Request;
    struct Shared;
    void workerLoop();
    void complete(const std::shared_ptr<Request>& request);

    TaskQueue& queue_;
    std::shared_ptr<Shared> shared_;
    std::unordered_map<std::string, std::shared_ptr<Texture>> textures_;
    std::thread worker_;
};

} // namespace Velm::Platform
