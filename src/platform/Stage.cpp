/*
 * Drives the engine frame by frame and owns the services a frame uses. A host calls stepFrame(),
 * which picks a dt and hands it to step(); that swaps in a waiting scene, drains the task queue,
 * advances actions and timers, then lets the renderer visit the running scene. Scene changes pass
 * through running_ and next_, so a replacement asked for in mid-frame waits for the next step().
 * The size setters for the window refuse values that are not positive, which keeps the divisions
 * by the window size valid.
 */
#include "platform/Stage.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Renderer.h"
#include "platform/Scene.h"
#include "platform/TaskQueue.h"
#include "platform/TextureCache.h"

namespace Velm::Platform {

Stage& Stage::getInstance() {
    // Never destroyed: nodes released during static destruction still reach it.
    static Stage* stage = new Stage();
    return *stage;
}

Stage::Stage() : epoch_(Clock::monotonicSeconds()) {}

void Stage::setWindowSize(const Size& points) {
    // Written as !(x > 0) rather than x <= 0 so that NaN is refused too.
    if (!(points.width > 0.0f) || !(points.height > 0.0f)) {
        Log::write(LogPriority::Warn, "Stage", "window size %.1f x %.1f refused", points.width, points.height);
        return;
    }
    winSize_ = points;
}

void Stage::createView(const std::string& name, const Size& frameInPixels) {
    // hasView() tests the name for emptiness, so an unnamed view must still be given one.
    viewName_ = name.empty() ? "view" : name;
    frameSize_ = frameInPixels;
}

Size Stage::getFrameSize() const {
    if (frameSize_.width > 0.0f && frameSize_.height > 0.0f) {
        return frameSize_;
    }
    return getWinSizeInPixels();
}

void Stage::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    if (!(width > 0.0f) || !(height > 0.0f)) {
        Log::write(LogPriority::Warn, "Stage", "design resolution %.1f x %.1f refused; window stays %.1f x %.1f", width,
                   height, winSize_.width, winSize_.height);
        return;
    }
    winSize_ = Size(width, height);
    policy_ = policy;
}

Size Stage::getVisibleSize() const {
    const Size frame = getFrameSize();
    if (policy_ != ResolutionPolicy::NO_BORDER || frame.width <= 0.0f || frame.height <= 0.0f) {
        return winSize_;
    }
    // The larger ratio makes the window cover the frame on both axes. A 1920 x 1080 frame with a
    // 960 x 640 design gives max(2, 1.6875) = 2, so 960 x 540 points are visible and
    // getVisibleOrigin() returns (0, 50).
    const float scale = std::max(frame.width / winSize_.width, frame.height / winSize_.height);
    return Size(frame.width / scale, frame.height / scale);
}

Vec2 Stage::getVisibleOrigin() const {
    const Size visible = getVisibleSize();
    return Vec2((winSize_.width - visible.width) / 2.0f, (winSize_.height - visible.height) / 2.0f);
}

void Stage::setContentScaleFactor(float pixelsPerPoint) {
    if (!(pixelsPerPoint > 0.0f)) {
        Log::write(LogPriority::Warn, "Stage", "content scale factor %f refused", pixelsPerPoint);
        return;
    }
    contentScale_ = pixelsPerPoint;
}

void Stage::setFrameInterval(float seconds) {
    if (!(seconds > 0.0f)) {
        Log::write(LogPriority::Warn, "Stage", "frame interval %f refused", seconds);
        return;
    }
    frameInterval_ = seconds;
}

TextureCache& Stage::getTextureCache() {
    if (!textures_) {
        textures_ = std::make_unique<TextureCache>(TaskQueue::engine());
    }
    return *textures_;
}

TaskQueue& Stage::getTaskQueue() { return TaskQueue::engine(); }

Renderer& Stage::getRenderer() {
    if (!renderer_) {
        renderer_ = std::make_unique<Renderer>();
    }
    return *renderer_;
}

