/*
 * Loads textures by file and keeps one per resolved path, either at once on the calling thread or
 * through a single worker thread. An asynchronous request goes into the work list, is decoded by
 * the worker and comes back through the task queue to complete(), which stores the texture and
 * calls the callback. The texture map and the outstanding requests have no lock, so the public
 * methods belong on the engine thread; only the work list and the stop flag are guarded by the
 * mutex.
 */
#include "platform/TextureCache.h"

#include <atomic>
#include <exception>

#include "platform/FileUtils.h"
#include "platform/Log.h"

namespace Velm::Platform {
namespace {
constexpr const char* kTag = "TextureCache";

// Runs on the worker as well as on the engine thread, so it must not touch the cache's maps.
std::shared_ptr<Texture> decodeFile(const std::string& key) {
    Image image;
    if (!image.initWithImageFile(key)) {
        Log::write(LogPriority::Warn, kTag, "cannot load texture %s", key.c_str());
        return nullptr;
    }
    auto texture = Texture::createWithImage(image, key);
    if (!texture) Log::write(LogPriority::Warn, kTag, "cannot load texture %s", key.c_str());
    return texture;
}
} // namespace

// One asynchronous load, shared by the work list, the outstanding map and the posted completion.
// `cancelled` is atomic because the engine thread sets it while the worker may be reading it.
struct TextureCache::Request {
    Ticket ticket = 0;
    std::string key;
    LoadCallback callback; // engine thread only
    std::atomic<bool> cancelled{false};
    bool alreadyCached = false; // set before queueing: the worker passes it straight on
    std::shared_ptr<Texture> result; // written by the worker before it posts the completion
};

// State held through a shared_ptr so that completions still in the task queue can read `alive`
// after the cache itself is gone.
struct TextureCache::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<Request>> work;
    bool stopping = false;
    std::atomic<bool> alive{true};
    // Engine thread only: requests whose callback is still due, by ticket.
    std::unordered_map<Ticket, std::shared_ptr<Request>> outstanding;
    Ticket nextTicket = 1;
};

TextureCache::TextureCache(TaskQueue& queue) : queue_(queue), shared_(std::make_shared<Shared>()) {
    // Started in the body, when queue_ and shared_ are already set, because the worker uses both
    // at once.
    worker_ = std::thread([this] { workerLoop(); });
}

TextureCache::~TextureCache() {
    // Completions left in the task queue hold a raw `this`; with `alive` false they return before
    // using it. This relies on the cache being destroyed on the thread that drains the queue.
    shared_->alive.store(false);
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->stopping = true;
        for (auto& r : shared_->work) r->cancelled.store(true);
    }
    shared_->wake.notify_all();
    // Waits for a decode in progress to finish; work still in the list is abandoned.
    if (worker_.joinable()) worker_.join();
}

std::string TextureCache::keyForPath(const std::string& path) {
    if (path.empty()) return {};
    const std::string full = FileUtils::getInstance().fullPathForFilename(path);
    // When no full path comes back, the given path serves as the key, so a texture stored under a
    // made-up name can still be looked up.
    return full.empty() ? path : full;
}

void TextureCache::workerLoop() {
    auto shared = shared_;
    for (;;) {
        std::shared_ptr<Request> request;
        {
            std::unique_lock<std::mutex> lock(shared->mutex);
            shared->wake.wait(lock, [&] { return shared->stopping || !shared->work.empty(); });
            // Checked before the work list, so stopping does not wait for queued requests.
            if (shared->stopping) return;
            request = shared->work.front();
            shared->work.pop_front();
        }
        // Decoding happens outside the lock, so addImageAsync() is not held up by a slow file.
        if (!request->alreadyCached && !request->cancelled.load()) {
            // An exception leaving a thread function would end the process, so a failed decode
            // becomes a null result.
            try {
                request->result = decodeFile(request->key);
            } catch (const std::exception& e) {
                Log::write(LogPriority::Error, kTag, "decoding %s threw: %s", request->key.c_str(), e.what());
                request->result = nullptr;
            } catch (...) {
                Log::write(LogPriority::Error, kTag, "decoding %s threw", request->key.c_str());
                request->result = nullptr;
            }
        }
        // Even a cancelled request is posted: its slot in the order is kept and it is dropped on delivery.
        queue_.post([this, shared, request] {
            if (!shared->alive.load()) return;
            complete(request);
        });
    }
}

