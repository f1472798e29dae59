/*
 * Shows an image from a URL, going through a file in the writable path. While the sprite is inside
 * the bounds, update calls decideAndLoad, which either decodes the cached file or starts a
 * download. A finished download just writes the file and its version; a later update finds both
 * and starts the decode, and onTextureLoaded adds the image as a child. The mutex named lock
 * guards this state and is not recursive, so helpers such as decideAndLoad, unloadImage and
 * detachRequest expect the caller to hold it. Two process-wide limits apply, PendingLoads for
 * decodes and TileLoader for downloads.
 */
#include "mapview/tiles/URLSprite.h"

#include <openssl/evp.h>

#include <algorithm>
#include <vector>

#include "mapview/tiles/TileLoader.h"
#include "platform/Actions.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "platform/Stage.h"

namespace Velm::MapView {

using Platform::FileUtils;
using Platform::KeyValueStore;
using Platform::Log;
using Platform::LogPriority;
using Platform::Stage;
using Platform::TextureCache;

namespace {

const char* const kTag = "URLSprite";

// Decodes issued and not yet completed. A ticket the texture cache no longer
// holds was cancelled behind the sprite's back (a floor change cancels every
// pending load) and no longer counts, so cancelled loads never use up the places.
class PendingLoads {
public:
    void add(TextureCache::Ticket t) { tickets_.push_back(t); }
    void remove(TextureCache::Ticket t) {
        auto it = std::find(tickets_.begin(), tickets_.end(), t);
        if (it != tickets_.end()) tickets_.erase(it);
    }
    int count(const TextureCache& cache) {
        tickets_.erase(std::remove_if(tickets_.begin(), tickets_.end(),
                                      [&](TextureCache::Ticket t) { return !cache.isAsyncPending(t); }),
                       tickets_.end());
        return static_cast<int>(tickets_.size());
    }

private:
    std::vector<TextureCache::Ticket> tickets_;
};

PendingLoads& pendingLoads() {
    // Allocated once and not freed, so a sprite destroyed during exit can still take its ticket
    // off the list.
    static PendingLoads* loads = new PendingLoads();
    return *loads;
}

std::string md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A failed digest yields an empty string. Otherwise the 16 bytes become 32 upper-case digits,
    // high half first: byte 0x3A is written as 3A.
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1) return {};
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 0x0F];
    }
    return out;
}

bool isSafeRelativePath(const std::string& path) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        const std::string_view part(path.data() + start, (slash == std::string::npos ? path.size() : slash) - start);
        // Tests the parts between slashes one by one, so maps/12/0/3_4.png is checked as maps, 12,
        // 0 and 3_4.png. A leading or doubled slash produces an empty part, which goes through the
        // same check.
        if (!FileUtils::isSafePathPart(part)) return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

// A decoder may accept a JPEG cut short (it fills the rest); a whole one ends with its end marker.
bool isWholeImage(const std::vector<std::uint8_t>& data) {
    Platform::Image image;
    if (!image.initWithImageData(data.data(), data.size())) return false;
    if (image.getFormat() == Platform::Image::Format::Jpeg) {
        // Zero bytes after the end marker are skipped, so data ending in FF D9 00 00 still passes.
        // Stopping at two bytes keeps both reads of the return line in range.
        std::size_t n = data.size();
        while (n > 2 && data[n - 1] == 0) --n;
        return n >= 2 && data[n - 2] == 0xFF && data[n - 1] == 0xD9;
    }
    return true;
}

} // namespace

int URLSprite::getPendingLoadCount() { return pendingLoads().count(Stage::getInstance().getTextureCache()); }

URLSprite::URLSprite() = default;

std::shared_ptr<URLSprite> URLSprite::createWithURL(const std::string& url, const std::string& localPath,
                                                    const std::string& version, const std::string& cacheVersion,
                                                    LoadedCallback onLoaded) {
    auto sprite = std::make_shared<URLSprite>();
    sprite->init(url, localPath, version, cacheVersion, std::move(onLoaded));
    return sprite;
}

