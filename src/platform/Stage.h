#pragma once
// The engine's one stage: window, running scene, frame loop and services.
// Everything here runs on the engine thread (whoever calls step()).
#include <memory>
#include <string>

#include "platform/ActionManager.h"
#include "platform/EventDispatcher.h"
#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/Scheduler.h"

namespace Velm::Platform {

class Scene;
class TaskQueue;
class TextureCache;
class Renderer;

// How a design resolution maps onto the view's frame.
enum class ResolutionPolicy {
    EXACT_FIT, // stretch each axis to fill the frame
    NO_BORDER, // scale uniformly to cover the frame, cropping what overflows
    SHOW_ALL, // scale uniformly to fit inside the frame, leaving borders
};

class Stage {
public:
    // Lives until the process ends.
    static Stage& getInstance();

    // The host's view: a name and its frame in pixels. Without one the frame is
    // the window size times the content scale factor.
    void createView(const std::string& name, const Size& frameInPixels);
    bool hasView() const { return !viewName_.empty(); }
    const std::string& getViewName() const { return viewName_; }
    Size getFrameSize() const;
    // Sets the window size to the design size; the visible part of it follows the policy.
    // A size that is not positive is refused with a log line (the window keeps its size).
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    void setDisplayStats(bool on) { displayStats_ = on; }
    bool isDisplayStats() const { return displayStats_; }
    // A stopped stage ignores stepFrame() (a host in the background); step() still runs.
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }

    // Window size in points; pixels = points x content scale factor.
    void setWindowSize(const Size& points);
    const Size& getWinSize() const { return winSize_; }
    // The part of the window the frame shows (all of it unless cropped by NO_BORDER).
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    Size getWinSizeInPixels() const { return winSize_ * contentScale_; }
    void setContentScaleFactor(float pixelsPerPoint);
    float getContentScaleFactor() const { return contentScale_; }
    // Seconds per frame (1/60 by default).
    void setFrameInterval(float seconds);
    float getFrameInterval() const { return frameInterval_; }
    void setClearColor(const Color4F& color) { clearColor_ = color; }
    const Color4F& getClearColor() const { return clearColor_; }
    void setAccelerometerEnabled(bool on) { accelerometer_ = on; }
    bool isAccelerometerEnabled() const { return accelerometer_; }

    // The first scene starts at once; a replacement takes over at the start of the next frame.
    void runWithScene(std::shared_ptr<Scene> scene);
    void replaceScene(std::shared_ptr<Scene> scene);
    std::shared_ptr<Scene> getRunningScene() const { return running_; }
    // Ends the running scene and drops every action, timer, listener and pending task.
    void end();

    Scheduler& getScheduler() { return scheduler_; }
    ActionManager& getActionManager() { return actions_; }
    EventDispatcher& getEventDispatcher() { return events_; }
    TextureCache& getTextureCache();
    TaskQueue& getTaskQueue();

    // The clock: by hand (tests: it moves only by step) or real time (hosts).
    void setManualClock(bool manual);
    bool isManualClock() const { return manualClock_; }
    // Seconds since the stage was made.
    double getTime() const;
    // Sets the hand clock (ignored under real time).
    void setManualTime(double seconds) {
        if (manualClock_) manualTime_ = seconds;
    }
    std::uint64_t getTotalFrames() const { return frames_; }

    // One frame: scene swap, engine-thread tasks, actions, updates and timers,
    // then the visibility pass that tells nodes whether they are on screen.
    void step(float dt);
    // One frame with dt from the clock (the frame interval under a manual clock).
    void stepFrame();

    // Draws the running scene (transparent clear colour gives a transparent image).
    Image renderToImage();
    bool renderToPNG(const std::string& path);
    Renderer& getRenderer();

    // View (origin top-left, y down) to world (origin bottom-left, y up), in points.
    Vec2 convertViewToWorld(const Vec2& viewPoint) const { return Vec2(viewPoint.x, winSize_.height - viewPoint.y); }
    Vec2 convertWorldToView(const Vec2& worldPoint) const { return Vec2(worldPoint.x, winSize_.height - worldPoint.y); }

private:
    Stage();
    ~Stage() = delete;
    void swapScene();

    Size winSize_{960.0f, 640.0f};
    std::string viewName_;
    Size frameSize_;
    ResolutionPolicy policy_ = ResolutionPolicy::EXACT_FIT;
    bool displayStats_ = false;
    bool animating_ = true;
    float contentScale_ = 1.0f;
    float frameInterval_ = 1.0f / 60.0f;
    Color4F clearColor_{0.0f, 0.0f, 0.0f, 1.0f};
    bool accelerometer_ = false;
    std::shared_ptr<Scene> running_;
    std::shared_ptr<Scene> next_;
    Scheduler scheduler_;
    ActionManager actions_;
    EventDispatcher events_;
    std::unique_ptr<TextureCache> textures_;
    std::unique_ptr<Renderer> renderer_;
    bool manualClock_ = false;
    double manualTime_ = 0.0;
    // Readings of the core's clock seam, in seconds.
    double epoch_ = 0.0;
    double lastFrame_ = 0.0;
    bool haveLastFrame_ = false;
    std::uint64_t frames_ = 0;
};

} // namespace Velm::Platform
