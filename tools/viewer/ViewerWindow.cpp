/*
 * Shows the viewer's two images side by side in an SDL window, map on the left and panel on the
 * right, and passes the user's input on. A successful open has to come first; after that the
 * caller's loop alternates pumpEvents and present. Mouse events over the map go to mapper_, which
 * turns them into touches, and keys go out through onKey. Input and layout are measured in window
 * points while drawing uses pixels, and contentScale_ converts between the two.
 */
#include "ViewerWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cmath>
#include <cstring>

#ifdef VELM_VIEWER_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

#include "platform/Log.h"

namespace Velm::Viewer {

namespace {
constexpr const char* kTag = "velm view";
} // namespace

ViewerWindow::ViewerWindow() = default;

// Released in reverse order of creation: textures belong to the renderer, and the renderer draws
// into the window. Each handle is checked, so this also cleans up after an open that failed half
// way.
ViewerWindow::~ViewerWindow() {
    if (mapTexture_) SDL_DestroyTexture(mapTexture_);
    if (panelTexture_) SDL_DestroyTexture(panelTexture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// On failure error says why, and whatever was already created stays in the members for the
// destructor to release.
bool ViewerWindow::open(const Options& options, std::string& error) {
    options_ = options;
    // Written as a negated condition so that NaN sizes are refused too. A panel width of 0 is
    // allowed and means no panel.
    if (!(options.mapSize.width >= 1.0f && options.mapSize.height >= 1.0f && options.panelWidth >= 0.0f)) {
        error = "the window needs a map area of at least 1x1 points";
        return false;
    }
    // Software rendering: the pixels on screen are exactly the frame's, on any display.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    // Must be set before the textures are created, since SDL fixes a texture's scaling filter at
    // creation. It matters when a frame and its destination differ in size.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // The viewer's process is a command-line tool: Ctrl+C ends it as usual.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display for the window: ") + SDL_GetError();
        return false;
    }
    // Set at once, so that the destructor balances the init even if the window or the renderer
    // can't be made.
    videoStarted_ = true;
    const int w = static_cast<int>(std::lround(options.mapSize.width + options.panelWidth));
    const int h = static_cast<int>(std::lround(options.mapSize.height));
    // With high DPI allowed, the drawable may have more pixels than the window has points, which
    // is why the scale is measured below.
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | (options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h, flags);
    if (!window_) {
        error = std::string("cannot open the window: ") + SDL_GetError();
        return false;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        error = std::string("cannot draw into the window: ") + SDL_GetError();
        return false;
    }
    // Starting from the window's own size means a failed query leaves a scale of 1. A window 1000
    // points wide with a 2000 pixel output gives 2.
    int pw = w, ph = h;
    SDL_GetRendererOutputSize(renderer_, &pw, &ph);
    contentScale_ = w > 0 && pw > 0 ? static_cast<float>(pw) / static_cast<float>(w) : 1.0f;
    // The mapper gets the map area only, without the panel.
    mapper_.setViewSize(options.mapSize);
    return true;
}

Platform::Vec2 ViewerWindow::toView(int x, int y) const {
    // SDL's mouse coordinates are window points, the same unit as the stage's view.
    return Platform::Vec2(static_cast<float>(x), static_cast<float>(y));
}

// Empties SDL's queue before returning. Once quit_ is set it stays set, so every later call
// returns false as well.
bool ViewerWindow::pumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
    return !quit_;
}

void ViewerWindow::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        quit_ = true;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST || event.window.event == SDL_WINDOWEVENT_LEAVE) {
            // The button's release may go to another window, so touches in progress are cancelled
            // here and can't stay stuck down.
            mapper_.cancel();
        } else if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            // SDL sends its general quit event only when the last window closes, so closing this
            // one is handled by itself.
            quit_ = true;
        }
        break;
    case SDL_MOUSEBUTTONDOWN: {
        const Platform::Vec2 at = toView(event.button.x, event.button.y);
        // The panel is not the map: presses there touch nothing.
        if (at.x >= options_.mapSize.width) break;
        // Anything that is neither left nor right, such as a side button, counts as the middle
        // button; the release below uses the same mapping so that the two match.
        TouchMapper::Button button = event.button.button == SDL_BUTTON_LEFT    ? TouchMapper::Button::Left
                                     : event.button.button == SDL_BUTTON_RIGHT ? TouchMapper::Button::Right
                                                                               : TouchMapper::Button::Middle;
        const bool modifier = (SDL_GetModState() & (KMOD_CTRL | KMOD_ALT)) != 0;
        mapper_.pointerDown(button, at, modifier);
        break;
    }
    // Moves and releases are passed on even over the panel, unlike presses, so a drag that began
    // on the map can cross the edge and still end properly.
    case SDL_MOUSEMOTION: {
        const Platform::Vec2 at = toView(event.motion.x, event.motion.y);
        mapper_.pointerMove(at);
        break;
    }
    case SDL_MOUSEBUTTONUP: {
        const Platform::Vec2 at = toView(event.button.x, event.button.y);
        TouchMapper::Button button = event.button.button == SDL_BUTTON_LEFT    ? TouchMapper::Button::Left
                                     : event.button.button == SDL_BUTTON_RIGHT ? TouchMapper::Button::Right
                                                                               : TouchMapper::Button::Middle;
        mapper_.pointerUp(button, at);
        break;
    }
    case SDL_MOUSEWHEEL: {
        const Platform::Vec2 at = toView(event.wheel.mouseX, event.wheel.mouseY);
        if (at.x >= options_.mapSize.width) break;
        // The precise value keeps the fractions of a notch that touchpads and fine wheels report.
        float notches = event.wheel.preciseY;
        // A flipped direction means the system has reversed the sign for natural scrolling; it is
        // turned back so that the mapper sees the wheel's own direction.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        mapper_.wheel(at, notches);
        break;
    }
    case SDL_KEYDOWN: {
        if (!onKey) break;
        // Compares key symbols, not positions, so the letters follow the user's keyboard layout.
        switch (event.key.keysym.sym) {
        case SDLK_PAGEUP:
        case SDLK_UP:
            onKey(ViewerKey::FloorUp);
            break;
        case SDLK_PAGEDOWN:
        case SDLK_DOWN:
            onKey(ViewerKey::FloorDown);
            break;
        case SDLK_m:
            onKey(ViewerKey::MapMode);
            break;
        case SDLK_l:
            onKey(ViewerKey::Language);
            break;
        case SDLK_a:
            onKey(ViewerKey::AugmentedReality);
            break;
        case SDLK_SPACE:
        case SDLK_w:
            onKey(ViewerKey::Walk);
            break;
        case SDLK_f:
            onKey(ViewerKey::Speed);
            break;
        case SDLK_ESCAPE:
        case SDLK_q:
            // Escape and Q go to the callback and leave quit_ alone, so pumpEvents still returns
            // true; whoever set onKey must act on them.
            onKey(ViewerKey::Quit);
            break;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
}

// Copies a frame into its texture, which is kept between frames and remade only when the frame's
// size changes. False means there is nothing to draw. After a failed creation the texture is null,
// so the next call tries again.
bool ViewerWindow::upload(SDL_Texture*& texture, int& w, int& h, const Platform::Image& image) {
    if (!image.isValid()) return false;
    if (!texture || w != image.getWidth() || h != image.getHeight()) {
        if (texture) SDL_DestroyTexture(texture);
        texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, image.getWidth(),
                                    image.getHeight());
        if (!texture) {
            Platform::Log::debug(kTag, "cannot make a texture of %dx%d: %s", image.getWidth(), image.getHeight(),
                                 SDL_GetError());
            return false;
        }
        // The frame's pixels replace what is beneath them, whatever their alpha.
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        w = image.getWidth();
        h = image.getHeight();
    }
    // The pitch assumes rows of four-byte pixels with no padding.
    SDL_UpdateTexture(texture, nullptr, image.getData().data(), image.getWidth() * 4);
    return true;
}

