// The desktop window under a private X server: mouse input pushed through
// SDL's event queue must move the map exactly as the same touches do when
// injected into the library directly, and the window must show the frame the
// renderer drew, pixel for pixel.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "TouchMapper.h"
#include "ViewerWindow.h"
#include "XvfbDisplay.h"
#include "mapview/GestureNode.h"
#include "mapview/MapController.h"
#include "platform/Image.h"
#include "platform/Scene.h"
#include "platform/Sprite.h"
#include "platform/Stage.h"
#include "platform/TaskQueue.h"
#include "platform/Texture.h"

namespace Velm::Viewer {
namespace {

using MapView::GestureNode;
using Platform::Size;
using Platform::Stage;
using Platform::TouchPhase;
using Platform::TouchPoint;
using Platform::Vec2;

constexpr float kWinW = 320.0f;
constexpr float kWinH = 240.0f;
constexpr float kFrame = 1.0f / 60.0f;

// A floor whose every spot looks different: colour ramps across and up, and a checker.
Platform::Image patternedFloor(int w, int h) {
    Platform::Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y,
                           {static_cast<std::uint8_t>(x * 255 / w), static_cast<std::uint8_t>(y * 255 / h),
                            static_cast<std::uint8_t>(((x / 40 + y / 40) % 2) ? 220 : 40), 255});
    return image;
}

class ViewerWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
#ifdef VELM_WINDOW_TESTS_SKIPPED
        return;
#endif
        if (Testing::XvfbDisplay::findProgram().empty()) return;
        xvfb = new Testing::XvfbDisplay(1024, 768);
        if (xvfb->ok()) {
            setenv("DISPLAY", xvfb->name().c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
        }
    }
    static void TearDownTestSuite() {
        delete xvfb;
        xvfb = nullptr;
    }

    void SetUp() override {
#ifdef VELM_WINDOW_TESTS_SKIPPED
        GTEST_SKIP() << "the sanitizer build leaves the window tests out: SDL's display libraries leak at exit";
#endif
        if (!xvfb) GTEST_SKIP() << "Xvfb is not installed (the Makefile's deps install it): no window test";
        ASSERT_TRUE(xvfb->ok()) << xvfb->error();
        MapView::MapController::getInstance()->reset();
    }
    void TearDown() override {
        Stage::getInstance().end();
        Stage::getInstance().getEventDispatcher().clearActiveTouches();
        MapView::MapController::getInstance()->reset();
    }

    // A fresh stage with the floor under the library's gesture node, its centre in the window's.
    std::shared_ptr<GestureNode> buildMap() {
        auto& stage = Stage::getInstance();
        stage.end();
        stage.getEventDispatcher().clearActiveTouches();
        stage.setWindowSize(Size(kWinW, kWinH));
        stage.setContentScaleFactor(1.0f);
        stage.setClearColor(Platform::Color4F(0.2f, 0.2f, 0.2f, 1.0f));
        stage.setManualClock(true);
        Platform::TaskQueue::engine().setEngineThread(std::this_thread::get_id());
        auto scene = Platform::Scene::create();
        stage.runWithScene(scene);
        const Size floor(640, 480);
        auto gesture = GestureNode::createWithContentSize(floor);
        auto picture =
            Platform::Sprite::createWithTexture(Platform::Texture::createWithImage(patternedFloor(640, 480)));
        picture->setAnchorPoint(Vec2(0.5f, 0.5f));
        gesture->getContainerNode()->addChild(picture);
        scene->addChild(gesture);
        GestureNode::Coord c = gesture->getCoord();
        c.setCoordToScreenPosition(Vec2(320, 240), Vec2(kWinW / 2, kWinH / 2), floor);
        gesture->setCoord(c, false, true);
        stage.step(kFrame);
        return gesture;
    }

    static inline Testing::XvfbDisplay* xvfb = nullptr;
};

SDL_Event mouseButton(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    return e;
}
SDL_Event mouseMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}
SDL_Event mouseWheel(float notches, int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = static_cast<Sint32>(notches);
    e.wheel.preciseY = notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    e.wheel.mouseX = x;
    e.wheel.mouseY = y;
    return e;
}