void Stage::runWithScene(std::shared_ptr<Scene> scene) {
    if (!scene) {
        Log::write(LogPriority::Warn, "Stage", "runWithScene: no scene");
        return;
    }
    if (running_) {
        replaceScene(std::move(scene));
        return;
    }
    running_ = std::move(scene);
    running_->onEnter();
}

void Stage::replaceScene(std::shared_ptr<Scene> scene) {
    if (!scene) {
        Log::write(LogPriority::Warn, "Stage", "replaceScene: no scene");
        return;
    }
    if (!running_) {
        runWithScene(std::move(scene));
        return;
    }
    // A second call before the next step() overwrites the first, and the earlier scene is dropped
    // without being entered.
    next_ = std::move(scene);
}

void Stage::swapScene() {
    if (!next_) {
        return;
    }
    auto old = std::move(running_);
    // next_ is emptied before any scene callback runs, so a replaceScene() made from onExit() or
    // onEnter() is kept for the following frame.
    running_ = std::move(next_);
    if (old) {
        old->onExit();
        old->cleanup();
    }
    events_.clearActiveTouches();
    // Lets go of the old scene before the new one enters, so the two overlap no longer than needed
    // unless something else holds the old one.
    old.reset();
    running_->onEnter();
}

void Stage::end() {
    next_.reset();
    if (running_) {
        auto old = std::move(running_);
        old->onExit();
        old->cleanup();
    }
    events_.clearActiveTouches();
    events_.removeAllEventListeners();
    actions_.removeAllActions();
    scheduler_.unscheduleAll();
    // This also drops texture completions that were already posted. Their requests would stay
    // outstanding for good if unbindAllImageAsync() below did not clear them.
    TaskQueue::engine().clear();
    // Tests the pointer instead of calling getTextureCache(), which would start a cache and its
    // worker thread just to empty it.
    if (textures_) {
        textures_->unbindAllImageAsync();
    }
}

void Stage::setManualClock(bool manual) {
    if (manual && !manualClock_) {
        // Carries the hand clock on from the current time. It has to be read while manualClock_ is
        // still false, or getTime() would return the old manualTime_.
        manualTime_ = getTime();
    }
    manualClock_ = manual;
    // Forgets the last reading, so the first real-time frame after a switch uses the frame
    // interval and not the whole time since that reading.
    haveLastFrame_ = false;
}

double Stage::getTime() const {
    if (manualClock_) {
        return manualTime_;
    }
    return Clock::monotonicSeconds() - epoch_;
}

void Stage::step(float dt) {
    if (!(dt >= 0.0f)) {
        Log::write(LogPriority::Warn, "Stage", "step: dt %f treated as 0", dt);
        dt = 0.0f;
    }
    // Moved on before anything else runs, so tasks, actions and timers of this frame see the new
    // time in getTime().
    if (manualClock_) {
        manualTime_ += dt;
    }
    ++frames_;
    swapScene();
    TaskQueue::engine().drain();
    actions_.update(dt);
    scheduler_.update(dt);
    if (running_) {
        getRenderer().visit(*running_);
    }
}

void Stage::stepFrame() {
    if (!animating_) {
        return;
    }
    if (manualClock_) {
        step(frameInterval_);
        return;
    }
    const double now = Clock::monotonicSeconds();
    float dt = frameInterval_;
    if (haveLastFrame_) {
        dt = static_cast<float>(now - lastFrame_);
    }
    lastFrame_ = now;
    haveLastFrame_ = true;
    step(dt);
}

Image Stage::renderToImage() { return getRenderer().render(running_.get(), clearColor_); }

bool Stage::renderToPNG(const std::string& path) {
    const Image image = renderToImage();
    if (!image.saveToFile(path)) {
        Log::write(LogPriority::Warn, "Stage", "could not write %s", path.c_str());
        return false;
    }
    return true;
}

} // namespace Velm::Platform
