// Label placement against the number of items on screen (100, 1,000, 10,000).
//  - Placement/grid: the placement the marker layer uses (obstacles in a
//    uniform grid); Placement/scan: every candidate tested against every
//    obstacle, as a straightforward implementation would. Both get the same
//    inputs and allocate the same vectors; the fitted complexity is printed.
//  - Two screen shapes: "dense", all items on one phone screen (most labels
//    collide and hide), and "spread", a screen area growing with the item
//    count (constant density, most labels find a place).
//  - Layout: one whole per-frame layout of the marker layer (focus rules,
//    positions, placement, label fades) with n POIs of one floor on screen,
//    after their nodes exist.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "data/DataManager.h"
#include "mapview/labels/ClusteringLayer.h"
#include "mapview/labels/LabelPlacement.h"
#include "platform/FileUtils.h"
#include "platform/Scene.h"
#include "platform/Stage.h"
#include "support/scans/LabelPlacementScan.h"

using Velm::MapView::ClusteringLayer;
using Velm::MapView::LabelPlacement;
using Velm::Platform::Rect;
using Velm::Platform::Size;
using Velm::Platform::Vec2;

namespace {

struct Screen {
    std::vector<Rect> icons;
    std::vector<LabelPlacement::Item> items;
};

// n icons of 28 points with labels of 40-110 x 14 points; seeded.
Screen makeScreen(int n, bool spread, unsigned seed) {
    const float area = spread ? 540.0f * 960.0f * static_cast<float>(n) / 100.0f : 540.0f * 960.0f;
    const float w = std::sqrt(area * 540.0f / 960.0f), h = area / w;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> x(0, w), y(0, h), lw(40, 110);
    Screen s;
    for (int i = 0; i < n; ++i) {
        const Vec2 at(x(random), y(random));
        s.icons.push_back(Rect(at.x - 14, at.y - 14, 28, 28));
        s.items.push_back({at, Size(28, 28), Size(lw(random), 14)});
    }
    return s;
}

template <bool Grid, bool Spread>
void Placement(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // Several seeded screens, cycled, so one lucky layout does not decide.
    std::vector<Screen> screens;
    for (unsigned seed = 1; seed <= 4; ++seed) screens.push_back(makeScreen(n, Spread, seed));
    std::size_t k = 0, placed = 0, frames = 0;
    for (auto _ : state) {
        const Screen& s = screens[k++ % screens.size()];
        const auto r = Grid ? LabelPlacement::place(s.icons, s.items, 2.0f)
                            : Velm::Testing::placeLabelsByScan(s.icons, s.items, 2.0f);
        for (const auto& p : r) placed += p.placement != LabelPlacement::kNever;
        ++frames;
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["shown"] = static_cast<double>(placed) / static_cast<double>(frames) / n;
    state.SetComplexityN(n);
}

void Layout(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto& stage = Velm::Platform::Stage::getInstance();
    stage.end();
    stage.setWindowSize(Size(540, 960));
    stage.setContentScaleFactor(2.0f);
    stage.setManualClock(true);
    Velm::Platform::FileUtils::getInstance().addSearchPath(std::string(VELM_SOURCE_DIR) + "/assets");
    auto* store = Velm::DataManager::getInstance();
    store->maps = {Velm::Data::Map(1, "L1", 1080, 1920, 256, "#FFFFFF", 4.0, 0.25, false, true,
                                   {Velm::Data::MapImage(1, 1080, 1920, 0, 0.0f, "1", "1")}, 540.0, 960.0)};
    store->languages = {{"en", 1}};
    store->poiCategoryIndex.clear();
    store->poiCategoryIndex[1] =
        Velm::Data::PoiCategory(1, "", {}, "", "", true, false, false, false, false, false, nullptr);
    store->pois.clear();
    std::mt19937 random(5);
    std::uniform_real_distribution<float> x(0, 1080), y(0, 1920);
    for (int i = 0; i < n; ++i) {
        store->pois.emplace_back(i + 1, 1, Velm::Data::LocalizedText{{1, "Shop " + std::to_string(i + 1)}}, false,
                                 x(random), y(random), 0.0f, 0.0f, 0.0f, 0.25f, 4.0f, 0, "", "", "", "", "",
                                 Velm::Data::LocalizedText{}, std::vector<int>{}, std::vector<int>{1},
                                 std::vector<Velm::Data::Schedule>{}, 7);
    }
    auto scene = Velm::Platform::Scene::create();
    stage.runWithScene(scene);
    auto layer = ClusteringLayer::create();
    scene->addChild(layer);
    layer->setMapId(1, true);
    const Velm::Platform::Mat4 identity(1.0f);
    layer->updateMapScaleAndRotation(identity, 1.0f, 0.0f); // nodes made outside the timing
    for (auto _ : state) layer->updateMapScaleAndRotation(identity, 1.0f, 0.0f);
    state.SetComplexityN(n);
    layer->removeFromParent();
    stage.end();
}

} // namespace

BENCHMARK_TEMPLATE(Placement, true, false)
    ->Name("Placement/grid/dense")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Placement, false, false)
    ->Name("Placement/scan/dense")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Placement, true, true)
    ->Name("Placement/grid/spread")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Placement, false, true)
    ->Name("Placement/scan/spread")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(Layout)->Arg(100)->Arg(1000)->Arg(10000)->Complexity()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
