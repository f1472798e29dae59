// Route drawing for routes of 100 and 1,000 route nodes, on two shapes:
// "corridors" (long straight runs with right-angle turns, as in a terminal)
// and "winding" (a turn at every node, which simplification cannot thin out).
//  - Rebuild: what the route node does every frame without rendering:
//    pieces per floor, stretches per path type, simplification, arrows.
//  - Frame: the same plus rendering the 1080 x 1920 frame with the band and
//    arrows (no tiles), against Frame/empty, the same frame without a route.
// Seeded; several routes per size, cycled.
#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <random>
#include <vector>

#include "data/DataManager.h"
#include "engine/CoreEngine.h"
#include "mapview/route/ResultPathNode.h"
#include "platform/FileUtils.h"
#include "platform/Scene.h"
#include "platform/Stage.h"

using Velm::MapView::ResultPathNode;
using Velm::Platform::Size;
using Velm::Routing::PathNode;
using Velm::Routing::PathResult;
using Velm::Routing::Vertex;

namespace {

struct Routes {
    std::deque<Vertex> vertices;
    std::vector<PathResult> routes;
};

// A route of n nodes inside a 1080 x 1920 pixel floor; every 40th leg is an escalator.
PathResult makeRoute(Routes& store, int n, bool winding, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> step(winding ? 4.0f : 20.0f, winding ? 12.0f : 60.0f), turn(-1.2f, 1.2f);
    std::uniform_int_distribution<int> runLength(4, 12);
    std::vector<Vertex*> vs;
    float x = 540, y = 960, heading = 0;
    int run = runLength(random);
    for (int i = 0; i < n; ++i) {
        store.vertices.emplace_back(static_cast<int>(store.vertices.size()) + 1, x, y, 0.0f, 1);
        vs.push_back(&store.vertices.back());
        if (winding) {
            heading += turn(random);
        } else if (--run == 0) {
            heading += (random() % 2 ? 1.5707964f : -1.5707964f);
            run = runLength(random);
        }
        float nx = x + std::cos(heading) * step(random), ny = y + std::sin(heading) * step(random);
        // Turn back at the walls.
        if (nx < 20 || nx > 1060 || ny < 20 || ny > 1900) {
            heading += 3.1415927f;
            nx = x;
            ny = y;
        }
        x = nx;
        y = ny;
    }
    PathResult r;
    for (std::size_t i = 0; i < vs.size(); ++i) {
        PathNode node(i ? vs[i - 1] : nullptr, vs[i], i + 1 < vs.size() ? vs[i + 1] : nullptr);
        node.nextPathType = (i / 40) % 2 == 1 && i % 40 < 3 ? 2 : 1;
        r.nodes.push_back(node);
    }
    return r;
}

struct Setup {
    Velm::Engine::CoreEngine engine;
    std::shared_ptr<Velm::Platform::Scene> scene;
    std::shared_ptr<Velm::Platform::Node> floor;
    std::shared_ptr<ResultPathNode> node;
    Routes routes;

    Setup(int n, bool winding, bool withRoute) {
        auto& stage = Velm::Platform::Stage::getInstance();
        stage.end();
        stage.setWindowSize(Size(540, 960));
        stage.setContentScaleFactor(2.0f);
        stage.setManualClock(true);
        stage.setClearColor(Velm::Platform::Color4F(0.93f, 0.94f, 0.95f, 1.0f));
        Velm::Platform::FileUtils::getInstance().addSearchPath(std::string(VELM_SOURCE_DIR) + "/assets");
        auto* store = Velm::DataManager::getInstance();
        store->pathTypeIndex = {{1, Velm::Data::PathType(1, {}, "#4A90D9", false)},
                                {2, Velm::Data::PathType(2, {}, "#F5A623", true)}};
        scene = Velm::Platform::Scene::create();
        stage.runWithScene(scene);
        floor = Velm::Platform::Node::create();
        floor->setContentSize(Size(540, 960));
        scene->addChild(floor);
        node = ResultPathNode::create();
        node->setEngine(&engine);
        if (withRoute) floor->addChild(node);
        for (unsigned seed = 1; seed <= 4; ++seed) routes.routes.push_back(makeRoute(routes, n, winding, seed));
    }
    ~Setup() { Velm::Platform::Stage::getInstance().end(); }
};

template <bool Winding>
void Rebuild(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)), Winding, true);
    std::size_t k = 0, drawn = 0, arrows = 0, frames = 0;
    for (auto _ : state) {
        s.node->drawResultPath(s.routes.routes[k++ % s.routes.routes.size()], 1, 1.0f, 0.0f);
        s.node->update(1.0f / 60);
        for (int i = 0; i < s.node->getDrawer()->getNumberOfSubPath(); ++i)
            drawn += s.node->getDrawer()->getSubPathAtIndex(i)->simplifiedPoints.size();
        arrows += s.node->getArrowHolder()->getChildrenCount();
        ++frames;
    }
    state.counters["drawn points"] = static_cast<double>(drawn) / static_cast<double>(frames);
    state.counters["arrows"] = static_cast<double>(arrows) / static_cast<double>(frames);
}

template <bool Winding, bool WithRoute>
void Frame(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)), Winding, WithRoute);
    std::size_t k = 0;
    for (auto _ : state) {
        s.node->drawResultPath(s.routes.routes[k++ % s.routes.routes.size()], 1, 1.0f, 0.0f);
        s.node->update(1.0f / 60);
        auto image = Velm::Platform::Stage::getInstance().renderToImage();
        benchmark::DoNotOptimize(image.getWidth());
    }
}

} // namespace

BENCHMARK_TEMPLATE(Rebuild, false)->Name("Rebuild/corridors")->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Rebuild, true)->Name("Rebuild/winding")->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Frame, false, true)->Name("Frame/corridors")->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Frame, true, true)->Name("Frame/winding")->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Frame, false, false)->Name("Frame/empty")->Arg(100)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
