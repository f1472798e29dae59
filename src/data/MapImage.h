/*
 * Plain record of one image's size, zoom level, threshold and two version strings, filled by the
 * constructor and then read through getters. Map takes its own size from the first of these with
 * zoom level 0.
 */
#pragma once
#include <string>
#include <utility>

namespace Velm::Data {

// One zoom level of a floor's tiles.
class MapImage {
public:
    MapImage() = default;
    // The strings are taken by value and moved in, so a caller passing temporaries pays no copy.
    MapImage(int id, int width, int height, int zoomLevel, float threshold, std::string version,
             std::string cacheVersion)
        : id(id),
          width(width),
          height(height),
          zoomLevel(zoomLevel),
          threshold(threshold),
          version(std::move(version)),
          cacheVersion(std::move(cacheVersion)) {}

    int getId() const { return id; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getZoomLevel() const { return zoomLevel; }
    float getThreshold() const { return threshold; }
    const std::string& getVersion() const { return version; }
    // The version the host cache remembered first for this tile set.
    const std::string& getCacheVersion() const { return cacheVersion; }

private:
    int id = 0;
    int width = 0;
    int height = 0;
    int zoomLevel = 0;
    float threshold = 0.0f;
    std::string version;
    std::string cacheVersion;
};

} // namespace Velm::Data
