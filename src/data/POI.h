/*
 * Carries one point of interest from the constructor to its readers, with no setters in between.
 * Texts are maps from language id to string that the caller resolves, and links to nodes,
 * categories, brand and floor are bare ids, not pointers, so a copy stands on its own.
 * Map::getPOIs relies on this when it hands out copies of the store's records.
 */
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "data/LocalizedText.h"
#include "data/Schedule.h"

namespace Velm::Data {

// A point of interest.
class POI {
public:
    POI() = default;
    // Seven floats stand in a row, from x to mapZoomMax, and five strings follow zIndex; swapped
    // arguments among them still compile, so keep to this order.
    POI(int id, int mapId, LocalizedText name, bool notCovered, float x, float y, float z, float mapLat, float mapLng,
        float mapZoomMin, float mapZoomMax, int zIndex, std::string markerImage, std::string cachedMarkerImage,
        std::string pinImage, std::string image, std::string externalID, LocalizedText lastStepMessage,
        std::vector<int> nodeIds, std::vector<int> poiCategoryIds, std::vector<Schedule> schedules, int brandId)
        : id(id),
          mapId(mapId),
          name(std::move(name)),
          notCovered(notCovered),
          x(x),
          y(y),
          z(z),
          mapLat(mapLat),
          mapLng(mapLng),
          mapZoomMin(mapZoomMin),
          mapZoomMax(mapZoomMax),
          zIndex(zIndex),
          markerImage(std::move(markerImage)),
          cachedMarkerImage(std::move(cachedMarkerImage)),
          pinImage(std::move(pinImage)),
          image(std::move(image)),
          externalID(std::move(externalID)),
          lastStepMessage(std::move(lastStepMessage)),
          nodeIds(std::move(nodeIds)),
          poiCategoryIds(std::move(poiCategoryIds)),
          schedules(std::move(schedules)),
          brandId(brandId) {}

    int getId() const { return id; }
    // Map::getPOIs puts the POI on the floor whose id equals this.
    int getMapId() const { return mapId; }
    // Unresolved; LocalizationManager::getServerLocalizedString picks one language with a fallback
    // to English.
    const LocalizedText& getName() const { return name; }
    bool isNotCovered() const { return notCovered; }
    float getX() const { return x; }
    float getY() const { return y; }
    float getZ() const { return z; }
    float getMapLat() const { return mapLat; }
    float getMapLng() const { return mapLng; }
    float getMapZoomMin() const { return mapZoomMin; }
    float getMapZoomMax() const { return mapZoomMax; }
    int getZIndex() const { return zIndex; }
    // This and the other getters returning a reference point into the POI. Keep the vector from
    // Map::getPOIs alive while using them; a reference taken from a temporary list dangles.
    const std::string& getMarkerImage() const { return markerImage; }
    const std::string& getCachedMarkerImage() const { return cachedMarkerImage; }
    const std::string& getPinImage() const { return pinImage; }
    const std::string& getImage() const { return image; }
    const std::string& getExternalID() const { return externalID; }
    const LocalizedText& getlastStepMessage() const { return lastStepMessage; }
    const std::vector<int>& getNodeIds() const { return nodeIds; }
    const std::vector<int>& getPoiCategoryIds() const { return poiCategoryIds; }
    const std::vector<Schedule>& getSchedules() const { return schedules; }
    int getBrandId() const { return brandId; }
    // First category, or 0 when there is none.
    int getPrimaryPoiCategoryId() const { return poiCategoryIds.empty() ? 0 : poiCategoryIds.front(); }

    // Only declared, as POI is still incomplete here; its definition belongs in a single source
    // file.
    static const POI NONE;

private:
    int id = 0;
    int mapId = 0;
    LocalizedText name;
    bool notCovered = false;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float mapLat = 0.0f;
    float mapLng = 0.0f;
    float mapZoomMin = 0.0f;
    float mapZoomMax = 0.0f;
    int zIndex = 0;
    std::string markerImage;
    std::string cachedMarkerImage;
    std::string pinImage;
    std::string image;
    std::string externalID;
    LocalizedText lastStepMessage;
    std::vector<int> nodeIds;
    // Order matters: getPrimaryPoiCategoryId takes the front, so {7, 3} gives 7 and {3, 7} gives
    // 3.
    std::vector<int> poiCategoryIds;
    std::vector<Schedule> schedules;
    int brandId = 0;
};

} // namespace Velm::Data
