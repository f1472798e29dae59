#pragma once
// An image that comes from a URL through a versioned file cache in the
// writable directory. Each frame on screen it decides between the cached file
// and a download; a download is written to the cache (only when it is a whole
// image) and the file is then decoded on the texture cache's worker. Off
// screen the texture is dropped, and coming back reloads it from the file.
//
// Limits across all sprites: kMaxPendingLoads texture decodes waiting at once,
// TileLoader's download places, one request per sprite per kRetryInterval.
// Engine thread only, except that responses take `lock` like the update.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Action.h"
#include "platform/HttpClient.h"
#include "platform/Sprite.h"
#include "platform/TextureCache.h"

namespace Velm::MapView {

class URLSprite : public Platform::Sprite {
public:
    using LoadedCallback = std::function<void(URLSprite*)>;

    static constexpr int kMaxPendingLoads = 3;
    static constexpr double kRetryInterval = 30.0; // seconds between two requests of one sprite
    static constexpr float kFadeInDuration = 0.25f;

    static std::shared_ptr<URLSprite> createWithURL(const std::string& url, const std::string& localPath,
                                                    const std::string& version, const std::string& cacheVersion,
                                                    LoadedCallback onLoaded = {});
    static std::shared_ptr<URLSprite> create();

    void setURL(const std::string& url);
    const std::string& getURL() const { return url; }
    const std::string& getVersion() const { return version; }
    const std::string& getCacheVersion() const { return cacheVersion; }

    // `localPath` when set and every "/"-separated part of it is a safe file
    // name; otherwise the MD5 of the URL in 32 upper-case hex digits + ".png".
    std::string getTextureKey() const;
    // The writable directory + the texture key, with the key's directories created.
    std::string getCachePath() const;

    void setAlwayInsideBounds(bool always) { alwaysInsideBounds = always; }
    bool isAlwaysInsideBounds() const { return alwaysInsideBounds; }

    void setOpacity(std::uint8_t opacity) override;
    void setVisible(bool visible) override;
    void setGlobalZOrder(float z) override;
    const Platform::Size& getContentSize() const override;

    void processHttpResponse(Platform::HttpClient& client, const Platform::HttpResponse& response);
    void update(float dt) override;
    void onExit() override;

    // The child showing the loaded texture, or null.
    const std::shared_ptr<Platform::Sprite>& getImageNode() const { return imageNode; }
    bool isLoadRequested() const { return loadRequested; }
    bool isDownloading() const { return request != nullptr; }
    double getLastRequestTime() const { return lastRequestTime; }

    // Texture decodes issued by all sprites whose completion is still to come.
    static int getPendingLoadCount();

    URLSprite();
    ~URLSprite() override;

private:
    void init(const std::string& url, const std::string& localPath, const std::string& version,
              const std::string& cacheVersion, LoadedCallback onLoaded);
    void refreshKey();
    void unloadImage();
    void releasePendingLoad();
    void decideAndLoad();
    void onTextureLoaded(const std::shared_ptr<Platform::Texture>& texture, bool record);
    void detachRequest();

    bool destroying = false;
    std::shared_ptr<Platform::HttpRequest> request;
    bool loadRequested = false;
    std::shared_ptr<Platform::Sprite> imageNode;
    std::shared_ptr<Platform::Action> fadeInAction;
    std::string url;
    std::string version;
    std::string cacheVersion;
    std::string localPath;
    std::mutex lock;
    LoadedCallback onLoaded;
    double lastRequestTime = 0.0;
    bool alwaysInsideBounds = false;

    // Not part of the record above: what the update needs without recomputing.
    bool requestedBefore_ = false; // a request was started since creation or the last unload
    Platform::TextureCache::Ticket loadTicket_ = 0;
    std::string textureKey_;
    std::string cachePath_;
    std::string requestedURL_; // the URL holding a TileLoader place for `request`
};

} // namespace Velm::MapView