std::shared_ptr<URLSprite> URLSprite::create() { return createWithURL({}, {}, {}, {}, {}); }

void URLSprite::init(const std::string& u, const std::string& path, const std::string& ver, const std::string& cacheVer,
                     LoadedCallback loaded) {
    url = u;
    localPath = path;
    version = ver;
    cacheVersion = cacheVer;
    onLoaded = std::move(loaded);
    // The key is derived from url and localPath, so both must be set before this call. Updates are
    // scheduled last, when the fields they read are filled.
    refreshKey();
    scheduleUpdate();
}

URLSprite::~URLSprite() {
    destroying = true;
    std::lock_guard<std::mutex> guard(lock);
    unscheduleUpdate();
    // The decode and response callbacks hold weak pointers that no longer lock once destruction
    // has begun, so nothing else would give back the decode ticket or, further down, the download
    // place.
    releasePendingLoad();
    if (imageNode) {
        imageNode->stopAllActions();
        Stage::getInstance().getTextureCache().removeTextureForKey(cachePath_);
        imageNode.reset();
    }
    if (request) {
        Platform::HttpClient::getInstance().cancel(request);
        detachRequest();
    }
    fadeInAction.reset();
}

void URLSprite::refreshKey() {
    if (!localPath.empty() && isSafeRelativePath(localPath)) {
        textureKey_ = localPath;
    } else {
        if (!localPath.empty()) {
            Log::write(LogPriority::Warn, kTag, "unsafe cache name %s, using the address's digest", localPath.c_str());
        }
        // Different addresses get different names this way, although no usable path was given. The
        // key names the file under the writable path as well as the stored version entry.
        textureKey_ = md5Hex(url) + ".png";
    }
    cachePath_ = FileUtils::getInstance().getWritablePath() + textureKey_;
}

void URLSprite::setURL(const std::string& u) {
    std::lock_guard<std::mutex> guard(lock);
    if (u == url) return;
    // A download of the old address would otherwise be stored under the new one's name.
    if (request) {
        Platform::HttpClient::getInstance().cancel(request);
        detachRequest();
    }
    url = u;
    refreshKey();
}

std::string URLSprite::getTextureKey() const { return textureKey_; }

std::string URLSprite::getCachePath() const {
    const std::size_t slash = cachePath_.rfind('/');
    // Creates the folder as a side effect, because the file is about to be written there; the
    // decode path reads cachePath_ directly and needs no folder made.
    if (slash != std::string::npos) FileUtils::getInstance().createDirectory(cachePath_.substr(0, slash));
    return cachePath_;
}

void URLSprite::setOpacity(std::uint8_t opacity) {
    Sprite::setOpacity(opacity);
    if (imageNode && imageNode->getOpacity() != opacity) {
        // A running fade would go on writing its own values over the new opacity, so it is stopped
        // first.
        if (fadeInAction) imageNode->stopAction(fadeInAction);
        imageNode->setOpacity(opacity);
    }
}

void URLSprite::setVisible(bool visible) {
    Sprite::setVisible(visible);
    if (imageNode) imageNode->setVisible(visible);
}

void URLSprite::setGlobalZOrder(float z) {
    Sprite::setGlobalZOrder(z);
    if (imageNode) imageNode->setGlobalZOrder(z);
}

const Platform::Size& URLSprite::getContentSize() const {
    // Before the first load this is the size set from outside. onTextureLoaded copies the image
    // size into the base class, so the sprite keeps that size after unloadImage.
    return imageNode ? imageNode->getContentSize() : Sprite::getContentSize();
}

void URLSprite::releasePendingLoad() {
    // Ticket 0 means that no decode is waiting. Returning early also leaves loadRequested set
    // while an image is shown, so going off stage does not cause a second load.
    if (loadTicket_ == 0) return;
    Stage::getInstance().getTextureCache().cancelAsync(loadTicket_);
    pendingLoads().remove(loadTicket_);
    loadTicket_ = 0;
    loadRequested = false;
}

