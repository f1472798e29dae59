// Label placement as a pure function: sides in order, hiding, edge contact,
// earlier items first, and the grid giving exactly the answers of a full scan.
#include <gtest/gtest.h>

#include <random>

#include "mapview/labels/ClusteringLayer.h"
#include "mapview/labels/LabelPlacement.h"
#include "support/scans/LabelPlacementScan.h"

using Velm::MapView::ClusteringLayer;
using Velm::MapView::LabelPlacement;
using Velm::Platform::Rect;
using Velm::Platform::Size;
using Velm::Platform::Vec2;

namespace {

// An icon of 20 x 20 at (100, 100) with a 40 x 10 label and a margin of 2:
// below (100, 83), right (132, 100), above (100, 117), left (68, 100).
const LabelPlacement::Item kItem{Vec2(100, 100), Size(20, 20), Size(40, 10)};
constexpr float kMargin = 2.0f;
const Rect kBelowBox(80, 78, 40, 10);
const Rect kRightBox(112, 95, 40, 10);
const Rect kAboveBox(80, 112, 40, 10);
const Rect kLeftBox(48, 95, 40, 10);

TEST(LabelPlacementTest, TakesTheFirstFreeSideInTheOrderBelowRightAboveLeft) {
    struct Case {
        const char* name;
        std::vector<Rect> obstacles;
        int placement;
        Vec2 centre;
    } cases[] = {
        {"free", {}, LabelPlacement::kBelow, Vec2(100, 83)},
        {"below taken", {kBelowBox}, LabelPlacement::kRight, Vec2(132, 100)},
        {"below and right taken", {kBelowBox, kRightBox}, LabelPlacement::kAbove, Vec2(100, 117)},
        {"only left free", {kBelowBox, kRightBox, kAboveBox}, LabelPlacement::kLeft, Vec2(68, 100)},
        {"all four taken", {kBelowBox, kRightBox, kAboveBox, kLeftBox}, LabelPlacement::kNever, Vec2()},
        // A rectangle that only touches the lower box's bottom edge still blocks it.
        {"edge contact blocks", {Rect(80, 70, 40, 8)}, LabelPlacement::kRight, Vec2(132, 100)},
        {"a gap does not", {Rect(80, 70, 40, 7.9f)}, LabelPlacement::kBelow, Vec2(100, 83)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto results = LabelPlacement::place(c.obstacles, {kItem}, kMargin);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].placement, c.placement);
        if (c.placement != LabelPlacement::kNever) {
            EXPECT_FLOAT_EQ(results[0].position.x, c.centre.x);
            EXPECT_FLOAT_EQ(results[0].position.y, c.centre.y);
        }
    }
}

TEST(LabelPlacementTest, AnEarlierLabelKeepsItsPlaceAndTheNextMovesOn) {
    // Two icons side by side: their lower labels would overlap.
    const LabelPlacement::Item first{Vec2(100, 100), Size(20, 20), Size(40, 10)};
    const LabelPlacement::Item second{Vec2(125, 100), Size(20, 20), Size(40, 10)};
    const std::vector<Rect> icons = {Rect(90, 90, 20, 20), Rect(115, 90, 20, 20)};
    const auto results = LabelPlacement::place(icons, {first, second}, kMargin);
    EXPECT_EQ(results[0].placement, LabelPlacement::kBelow);
    EXPECT_EQ(results[1].placement, LabelPlacement::kRight);

    // Crowded in on every side, the second one is hidden.
    std::vector<Rect> crowd = icons;
    // Right and above of the second are taken; its left is the first icon.
    for (const Rect& r : {Rect(140, 99, 1, 1), Rect(115, 112, 40, 1)}) crowd.push_back(r);
    const auto crowded = LabelPlacement::place(crowd, {first, second}, kMargin);
    EXPECT_EQ(crowded[0].placement, LabelPlacement::kBelow);
    EXPECT_EQ(crowded[1].placement, LabelPlacement::kNever);
}

// The grid is an index, not a different rule: a straightforward scan of every
// obstacle must place the same labels in the same places.
TEST(LabelPlacementTest, AgreesWithAFullScanOnCrowdedRandomScreens) {
    std::mt19937 random(20261224);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::uniform_real_distribution<float> x(-50, 450), y(-50, 850), w(10, 120), big(0, 1);
        std::vector<LabelPlacement::Item> items;
        std::vector<Rect> obstacles;
        for (int i = 0; i < 300; ++i) {
            const Vec2 at(x(random), y(random));
            items.push_back({at, Size(28, 28), Size(w(random), 14)});
            obstacles.push_back(Rect(at.x - 14, at.y - 14, 28, 28));
        }
        // A few obstacles far larger than a cell, and one with no area.
        obstacles.push_back(Rect(0, 300, 400 * big(random), 200));
        obstacles.push_back(Rect(200, 200, 0, 0));

        const auto fast = LabelPlacement::place(obstacles, items, kMargin);
        const auto scanned = Velm::Testing::placeLabelsByScan(obstacles, items, kMargin);
        for (std::size_t i = 0; i < items.size(); ++i) {
            ASSERT_EQ(fast[i].placement, scanned[i].placement) << "item " << i;
            ASSERT_EQ(fast[i].position, scanned[i].position) << "item " << i;
        }
    }
}

TEST(LabelPlacementTest, TruncatesWordByWordAndKeepsNamesWithoutSpaces) {
    struct Case {
        const char* text;
        int length;
        const char* expected;
    } cases[] = {
        {"Duty Free", 30, "Duty Free"},
        {"International Transfer Lounge and Business Centre", 30, "International Transfer Lounge..."},
        {"A very long shop name that keeps going on", 10, "A very..."},
        {"Supercalifragilisticexpialidociousemporium", 30, "Supercalifragilisticexpialidociousemporium"},
        {"Supercalifragilisticexpialidocious emporium", 30, "Supercalifragilisticexpialidocious..."},
        {"", 30, ""},
        // Characters, not bytes: 12 CJK characters fit in 30.
        {"國際轉機休息室 商務中心", 30, "國際轉機休息室 商務中心"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ClusteringLayer::truncateLabel(c.text, c.length), c.expected);
    }
}

} // namespace