// Draws the whole window afresh. An area whose image is invalid or can't be uploaded keeps the
// background colour.
void ViewerWindow::present(const Platform::Image& map, const Platform::Image& panel) {
    if (!renderer_) return;
    SDL_SetRenderDrawColor(renderer_, 0x20, 0x24, 0x2a, 0xff);
    SDL_RenderClear(renderer_);
    // Destinations in drawable pixels: the frames are rendered at the content scale already.
    const int mapPxW = static_cast<int>(std::lround(options_.mapSize.width * contentScale_));
    const int pxH = static_cast<int>(std::lround(options_.mapSize.height * contentScale_));
    if (upload(mapTexture_, mapW_, mapH_, map)) {
        SDL_Rect dst{0, 0, mapPxW, pxH};
        SDL_RenderCopy(renderer_, mapTexture_, nullptr, &dst);
    }
    if (options_.panelWidth > 0.0f && upload(panelTexture_, panelW_, panelH_, panel)) {
        SDL_Rect dst{mapPxW, 0, static_cast<int>(std::lround(options_.panelWidth * contentScale_)), pxH};
        SDL_RenderCopy(renderer_, panelTexture_, nullptr, &dst);
    }
    SDL_RenderPresent(renderer_);
}

// On X11 the picture is read from the X server, so it shows what the window really holds. If that
// isn't possible, the renderer's own pixels are used; if they can't be read either, the image
// returned is empty.
Platform::Image ViewerWindow::screenshot() const {
    Platform::Image shot;
    if (!window_) return shot;
#ifdef VELM_VIEWER_X11
    SDL_SysWMinfo info;
    // SDL requires the version to be filled in before the query and fails without it.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
        Display* display = info.info.x11.display;
        const Window xwindow = info.info.x11.window;
        // Waits until the server has carried out the drawing requests sent so far, so the picture
        // includes them.
        XSync(display, False);
        XWindowAttributes attributes;
        // Reading an unmapped window is an X error, so a hidden window takes the renderer's path
        // below.
        if (XGetWindowAttributes(display, xwindow, &attributes) && attributes.map_state == IsViewable) {
            XImage* image = XGetImage(display, xwindow, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
            if (image) {
                Platform::Image out(attributes.width, attributes.height);
                for (int y = 0; y < attributes.height; ++y) {
                    for (int x = 0; x < attributes.width; ++x) {
                        const unsigned long p = XGetPixel(image, x, y);
                        // Scales one colour channel of any width to 0..255. For the mask 0xF800
                        // the shift is 11 and the maximum 31, so a raw 31 gives 255 and 16 gives
                        // 131. An empty mask returns early because the search for its lowest bit
                        // would never end.
                        auto channel = [p](unsigned long mask) {
                            if (!mask) return std::uint8_t{0};
                            int shift = 0;
                            while (!((mask >> shift) & 1UL)) ++shift;
                            const unsigned long max = mask >> shift;
                            return static_cast<std::uint8_t>(((p & mask) >> shift) * 255UL / max);
                        };
                        out.setPixel(
                            x, y,
                            {channel(image->red_mask), channel(image->green_mask), channel(image->blue_mask), 255});
                    }
                }
                // The pixels have been copied to out, so the X image is freed before returning.
                XDestroyImage(image);
                return out;
            }
        }
    }
#endif
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
    if (w > 0 && h > 0 && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), w * 4) == 0) {
        shot.initWithRawData(pixels.data(), w, h);
        // Makes the picture opaque by setting the alpha bytes at offsets 3, 7, 11 and so on, to
        // match the X11 path.
        for (std::size_t i = 3; i < pixels.size(); i += 4) shot.getData()[i] = 255;
    }
    return shot;
}

} // namespace Velm::Viewer
