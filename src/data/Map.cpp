/*
 * Builds a floor record and finds what lies on it by comparing map ids across the shared store.
 * Each query scans a whole store list under the store's recursive mutex and returns copies; a null
 * store gives an empty list.
 */
#include "data/Map.h"

#include <mutex>

#include "data/DataManager.h"

namespace Velm::Data {

Map::Map(int id, std::string name, int /*width*/, int /*height*/, int tileSize, std::string backgroundColor,
         double zoomMax, double zoomMin, bool staticMap, bool isDefault, std::vector<MapImage> images,
         double defaultLocationX, double defaultLocationY)
    : id(id),
      name(std::move(name)),
      tileSize(tileSize),
      isDefaultMap(isDefault),
      staticMap(staticMap),
      backgroundColor(std::move(backgroundColor)),
      mapZoomMax(zoomMax),
      mapZoomMin(zoomMin),
      mapImages(std::move(images)),
      defaultLocationX(defaultLocationX),
      defaultLocationY(defaultLocationY) {
    // The floor's size is that of its base (zoom level 0) image.
    for (const MapImage& image : mapImages) {
        // The first match wins: levels 1, 0, 0 pick the second image. With no level 0, baseImage
        // stays default and the size is 0 by 0.
        if (image.getZoomLevel() == 0) {
            baseImage = image;
            break;
        }
    }
}

std::vector<POI> Map::getPOIs() const {
    std::vector<POI> result;
    DataManager* store = DataManager::getInstance();
    if (!store) return result;
    std::lock_guard<std::recursive_mutex> lock(store->getStoreMutex());
    for (const POI& poi : store->pois) {
        if (poi.getMapId() == id) result.push_back(poi);
    }
    return result;
}

std::vector<Device> Map::getDevices() const {
    std::vector<Device> result;
    DataManager* store = DataManager::getInstance();
    if (!store) return result;
    // Held until the copies are made, so writers taking the same mutex cannot change the list
    // mid-loop.
    std::lock_guard<std::recursive_mutex> lock(store->getStoreMutex());
    for (const Device& device : store->devices) {
        if (device.getMapId() == id) result.push_back(device);
    }
    return result;
}

} // namespace Velm::Data
