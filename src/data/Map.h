/*
 * Holds one floor's settings and zoom-level images, with no setters, so a built map changes only
 * by assignment. Its size comes from a base image picked in the constructor, while POIs and
 * devices are not stored but looked up in the store at each call, so two calls may differ.
 */
#pragma once
#include <string>
#include <vector>

#include "data/Device.h"
#include "data/MapImage.h"
#include "data/POI.h"

namespace Velm::Data {

// One floor map.
class Map {
public:
    Map() = default;
    // width and height are not kept: the size is that of the first zoom-level-0 image.
    Map(int id, std::string name, int width, int height, int tileSize, std::string backgroundColor, double zoomMax,
        double zoomMin, bool staticMap, bool isDefault, std::vector<MapImage> images, double defaultLocationX,
        double defaultLocationY);

    int getId() const { return id; }
    const std::string& getName() const { return name; }
    int getTileSize() const { return tileSize; }
    bool isDefault() const { return isDefaultMap; }
    bool isStaticMap() const { return staticMap; }
    const std::string& getBackgroundColor() const { return backgroundColor; }
    double getMapZoomMax() const { return mapZoomMax; }
    double getMapZoomMin() const { return mapZoomMin; }
    const std::vector<MapImage>& getMapImages() const { return mapImages; }
    // Gives 0 when no image has zoom level 0, as for a default-built map.
    int getWidth() const { return baseImage.getWidth(); }
    int getHeight() const { return baseImage.getHeight(); }
    double getDefaultLocationX() const { return defaultLocationX; }
    double getDefautlLocationY() const { return defaultLocationY; }

    // Copies of the store's POIs / devices on this floor, in store order.
    std::vector<POI> getPOIs() const;
    std::vector<Device> getDevices() const;

private:
    // getPOIs and getDevices compare this with each record's getMapId.
    int id = 0;
    std::string name;
    int tileSize = 0;
    bool isDefaultMap = false;
    bool staticMap = false;
    std::string backgroundColor = "#000000";
    double mapZoomMax = 0.0;
    double mapZoomMin = 0.0;
    std::vector<MapImage> mapImages;
    // A copy rather than a pointer into mapImages, so a copied or moved map keeps no link to the
    // old one's images.
    MapImage baseImage;
    double defaultLocationX = 0.0;
    double defaultLocationY = 0.0;
};

} // namespace Velm::Data