void TextureCache::complete(const std::shared_ptr<Request>& request) {
    // Erased before the callback runs, so a callback that asks pendingAsyncCount() does not count
    // its own request.
    shared_->outstanding.erase(request->ticket);
    if (request->cancelled.load()) return;
    std::shared_ptr<Texture> texture = request->result;
    if (texture) {
        // Two requests for the same new file are both decoded. The second finds the first one's
        // texture here and hands that out, dropping its own copy.
        auto it = textures_.find(request->key);
        if (it != textures_.end())
            texture = it->second; // loaded meanwhile: keep one texture per key
        else
            textures_.emplace(request->key, texture);
    }
    auto callback = std::move(request->callback);
    request->callback = nullptr;
    // A failed load is reported too, with a null texture.
    if (callback) callback(texture);
}

std::shared_ptr<Texture> TextureCache::addImage(const std::string& path) {
    const std::string key = keyForPath(path);
    if (key.empty()) {
        Log::write(LogPriority::Warn, kTag, "cannot load texture: empty path");
        return nullptr;
    }
    if (auto it = textures_.find(key); it != textures_.end()) return it->second;
    auto texture = decodeFile(key);
    // Failures are not stored, so a later call tries the file again.
    if (texture) textures_[key] = texture;
    return texture;
}

std::shared_ptr<Texture> TextureCache::addImage(const Image& image, const std::string& key) {
    auto texture = Texture::createWithImage(image, key);
    if (!texture) {
        Log::write(LogPriority::Warn, kTag, "cannot make texture %s from an empty image", key.c_str());
        return nullptr;
    }
    // Replaces an entry with the same key; holders of the earlier texture keep it. With an empty
    // key the texture is returned but not cached.
    if (!key.empty()) textures_[key] = texture;
    return texture;
}

TextureCache::Ticket TextureCache::addImageAsync(const std::string& path, LoadCallback callback) {
    // Tickets count from 1, so 0 can stand for "no request".
    if (!callback) return 0;
    auto request = std::make_shared<Request>();
    request->key = keyForPath(path);
    request->callback = std::move(callback);
    if (auto it = textures_.find(request->key); it != textures_.end()) {
        // A cached texture still takes the route through the worker. The callback therefore never
        // runs inside this call, and callbacks keep the order of the requests.
        request->alreadyCached = true;
        request->result = it->second;
    } else if (request->key.empty()) {
        request->alreadyCached = true; // nothing to decode; delivered as a failure
        Log::write(LogPriority::Warn, kTag, "cannot load texture: empty path");
    }
    request->ticket = shared_->nextTicket++;
    shared_->outstanding.emplace(request->ticket, request);
    {
        // The request is filled in before it is pushed; taking the mutex here makes those writes
        // visible to the worker.
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->work.push_back(request);
    }
    shared_->wake.notify_one();
    return request->ticket;
}

// An unknown or finished ticket is ignored. A request the worker has not yet started is then not
// decoded, and its callback is released now instead of at delivery.
void TextureCache::cancelAsync(Ticket ticket) {
    auto it = shared_->outstanding.find(ticket);
    if (it == shared_->outstanding.end()) return;
    it->second->cancelled.store(true);
    it->second->callback = nullptr;
    shared_->outstanding.erase(it);
}

void TextureCache::unbindImageAsync(const std::string& path) {
    const std::string key = keyForPath(path);
    for (auto it = shared_->outstanding.begin(); it != shared_->outstanding.end();) {
        // Compares resolved keys, so different spellings that resolve to the same path are dropped
        // together.
        if (it->second->key == key) {
            it->second->cancelled.store(true);
            it->second->callback = nullptr;
            it = shared_->outstanding.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::unbindAllImageAsync() {
    // Only flags the requests; they stay in the work list and pass through the worker, and
    // complete() then discards them.
    for (auto& entry : shared_->outstanding) {
        entry.second->cancelled.store(true);
        entry.second->callback = nullptr;
    }
    shared_->outstanding.clear();
}

std::size_t TextureCache::pendingAsyncCount() const { return shared_->outstanding.size(); }

bool TextureCache::isAsyncPending(Ticket ticket) const { return shared_->outstanding.count(ticket) != 0; }

std::shared_ptr<Texture> TextureCache::getTextureForKey(const std::string& path) const {
    auto it = textures_.find(keyForPath(path));
    return it == textures_.end() ? nullptr : it->second;
}

void TextureCache::removeTexture(const std::shared_ptr<Texture>& texture) {
    if (!texture) return;
    // Searches by pointer through the whole map, so the caller needs no key and every entry
    // holding this texture goes.
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second == texture)
            it = textures_.erase(it);
        else
            ++it;
    }
}

void TextureCache::removeTextureForKey(const std::string& path) { textures_.erase(keyForPath(path)); }

// Drops only the cache's own references; a texture still held elsewhere lives on, but the next
// addImage() for its path decodes the file again.
void TextureCache::removeAllTextures() { textures_.clear(); }

std::size_t TextureCache::getTextureCount() const { return textures_.size(); }

} // namespace Velm::Platform
