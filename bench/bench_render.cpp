// One full frame of a phone-sized scene (1080 x 1920 pixels) with many sprites
// and labels, rendered to an image. Reports frames per second; the sprite
// count varies to show how the cost scales. Labels keep their layout and
// raster between frames, which the "layouts/frame" counter shows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/ColorLayer.h"
#include "platform/Label.h"
#include "platform/Scene.h"
#include "platform/Sprite.h"
#include "platform/Stage.h"
#include "platform/Texture.h"

using namespace Velm::Platform;

namespace {

// Draws a 48 x 48 icon: an opaque disc centred on (24, 24) with transparent corners. Red is 40 *
// seed cast to a byte, so seeds 0 to 5 give 0 to 200, while seed 7 would wrap from 280 to 24.
std::shared_ptr<Texture> iconTexture(int seed) {
    Image image(48, 48);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            const int dx = x - 24, dy = y - 24;
            // Comparing squares avoids a root; the test is strict, so a pixel with dx = 22 and dy
            // = 0 (484 against 484) stays transparent.
            const bool inside = dx * dx + dy * dy < 22 * 22;
            image.setPixel(x, y,
                           inside
                               ? Image::Pixel{static_cast<std::uint8_t>(40 * seed), static_cast<std::uint8_t>(120 + x),
                                              static_cast<std::uint8_t>(200 - y), 255}
                               : Image::Pixel{0, 0, 0, 0});
        }
    }
    return Texture::createWithImage(image);
}

// The labels are also kept apart from the scene so that a benchmark can count their layouts or
// change their text without searching the children.
struct Frame {
    std::shared_ptr<Scene> scene;
    std::vector<std::shared_ptr<Label>> labels;
};

// Rebuilds the shared stage from scratch: 540 x 960 points at scale 2 give the 1080 x 1920 pixels.
Frame buildScene(int sprites, int labels) {
    Stage& stage = Stage::getInstance();
    stage.end();
    stage.setWindowSize(Size(540, 960));
    stage.setContentScaleFactor(2.0f);
    stage.setManualClock(true);
    Frame f;
    f.scene = Scene::create();
    stage.runWithScene(f.scene);
    f.scene->addChild(ColorLayer::create(Color4B(245, 245, 240, 255)), -1);
    std::vector<std::shared_ptr<Texture>> textures;
    for (int i = 0; i < 6; ++i) {
        textures.push_back(iconTexture(i));
    }
    // The fixed seed repeats the same scene in each run. Labels draw from this generator after the
    // sprites, so another sprite count also moves the labels.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(0, 540), y(0, 960), angle(0, 360);
    for (int i = 0; i < sprites; ++i) {
        auto s = Sprite::createWithTexture(textures[i % textures.size()]);
        s->setPosition(x(rng), y(rng));
        // In every 20 sprites, five are rotated and four translucent; the first of them is both.
        if (i % 4 == 0) {
            s->setRotation(angle(rng));
        }
        if (i % 5 == 0) {
            s->setOpacity(160);
        }
        f.scene->addChild(s);
    }
    // Font and size both follow i % 3, which gives three pairs, at 12, 14 and 16 points.
    const char* fonts[] = {"Arial", "HelveticaNeue-Bold", "HelveticaNeue-Medium"};
    for (int i = 0; i < labels; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "Gate %d · Shop %d", i, i * 7 % 311);
        auto l = Label::createWithSystemFont(text, fonts[i % 3], 12.0f + static_cast<float>(i % 3) * 2.0f);
        l->setTextColor(Color4B(40, 40, 40, 255));
        l->setPosition(x(rng), y(rng));
        f.scene->addChild(l);
        f.labels.push_back(l);
    }
    return f;
}

// Sums the labels' own counters, so a caller subtracts two readings to get the layouts in between.
std::uint64_t layouts(const Frame& f) {
    std::uint64_t n = 0;
    for (const auto& l : f.labels) {
        n += l->getLayoutCount();
    }
    return n;
}

void BM_RenderFrame(benchmark::State& state) {
    const int sprites = static_cast<int>(state.range(0));
    const int labelCount = static_cast<int>(state.range(1));
    Frame f = buildScene(sprites, labelCount);
    Stage& stage = Stage::getInstance();
    stage.step(0.0f);
    stage.renderToImage(); // first frame lays out and rasterises the labels
    // Read after the untimed frame, so its layouts stay out of the result.
    const std::uint64_t before = layouts(f);
    for (auto _ : state) {
        stage.step(1.0f / 30.0f);
        Image image = stage.renderToImage();
        benchmark::DoNotOptimize(image.getData().data());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // The floor of 1 avoids dividing by zero. If all 500 labels were laid out again each frame,
    // this would read 500.
    state.counters["layouts/frame"] =
        static_cast<double>(layouts(f) - before) / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
    state.counters["sprites"] = sprites;
    stage.end();
}
// Arguments are sprites, then labels. The last case, set against {2000, 500}, shows what the
// labels cost.
BENCHMARK(BM_RenderFrame)
    ->Args({0, 500})
    ->Args({500, 500})
    ->Args({1000, 500})
    ->Args({2000, 500})
    ->Args({4000, 500})
    ->Args({2000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Frame cost of changing every label's text each frame (the cache miss path).
void BM_RenderFrameLabelsChanging(benchmark::State& state) {
    // Same counts as the {2000, 500} case above, so the two can be compared.
    Frame f = buildScene(2000, 500);
    Stage& stage = Stage::getInstance();
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (std::size_t i = 0; i < f.labels.size(); ++i) {
            // Label indexes stay below 1000, so no text recurs between labels or frames: label 7
            // reads 1007 in frame 1 and 2007 in frame 2.
            f.labels[i]->setString("Gate " + std::to_string(frame * 1000 + static_cast<int>(i)));
        }
        stage.step(1.0f / 30.0f);
        Image image = stage.renderToImage();
        benchmark::DoNotOptimize(image.getData().data());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    stage.end();
}
BENCHMARK(BM_RenderFrameLabelsChanging)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
