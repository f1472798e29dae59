#pragma once
// The desktop window: shows the frames the stage renders (and a side panel
// beside them) at the window's content scale, and turns the mouse, the wheel
// and the keyboard into the platform's touches and the viewer's key commands.
// It draws nothing of the map itself.
#include <functional>
#include <memory>
#include <string>

#include "TouchMapper.h"
#include "platform/Geometry.h"
#include "platform/Image.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace Velm::Viewer {

enum class ViewerKey {
    FloorUp,
    FloorDown,
    MapMode,
    Language,
    AugmentedReality,
    Walk,
    Speed,
    Quit,
};

class ViewerWindow {
public:
    struct Options {
        std::string title = "velm view";
        // The map's part of the window, in points (the stage's window size).
        Platform::Size mapSize{960.0f, 640.0f};
        // The side panel's width in points (0: none).
        float panelWidth = 0.0f;
        // A window that is never shown (tests that only need the event queue).
        bool hidden = false;
    };

    ViewerWindow();
    ~ViewerWindow();
    ViewerWindow(const ViewerWindow&) = delete;
    ViewerWindow& operator=(const ViewerWindow&) = delete;

    // Opens the window; false with the reason in `error` (no display, no SDL video).
    bool open(const Options& options, std::string& error);
    bool isOpen() const { return window_ != nullptr; }

    // Drawable pixels per window point (2 on a high-density screen, else 1).
    float getContentScale() const { return contentScale_; }
    const Options& getOptions() const { return options_; }

    // Handles every queued event: pointer input becomes touches through the
    // mapper, keys go to onKey. False once the window was asked to close.
    bool pumpEvents();
    std::function<void(ViewerKey)> onKey;

    // Shows one frame: the map image over the map area, the panel beside it.
    // Either may be empty (the area is then cleared).
    void present(const Platform::Image& map, const Platform::Image& panel);

    // What the display shows of the window now, read back from the X server
    // (falls back to the renderer's pixels on other video drivers).
    Platform::Image screenshot() const;

    TouchMapper& getTouchMapper() { return mapper_; }

private:
    void handle(const SDL_Event& event);
    bool upload(SDL_Texture*& texture, int& w, int& h, const Platform::Image& image);
    Platform::Vec2 toView(int x, int y) const;

    Options options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* mapTexture_ = nullptr;
    SDL_Texture* panelTexture_ = nullptr;
    int mapW_ = 0, mapH_ = 0, panelW_ = 0, panelH_ = 0;
    float contentScale_ = 1.0f;
    bool quit_ = false;
    bool videoStarted_ = false;
    TouchMapper mapper_;
};

} // namespace Velm::Viewer