// One frame of the script: what the user does in it, as SDL events and as the
// touches a phone would send for them.
struct ScriptFrame {
    std::vector<SDL_Event> events;
    std::vector<std::pair<TouchPhase, std::vector<TouchPoint>>> touches;
};

std::vector<TouchPoint> mirrored(float x, float y) {
    return {{TouchMapper::kMirrorIds[0], x, y}, {TouchMapper::kMirrorIds[1], kWinW - x, kWinH - y}};
}

// A drag with the left button, a wheel notch at a point, and a right-drag that
// spreads and turns two fingers about the window's centre, with idle frames
// between them for the glide after each gesture.
std::vector<ScriptFrame> script() {
    std::vector<ScriptFrame> frames;
    auto idle = [&](int n) { frames.insert(frames.end(), n, ScriptFrame{}); };
    idle(1);
    frames.push_back({{mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 120)},
                      {{TouchPhase::Began, {{TouchMapper::kFingerId, 100, 120}}}}});
    for (int i = 1; i <= 6; ++i) {
        const int x = 100 + 10 * i, y = 120 + 5 * i;
        frames.push_back({{mouseMotion(x, y)}, {{TouchPhase::Moved, {{TouchMapper::kFingerId, float(x), float(y)}}}}});
    }
    frames.push_back({{mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 160, 150)},
                      {{TouchPhase::Ended, {{TouchMapper::kFingerId, 160, 150}}}}});
    idle(20);

    // One notch up at (200, 100): two fingers put down below the pointer, slid up to
    // it, spread by one step, held still and lifted.
    {
        const float half = TouchMapper::kWheelHalfSpan, spread = half * TouchMapper::kWheelStep;
        auto pair = [](float h, float y) {
            return std::vector<TouchPoint>{{TouchMapper::kWheelIds[0], 200 - h, y},
                                           {TouchMapper::kWheelIds[1], 200 + h, y}};
        };
        ScriptFrame wheel{{mouseWheel(1.0f, 200, 100)},
                          {{TouchPhase::Began, pair(half, 100 + TouchMapper::kWheelArmDistance)},
                           {TouchPhase::Moved, pair(half, 100)},
                           {TouchPhase::Moved, pair(spread, 100)}}};
        for (int i = 0; i < TouchMapper::kWheelHoldMoves; ++i)
            wheel.touches.push_back({TouchPhase::Moved, pair(spread, 100)});
        wheel.touches.push_back({TouchPhase::Ended, pair(spread, 100)});
        frames.push_back(wheel);
    }
    idle(20);

    frames.push_back(
        {{mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 240, 120)}, {{TouchPhase::Began, mirrored(240, 120)}}});
    for (int i = 1; i <= 5; ++i) {
        const int x = 240 + 6 * i, y = 120 - 12 * i;
        frames.push_back({{mouseMotion(x, y)}, {{TouchPhase::Moved, mirrored(float(x), float(y))}}});
    }
    frames.push_back(
        {{mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 270, 60)}, {{TouchPhase::Ended, mirrored(270, 60)}}});
    idle(20);
    return frames;
}

// A script played twice: through SDL's queue and the window onto the screen,
// and as the touches straight into the library.
struct BothWays {
    std::vector<GestureNode::Coord> viaWindow, direct;
    GestureNode::Coord start;
    Platform::Image shot, expected;
};

class ViewerWindowScriptTest : public ViewerWindowTest {
protected:
    BothWays play(const std::vector<ScriptFrame>& frames) {
        BothWays r;
        auto gesture = buildMap();
        r.start = gesture->getCoord();
        ViewerWindow window;
        ViewerWindow::Options options;
        options.mapSize = Size(kWinW, kWinH);
        std::string why;
        EXPECT_TRUE(window.open(options, why)) << why;
        if (!window.isOpen()) return r;
        EXPECT_EQ(window.getContentScale(), 1.0f);
        for (const ScriptFrame& f : frames) {
            for (SDL_Event e : f.events) EXPECT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
            EXPECT_TRUE(window.pumpEvents());
            Stage::getInstance().step(kFrame);
            window.present(Stage::getInstance().renderToImage(), Platform::Image());
            r.viaWindow.push_back(gesture->getCoord());
        }
        r.shot = window.screenshot();

        gesture = buildMap();
        for (const ScriptFrame& f : frames) {
            for (const auto& [phase, points] : f.touches)
                Stage::getInstance().getEventDispatcher().dispatchTouches(phase, points);
            Stage::getInstance().step(kFrame);
            r.direct.push_back(gesture->getCoord());
        }
        r.expected = Stage::getInstance().renderToImage();
        return r;
    }

