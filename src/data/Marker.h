/*
 * Carries one marker's position, zoom limits and texts from the constructor to its readers. Values
 * are kept as given, so a zoom minimum above the maximum is not corrected. The three localised
 * maps run from language id to string and are handed out unresolved.
 */
#pragma once
#include <utility>

#include "data/LocalizedText.h"

namespace Velm::Data {

// A free text or image marker on a floor.
class Marker {
public:
    Marker() = default;
    // Five floats stand in a row, so swapped arguments still compile; keep to this order.
    Marker(int id, int mapId, float x, float y, float z, float mapZoomMin, float mapZoomMax, int zIndex,
           LocalizedText contents, LocalizedText images, LocalizedText cachedTimestamp, bool responsive, bool status)
        : id(id),
          mapId(mapId),
          x(x),
          y(y),
          z(z),
          mapZoomMin(mapZoomMin),
          mapZoomMax(mapZoomMax),
          zIndex(zIndex),
          contents(std::move(contents)),
          images(std::move(images)),
          cachedTimestamp(std::move(cachedTimestamp)),
          responsive(responsive),
          status(status) {}

    int getId() const { return id; }
    int getMapId() const { return mapId; }
    float getX() const { return x; }
    float getY() const { return y; }
    float getZ() const { return z; }
    float getMapZoomMin() const { return mapZoomMin; }
    float getMapZoomMax() const { return mapZoomMax; }
    int getZIndex() const { return zIndex; }
    // For one language use exactLocalizedText, or LocalizationManager::getServerLocalizedString
    // for the English fallback.
    const LocalizedText& getContents() const { return contents; }
    const LocalizedText& getImages() const { return images; }
    // Per language, the image reference the host cache remembered first.
    const LocalizedText& getCachedTimestamp() const { return cachedTimestamp; }
    bool isResponsive() const { return responsive; }
    bool getStatus() const { return status; }

    // Only declared, as Marker is still incomplete here; its definition belongs in a single source
    // file.
    static const Marker NONE;

private:
    int id = 0;
    int mapId = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float mapZoomMin = 0.0f;
    float mapZoomMax = 0.0f;
    int zIndex = 0;
    LocalizedText contents;
    LocalizedText images;
    LocalizedText cachedTimestamp;
    bool responsive = false;
    bool status = false;
};

} // namespace Velm::Data
