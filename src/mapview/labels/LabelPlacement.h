#pragma once
// Where the name labels of the icons on screen go: each label tries below,
// right of, above and left of its icon and takes the first place that touches
// no obstacle (icons, pinned items and labels placed before it); a label with
// no free place is hidden. Pure: rectangles in, accepted places out.
//
// Obstacles live in a uniform grid of cells about one label wide, so each test
// looks only at its neighbourhood: placing n labels costs about n cell lookups
// instead of n x n rectangle tests.
#include <vector>

#include "platform/Geometry.h"

namespace Velm::MapView {

class LabelPlacement {
public:
    // Placement codes, also remembered per item to notice a label changing side.
    static constexpr int kNever = 0; // hidden, or never placed
    static constexpr int kAbove = 1;
    static constexpr int kBelow = 2;
    static constexpr int kLeft = 3;
    static constexpr int kRight = 4;

    struct Item {
        Platform::Vec2 iconPosition; // icon centre
        Platform::Size iconSize;
        Platform::Size labelSize;
    };
    struct Result {
        int placement = kNever;
        Platform::Vec2 position; // label centre; meaningless when hidden
    };

    // The candidate label centre for one side.
    static Platform::Vec2 candidate(const Item& item, int placement, float margin);
    // A label's box around its centre.
    static Platform::Rect labelRect(const Platform::Vec2& centre, const Platform::Size& size);
    // The placement of every item, in order; earlier items win.
    static std::vector<Result> place(const std::vector<Platform::Rect>& obstacles, const std::vector<Item>& items,
                                     float margin);
};

} // namespace Velm::MapView
