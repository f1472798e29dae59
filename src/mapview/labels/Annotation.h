#pragma once
// One item of the marker layer: a POI or a venue marker, its zoom range, and
// the nodes drawn for it (made when it is first due on screen).
#include <memory>

#include "mapview/labels/LabelPlacement.h"
#include "platform/Label.h"
#include "platform/Node.h"
#include "platform/Sprite.h"

namespace Velm::Data {
class POI;
class Marker;
} // namespace Velm::Data

namespace Velm::MapView {

struct Annotation {
    float zoomMin = 0.0f;
    float zoomMax = 0.0f;
    // Exactly one of the two is set; both point into the layer's own copies.
    const Data::POI* poi = nullptr;
    const Data::Marker* marker = nullptr;
    std::shared_ptr<Platform::Node> iconNode;
    std::shared_ptr<Platform::Sprite> dotNode;
    std::shared_ptr<Platform::Label> labelNode;
    bool created = false;
    bool labelOutdated = false;
    int labelPlacement = LabelPlacement::kNever;
};

} // namespace Velm::MapView
