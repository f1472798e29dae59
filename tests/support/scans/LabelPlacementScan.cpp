/*
 * Places labels greedily in item order: each takes the first free side of below, right, above and
 * left, and its box then blocks the labels after it. Changing either order changes the answers.
 */
#include "support/scans/LabelPlacementScan.h"

#include "mapview/labels/ClusteringLayer.h"

namespace Velm::Testing {

using MapView::LabelPlacement;

std::vector<LabelPlacement::Result> placeLabelsByScan(const std::vector<Platform::Rect>& obstacles,
                                                      const std::vector<LabelPlacement::Item>& items, float margin) {
    std::vector<Platform::Rect> taken = obstacles;
    // One result per item, at the same index; an item with no free side keeps the default Result.
    std::vector<LabelPlacement::Result> results(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        for (int side :
             {LabelPlacement::kBelow, LabelPlacement::kRight, LabelPlacement::kAbove, LabelPlacement::kLeft}) {
            const Platform::Vec2 centre = LabelPlacement::candidate(items[i], side, margin);
            const Platform::Rect box = LabelPlacement::labelRect(centre, items[i].labelSize);
            if (MapView::ClusteringLayer::overlapOtherRects(box, taken)) continue;
            results[i] = {side, centre};
            taken.push_back(box);
            break;
        }
    }
    return results;
}

} // namespace Velm::Testing
