/*
 * An immutable record pairing an id with an ordered list of category ids, whose first entry counts
 * as the primary one.
 */
#pragma once
#include <utility>
#include <vector>

namespace Velm::Data {

class Brand {
public:
    Brand() = default;
    Brand(int id, std::vector<int> poiCategoryIds) : id(id), poiCategoryIds(std::move(poiCategoryIds)) {}

    int getId() const { return id; }
    const std::vector<int>& getPoiCategoryIds() const { return poiCategoryIds; }
    // An empty list gives 0, since front() on an empty vector is undefined.
    int getPrimaryPoiCategoryId() const { return poiCategoryIds.empty() ? 0 : poiCategoryIds.front(); }

    static const Brand NONE;

private:
    int id = 0;
    std::vector<int> poiCategoryIds;
};

} // namespace Velm::Data
