/*
 * Holds one POI category together with its place in the category tree. The tree is linked both
 * ways: parentCategory is a plain pointer that owns nothing, while subCategories holds the
 * children by value. Copying a category therefore copies its children but leaves the parent
 * pointer aimed at the same object, so that pointer is good only while the store keeps that index
 * entry.
 */
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "data/LocalizedText.h"

namespace Velm::Data {

// A POI category; categories form a tree.
class PoiCategory {
public:
    PoiCategory() = default;
    // Six flags in a row mean that the compiler cannot catch a swapped pair. The landmark flag
    // comes last here although its field is the first of the flags, so match callers against this
    // list and not against the fields.
    PoiCategory(int id, std::string externalId, LocalizedText names, std::string image, std::string cachedTimestamp,
                bool hasDetails, bool invisible, bool unsearchable, bool isStartPoint, bool isOversea, bool isLandmark,
                PoiCategory* parent)
        : id(id),
          externalId(std::move(externalId)),
          names(std::move(names)),
          image(std::move(image)),
          cachedTimestamp(std::move(cachedTimestamp)),
          parentCategory(parent),
          landmark(isLandmark),
          details(hasDetails),
          hidden(invisible),
          notSearchable(unsearchable),
          startPoint(isStartPoint),
          oversea(isOversea) {}

    int getId() const { return id; }
    const std::string& getExternalId() const { return externalId; }
    const LocalizedText& getNames() const { return names; }
    const std::string& getImage() const { return image; }
    // The icon reference the host cache remembered first for this category.
    const std::string& getCachedTimestamp() const { return cachedTimestamp; }
    // Parent's entry in the store's category index; null for a top-level category.
    PoiCategory* getParentCategory() const { return parentCategory; }
    const std::vector<PoiCategory>& getSubCategories() const { return subCategories; }
    // Replaces the former children. It is separate from the constructor because the children first
    // need this object's address as their parent.
    void setSubCategories(std::vector<PoiCategory> children) { subCategories = std::move(children); }
    bool isLandmark() const { return landmark; }
    bool hasDetails() const { return details; }
    bool invisible() const { return hidden; }
    bool unsearchable() const { return notSearchable; }
    bool isStartPoint() const { return startPoint; }
    bool isOversea() const { return oversea; }

    static const PoiCategory NONE;

private:
    int id = 0;
    std::string externalId;
    LocalizedText names;
    std::string image;
    std::string cachedTimestamp;
    PoiCategory* parentCategory = nullptr;
    std::vector<PoiCategory> subCategories;
    bool landmark = false;
    bool details = false;
    bool hidden = false;
    bool notSearchable = false;
    bool startPoint = false;
    bool oversea = false;
};

} // namespace Velm::Data