void URLSprite::unloadImage() {
    releasePendingLoad();
    if (imageNode) {
        Stage::getInstance().getTextureCache().removeTextureForKey(cachePath_);
        if (fadeInAction) imageNode->stopAction(fadeInAction);
        removeChild(imageNode);
        imageNode.reset();
    }
    // Cleared along with the retry clock, so a sprite that comes back into the bounds may load or
    // download at once. A download in progress is left running and its file can still be used
    // later.
    loadRequested = false;
    lastRequestTime = 0.0;
    requestedBefore_ = false;
}

void URLSprite::onExit() {
    Sprite::onExit();
    std::lock_guard<std::mutex> guard(lock);
    // Off stage the update stops; a decode still waiting would keep its place forever.
    releasePendingLoad();
}

void URLSprite::update(float) {
    std::lock_guard<std::mutex> guard(lock);
    if (!isInsideBounds() && !alwaysInsideBounds) {
        unloadImage();
        return;
    }
    TextureCache& cache = Stage::getInstance().getTextureCache();
    if (loadTicket_ != 0 && !cache.isAsyncPending(loadTicket_)) {
        // Cancelled by someone else: decide again.
        pendingLoads().remove(loadTicket_);
        loadTicket_ = 0;
        loadRequested = false;
    }
    // loadRequested stands for a decode under way or an image on show. During a download it stays
    // false, so this call is repeated each frame and picks up the file once it has been written.
    if (!loadRequested) decideAndLoad();
}

void URLSprite::decideAndLoad() {
    const std::string stored = KeyValueStore::getInstance().getString(textureKey_);
    bool download = false;
    bool record = false;
    // A recorded version decides alone: stored 3 against version 4 downloads, stored 4 uses the
    // file. Without a record the file is used if cacheVersion equals version, and record then asks
    // onTextureLoaded to note the version after a successful decode. Downloads ignore record,
    // since processHttpResponse writes the version itself.
    if (!stored.empty()) {
        download = stored != version;
        record = download;
    } else {
        download = version != cacheVersion;
        record = true;
    }
    TextureCache& cache = Stage::getInstance().getTextureCache();
    if (!download && FileUtils::getInstance().isFileExist(cachePath_)) {
        // With the places used up, loadRequested stays false and the next update tries again.
        if (pendingLoads().count(cache) >= kMaxPendingLoads) return;
        std::weak_ptr<URLSprite> weak = std::static_pointer_cast<URLSprite>(shared_from_this());
        loadRequested = true;
        // The callback takes the mutex that update still holds here, so it must not run inside
        // this call. The weak pointer keeps a waiting decode from prolonging the sprite's life.
        loadTicket_ = cache.addImageAsync(cachePath_, [weak, record](std::shared_ptr<Platform::Texture> texture) {
            if (auto self = weak.lock()) self->onTextureLoaded(texture, record);
        });
        pendingLoads().add(loadTicket_);
        return;
    }
    if (url.empty() || request) return;
    if (!TileLoader::getInstance().addToQueue(url)) return;
    const double now = Stage::getInstance().getTime();
    // The place was taken before the waiting time was checked, so it has to be returned here;
    // otherwise the URL would block itself and use up one of the places. requestedBefore_ lets the
    // first attempt through without waiting.
    if (requestedBefore_ && !(now - lastRequestTime > kRetryInterval)) {
        TileLoader::getInstance().removeQueue(url);
        return;
    }
    std::weak_ptr<URLSprite> weak = std::static_pointer_cast<URLSprite>(shared_from_this());
    request = Platform::HttpRequest::create(url, [weak](Platform::HttpClient& client, const Platform::HttpResponse& r) {
        if (auto self = weak.lock()) self->processHttpResponse(client, r);
    });
    // Kept apart from url so that detachRequest gives back the place under the same address it was
    // taken with.
    requestedURL_ = url;
    lastRequestTime = now;
    requestedBefore_ = true;
    Platform::HttpClient::getInstance().send(request);
}

