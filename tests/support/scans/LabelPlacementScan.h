#pragma once
// Label placement by testing every candidate against every obstacle and every
// label placed before it. The grid placement must give exactly these answers.
#include <vector>

#include "mapview/labels/LabelPlacement.h"

namespace Velm::Testing {

std::vector<MapView::LabelPlacement::Result> placeLabelsByScan(const std::vector<Platform::Rect>& obstacles,
                                                               const std::vector<MapView::LabelPlacement::Item>& items,
                                                               float margin);

} // namespace Velm::Testing
