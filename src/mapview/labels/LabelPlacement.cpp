/*
 * Picks label places greedily against one growing set of rectangles. place() sizes the grid from
 * the items, files the obstacles, then walks the items in order; candidate() and labelRect() turn
 * a side into a box, and RectGrid::hits() tells whether that box is taken. An accepted box is
 * inserted at once, so later items have to avoid it. An item's own icon blocks its label just when
 * the caller listed that icon among the obstacles.
 */
#include "mapview/labels/LabelPlacement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace Velm::MapView {

using Platform::Rect;
using Platform::Size;
using Platform::Vec2;

namespace {

// Rectangles bucketed by the cells they cover. A rectangle that would cover
// very many cells (or has no usable coordinates) is kept aside and tested
// against every query, which keeps the answers exactly those of a full scan.
class RectGrid {
public:
    explicit RectGrid(float cell) : cell_(cell) {}

    void insert(const Rect& r) {
        // The id indexes both rects_ and stamps_, so the two must grow together.
        const int id = static_cast<int>(rects_.size());
        rects_.push_back(r);
        stamps_.push_back(0);
        long x0, y0, x1, y1;
        // A block of 8 x 8 cells makes 64 and is still filed by cell; 8 x 9 makes 72 and goes to
        // wide_.
        if (!span(r, x0, y0, x1, y1) || (x1 - x0 + 1) * (y1 - y0 + 1) > kMaxCellsPerRect) {
            wide_.push_back(id);
            return;
        }
        for (long y = y0; y <= y1; ++y)
            for (long x = x0; x <= x1; ++x) cells_[key(x, y)].push_back(id);
    }

    bool hits(const Rect& r) {
        for (int id : wide_)
            if (rects_[static_cast<std::size_t>(id)].intersectsRect(r)) return true;
        long x0, y0, x1, y1;
        // A query too large for the cells scans rects_, which holds the wide ones as well, so no
        // rectangle is missed.
        if (!span(r, x0, y0, x1, y1) || (x1 - x0 + 1) * (y1 - y0 + 1) > kMaxCellsPerRect) {
            for (const Rect& o : rects_)
                if (o.intersectsRect(r)) return true;
            return false;
        }
        // A rectangle filed under several cells can turn up repeatedly in one query; its stamp
        // skips the repeats. New stamps are 0 and query_ is at least 1 here, so a fresh rectangle
        // still gets tested.
        ++query_;
        for (long y = y0; y <= y1; ++y) {
            for (long x = x0; x <= x1; ++x) {
                auto it = cells_.find(key(x, y));
                if (it == cells_.end()) continue;
                for (int id : it->second) {
                    auto& stamp = stamps_[static_cast<std::size_t>(id)];
                    if (stamp == query_) continue;
                    stamp = query_;
                    if (rects_[static_cast<std::size_t>(id)].intersectsRect(r)) return true;
                }
            }
        }
        return false;
    }

private:
    static constexpr long kMaxCellsPerRect = 64;
    // Keeps cell indices within 32 bits, so that key() gives different cells different keys.
    static constexpr double kLimit = 1.0e9;

    static std::int64_t key(long x, long y) {
        // Cells left of or below the origin have negative indices: pack the bits, not the values.
        return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) |
                                         static_cast<std::uint32_t>(y));
    }
    // The cells a rectangle covers; touching edges fall into the shared cell.
    bool span(const Rect& r, long& x0, long& y0, long& x1, long& y1) const {
        // Rounds down rather than towards zero: with cells of 80, an x of -10 falls into cell -1,
        // not 0.
        const double ax = std::floor(r.getMinX() / cell_), ay = std::floor(r.getMinY() / cell_);
        const double bx = std::floor(r.getMaxX() / cell_), by = std::floor(r.getMaxY() / cell_);
        for (double v : {ax, ay, bx, by})
            if (!std::isfinite(v) || std::fabs(v) > kLimit) return false;
        x0 = static_cast<long>(std::min(ax, bx));
        x1 = static_cast<long>(std::max(ax, bx));
        y0 = static_cast<long>(std::min(ay, by));
        y1 = static_cast<long>(std::max(ay, by));
        return true;
    }

    // Divisor in span(), so it must be positive; place() passes at least 1.
    float cell_;
    std::vector<Rect> rects_;
    std::vector<std::uint32_t> stamps_;
    std::uint32_t query_ = 0;
    std::vector<int> wide_;
    std::unordered_map<std::int64_t, std::vector<int>> cells_;
};

} // namespace

Vec2 LabelPlacement::candidate(const Item& item, int placement, float m) {
    const float x = item.iconPosition.x, y = item.iconPosition.y;
    const float w = item.iconSize.width, h = item.iconSize.height;
    const float lw = item.labelSize.width, lh = item.labelSize.height;
    switch (placement) {
    case kBelow:
        // With the icon at y 50, both heights 20 and a margin of 4, the label centre lands at 26
        // and its top edge at 36, 4 below the icon's bottom edge at 40.
        return Vec2(x, y - (lh / 2 + h / 2 + m));
    case kRight:
        return Vec2(x + (lw / 2 + w / 2 + m), y);
    case kAbove:
        return Vec2(x, y + (lh / 2 + h / 2 + m));
    case kLeft:
        return Vec2(x - (lw / 2 + w / 2 + m), y);
    default:
        return item.iconPosition;
    }
}

Rect LabelPlacement::labelRect(const Vec2& centre, const Size& size) {
    return Rect(centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height);
}

std::vector<LabelPlacement::Result> LabelPlacement::place(const std::vector<Rect>& obstacles,
                                                          const std::vector<Item>& items, float margin) {
    // Cells about the size of a typical label and its icon.
    double extent = 0.0;
    int counted = 0;
    for (const Item& item : items) {
        const double e =
            std::max(item.labelSize.width, item.labelSize.height) + std::max(item.iconSize.width, item.iconSize.height);
        if (std::isfinite(e) && e > 0.0) {
            extent += e;
            ++counted;
        }
    }
    // A 60 x 12 label with a 20 x 20 icon counts as 80. The cell size changes the speed, not the
    // answers.
    const float cell = counted ? static_cast<float>(std::max(1.0, extent / counted)) : 64.0f;
    RectGrid grid(cell);
    for (const Rect& r : obstacles) grid.insert(r);

    static constexpr int kOrder[] = {kBelow, kRight, kAbove, kLeft};
    // Results start as kNever, which is what an item with four blocked sides keeps.
    std::vector<Result> results(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        for (int placement : kOrder) {
            const Vec2 centre = candidate(items[i], placement, margin);
            const Rect box = labelRect(centre, items[i].labelSize);
            if (grid.hits(box)) continue;
            results[i] = {placement, centre};
            grid.insert(box);
            break;
        }
    }
    return results;
}

} // namespace Velm::MapView