void URLSprite::onTextureLoaded(const std::shared_ptr<Platform::Texture>& texture, bool record) {
    std::unique_lock<std::mutex> guard(lock);
    // The decode has ended either way, so its place is freed before the result is looked at.
    pendingLoads().remove(loadTicket_);
    loadTicket_ = 0;
    if (!texture) {
        // Only whole images are written, so the file was damaged outside; fetch it again
        // instead of failing to decode it every frame.
        Log::write(LogPriority::Warn, kTag, "cannot load %s, fetching it again", textureKey_.c_str());
        FileUtils::getInstance().removeFile(cachePath_);
        KeyValueStore::getInstance().remove(textureKey_);
        loadRequested = false;
        return;
    }
    if (imageNode) removeChild(imageNode);
    imageNode = Platform::Sprite::createWithTexture(texture);
    imageNode->setAnchorPoint(Platform::Vec2(0.0f, 0.0f));
    // Values set before the image existed reached just the base class, so order and opacity are
    // copied to the new node.
    imageNode->setGlobalZOrder(getGlobalZOrder());
    imageNode->setOpacity(getOpacity());
    Sprite::setContentSize(imageNode->getContentSize());
    addChild(imageNode);
    if (imageNode->getOpacity() != 0) {
        // The target is saved before the node is made transparent: a sprite at opacity 128 fades
        // from 0 to 128. At opacity 0 there is nothing to fade in.
        const std::uint8_t target = imageNode->getOpacity();
        imageNode->setOpacity(0);
        fadeInAction =
            Platform::Sequence::create({Platform::Show::create(), Platform::FadeTo::create(kFadeInDuration, target)});
        imageNode->runAction(fadeInAction);
    }
    // Written after the decode has succeeded, so a file that cannot be read is not recorded as
    // current.
    if (record) {
        KeyValueStore::getInstance().setString(textureKey_, version);
        KeyValueStore::getInstance().flush();
    }
    LoadedCallback callback = std::move(onLoaded);
    // Cleared explicitly, as a move alone does not promise an empty source; a reload after
    // unloadImage then finds no callback to repeat.
    onLoaded = nullptr;
    guard.unlock();
    // Once per sprite, outside the lock: the callback may use the sprite.
    if (callback) callback(this);
}

void URLSprite::processHttpResponse(Platform::HttpClient&, const Platform::HttpResponse& response) {
    std::lock_guard<std::mutex> guard(lock);
    if (response.getHttpRequest() != request) return; // not ours (already cancelled or replaced)
    if (response.isSucceed() && response.getResponseCode() == 200 && !destroying) {
        const std::vector<std::uint8_t> data = response.getResponseData();
        if (isWholeImage(data)) {
            // The file comes first and the version after it. If writing fails, the version is not
            // recorded, and the download is tried again after the retry interval.
            if (FileUtils::getInstance().writeDataToFile(data, getCachePath())) {
                Log::write(LogPriority::Debug, kTag, "save %s , %s", textureKey_.c_str(), version.c_str());
                KeyValueStore::getInstance().setString(textureKey_, version);
                KeyValueStore::getInstance().flush();
            } else {
                Log::write(LogPriority::Warn, kTag, "fail to write file");
            }
        } else {
            Log::write(LogPriority::Warn, kTag, "fail to write file : invalid image format");
        }
    }
    // Reached on failure as well, which frees the download place and lets decideAndLoad send a new
    // request later.
    detachRequest();
}

void URLSprite::detachRequest() {
    // Makes a second call harmless, so a place is given back once per request.
    if (!request) return;
    // Emptied before the reference is dropped, because the client may still hold the request and
    // would otherwise keep a callback into this sprite.
    request->setResponseCallback({});
    request.reset();
    TileLoader::getInstance().removeQueue(requestedURL_);
    requestedURL_.clear();
}

} // namespace Velm::MapView