    static void expectSameCamera(const BothWays& r) {
        ASSERT_EQ(r.viaWindow.size(), r.direct.size());
        for (std::size_t i = 0; i < r.direct.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            EXPECT_EQ(r.viaWindow[i].pivotScreen, r.direct[i].pivotScreen);
            EXPECT_EQ(r.viaWindow[i].pivotLocation, r.direct[i].pivotLocation);
            EXPECT_EQ(r.viaWindow[i].scale, r.direct[i].scale);
            EXPECT_EQ(r.viaWindow[i].rotation, r.direct[i].rotation);
        }
    }

    // The window shows the frame as rendered, pixel for pixel.
    static void expectScreenShowsFrame(const BothWays& r, const std::string& name) {
        ASSERT_EQ(r.shot.getWidth(), static_cast<int>(kWinW));
        ASSERT_EQ(r.shot.getHeight(), static_cast<int>(kWinH));
        ASSERT_EQ(r.expected.getWidth(), r.shot.getWidth());
        int different = 0;
        for (int y = 0; y < r.shot.getHeight(); ++y)
            for (int x = 0; x < r.shot.getWidth(); ++x) {
                const auto a = r.shot.getPixel(x, y), b = r.expected.getPixel(x, y);
                different += (std::abs(a.r - b.r) > 2 || std::abs(a.g - b.g) > 2 || std::abs(a.b - b.b) > 2) ? 1 : 0;
            }
        EXPECT_EQ(different, 0);
        if (different || std::getenv("VELM_KEEP_SHOTS")) {
            r.shot.saveToFile(std::string(VELM_BINARY_DIR) + "/" + name + "_shot.png");
            r.expected.saveToFile(std::string(VELM_BINARY_DIR) + "/" + name + "_expected.png");
        }
    }
};

TEST_F(ViewerWindowScriptTest, DragWheelAndRightDragMoveTheMapAsTheSameTouchesDo) {
    const BothWays r = play(script());
    expectSameCamera(r);
    ASSERT_FALSE(r.direct.empty());
    // The map really moved, zoomed and turned.
    EXPECT_NE(r.direct[30].pivotLocation, r.start.pivotLocation);
    EXPECT_GT(r.direct.back().scale, r.start.scale * 1.3f);
    EXPECT_NE(r.direct.back().rotation, r.start.rotation);
    expectScreenShowsFrame(r, "viewer_drag_wheel");
}

// Two clicks are two taps: the map's own double tap zooms in two times about the point.
TEST_F(ViewerWindowScriptTest, ADoubleClickIsTheMapsDoubleTap) {
    std::vector<ScriptFrame> frames(1);
    for (int click = 0; click < 2; ++click) {
        SDL_Event down = mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 120, 90);
        SDL_Event up = mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 120, 90);
        down.button.clicks = up.button.clicks = static_cast<Uint8>(click + 1);
        frames.push_back({{down}, {{TouchPhase::Began, {{TouchMapper::kFingerId, 120, 90}}}}});
        frames.push_back({{up}, {{TouchPhase::Ended, {{TouchMapper::kFingerId, 120, 90}}}}});
        frames.insert(frames.end(), 3, ScriptFrame{});
    }
    frames.insert(frames.end(), 30, ScriptFrame{}); // the zoom animation runs out
    const BothWays r = play(frames);
    expectSameCamera(r);
    ASSERT_FALSE(r.direct.empty());
    EXPECT_FLOAT_EQ(r.direct.back().scale, r.start.scale * 2.0f);
    expectScreenShowsFrame(r, "viewer_double_click");
}

} // namespace
} // namespace Velm::Viewer
