// Exports of com.quillory.kestramap.view.VelmViewDriver: the start-up and frame
// loop our own engine needs from its host, in place of a game engine's Android
// activity. The thread that starts the view is the engine thread from then on:
// it steps frames, and scene exports called on it run at once.
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/AppShell.h"
#include "app/LoadingScene.h"
#include "ar/AugmentedRealitySceneV2.h"
#include "jni/EngineThread.h"
#include "jni/ExportSupport.h"
#include "mapview/MapScene.h"
#include "platform/EventDispatcher.h"
#include "platform/FileUtils.h"
#include "platform/Log.h"
#include "platform/Stage.h"
#include "platform/TaskQueue.h"

#define VELM_VIEW_EXPORT(returnType, method) \
    VELM_JNI_EXPORT(returnType, Java_com_quillory_kestramap_view_VelmViewDriver_##method)

using namespace Velm;
using namespace Velm::Jni;
using Platform::Stage;

namespace {

constexpr const char* kTag = "VelmViewDriver";

// The application is made once per process and lives to its end, as the
// engine's hooks may still reach it while the VM shuts down.
std::mutex gAppMutex;
App::AppShell* gApp = nullptr;
// Set by nativeStart and never cleared, so the view can start only once per process. Like gApp, it
// is read and written under gAppMutex.
bool gStarted = false;

// The lock covers only the reading of the pointer. Using it afterwards is fine because gApp, once
// set, is neither replaced nor deleted.
App::AppShell* application() {
    std::lock_guard<std::mutex> lock(gAppMutex);
    return gApp;
}

bool started() {
    std::lock_guard<std::mutex> lock(gAppMutex);
    return gStarted;
}

// Frames and touches belong to the thread that started the view.
bool onEngineThread(const char* where) {
    // Asked first because the engine thread is only named in nativeStart; before that, the thread
    // test below would have nothing to compare with.
    if (!started()) {
        Platform::Log::write(Platform::LogPriority::Warn, kTag, "%s: the view has not started", where);
        return false;
    }
    if (!Platform::TaskQueue::engine().isEngineThread()) {
        Platform::Log::write(Platform::LogPriority::Warn, kTag, "%s: called off the thread that started the view",
                             where);
        return false;
    }
    return true;
}

} // namespace

VELM_VIEW_EXPORT(void, nativeAppEntry)(JNIEnv* env, jclass) {
    guardedVoid(env, "nativeAppEntry", [&] {
        Platform::Log::debug("main", "Java_com_quillory_kestramap_view_VelmViewDriver_nativeAppEntry");
        // Held over both the test and the creation, so two calls at once make one application. The
        // mutex is not recursive, so the AppShell constructor must not call back into
        // application() or started().
        std::lock_guard<std::mutex> lock(gAppMutex);
        if (gApp) {
            Platform::Log::debug(kTag, "nativeAppEntry: the application exists already");
            return;
        }
        // If memory runs out, gApp stays null instead of an exception being thrown. nativeStart
        // then reports that there is no application, and nativeAppEntry can be called again.
        gApp = new (std::nothrow) App::AppShell();
    });
}

VELM_VIEW_EXPORT(jboolean, nativeStart)
(JNIEnv* env, jclass, jint widthPixels, jint heightPixels, jfloat density, jstring assetsDir) {
    return guarded<jboolean>(env, "nativeStart", JNI_FALSE, [&]() -> jboolean {
        // Written as !(density > 0) so that NaN is refused along with zero and negatives; isfinite
        // adds infinity. The density is a divisor further down.
        if (widthPixels <= 0 || heightPixels <= 0 || !(density > 0.0f) || !std::isfinite(density)) {
            Platform::Log::write(Platform::LogPriority::Warn, kTag, "nativeStart: view %dx%d at density %f refused",
                                 static_cast<int>(widthPixels), static_cast<int>(heightPixels),
                                 static_cast<double>(density));
            return JNI_FALSE;
        }
        App::AppShell* app = application();
        if (!app) {
            Platform::Log::write(Platform::LogPriority::Warn, kTag,
                                 "nativeStart: no application (call nativeAppEntry first)");
            return JNI_FALSE;
        }
        if (started()) {
            Platform::Log::write(Platform::LogPriority::Warn, kTag, "nativeStart: the view runs already");
            return JNI_FALSE;
        }
        const std::string assets = assetsDir ? jstring2string(env, assetsDir) : std::string();
        // Names the calling thread as the engine thread. This has to come before gStarted is set:
        // onEngineThread looks at that flag first and then trusts the thread recorded here.
        Platform::TaskQueue::engine().setEngineThread(std::this_thread::get_id());
        auto& stage = Stage::getInstance();
        const App::ContextAttributes attrs = app->initGLContextAttrs();
        Platform::Log::debug(kTag, "surface RGBA %d%d%d%d, depth %d, stencil %d", attrs.redBits, attrs.greenBits,
                             attrs.blueBits, attrs.alphaBits, attrs.depthBits, attrs.stencilBits);
        // Until the shell applies the host's design size the window is the surface in points.
        stage.setWindowSize(
            Platform::Size(static_cast<float>(widthPixels) / density, static_cast<float>(heightPixels) / density));
        // The window is measured in points and the view in pixels: 1080 x 1920 pixels at density 3
        // give a window of 360 x 640 points on a surface of 1080 x 1920.
        stage.createView("3d_map", Platform::Size(static_cast<float>(widthPixels), static_cast<float>(heightPixels)));
        if (!assets.empty()) Platform::FileUtils::getInstance().addSearchPath(assets);
        {
            // The flag goes up before the launch, so exports called while the application launches
            // find the view started. The lock is released again first, since those calls take it
            // themselves.
            std::lock_guard<std::mutex> lock(gAppMutex);
            gStarted = true;
        }
        return toJava(app->applicationDidFinishLaunching());
    });
}

VELM_VIEW_EXPORT(jboolean, nativeStepFrame)(JNIEnv* env, jclass, jfloat seconds) {
    return guarded<jboolean>(env, "nativeStepFrame", JNI_FALSE, [&]() -> jboolean {
        if (!onEngineThread("nativeStepFrame")) return JNI_FALSE;
        auto& stage = Stage::getInstance();
        // A view in the background draws nothing.
        if (!stage.isAnimating()) return JNI_FALSE;
        // Only a positive, finite time is passed on as the step. Zero, a negative number, NaN or
        // infinity selects stepFrame, which takes no time from the host.
        if (seconds > 0.0f && std::isfinite(seconds)) {
            stage.step(seconds);
        } else {
            stage.stepFrame();
        }
        return JNI_TRUE;
    });
}

VELM_VIEW_EXPORT(void, nativeTouches)(JNIEnv* env, jclass, jint phase, jintArray ids, jfloatArray xs, jfloatArray ys) {
    guardedVoid(env, "nativeTouches", [&] {
        if (!onEngineThread("nativeTouches")) return;
        // The number is cast straight to Platform::TouchPhase below, so the host's values 0 to 3
        // must follow the order of that enum.
        if (phase < 0 || phase > 3) {
            Platform::Log::write(Platform::LogPriority::Warn, kTag, "nativeTouches: unknown phase %d",
                                 static_cast<int>(phase));
            return;
        }
        if (!ids || !xs || !ys) {
            Platform::Log::debug(kTag, "nativeTouches: null array ignored");
            return;
        }
        const jsize n = env->GetArrayLength(ids);
        // One index reads all three arrays, and all are copied with the length of ids, so unequal
        // lengths reject the whole event.
        if (env->GetArrayLength(xs) != n || env->GetArrayLength(ys) != n) {
            Platform::Log::write(Platform::LogPriority::Warn, kTag, "nativeTouches: %d ids but %d x and %d y values",
                                 static_cast<int>(n), static_cast<int>(env->GetArrayLength(xs)),
                                 static_cast<int>(env->GetArrayLength(ys)));
            return;
        }
        std::vector<jint> idValues(static_cast<std::size_t>(n));
        std::vector<jfloat> xValues(static_cast<std::size_t>(n));
        std::vector<jfloat> yValues(static_cast<std::size_t>(n));
        env->GetIntArrayRegion(ids, 0, n, idValues.data());
        env->GetFloatArrayRegion(xs, 0, n, xValues.data());
        env->GetFloatArrayRegion(ys, 0, n, yValues.data());
        // One check covers the three copies above; if any of them failed, the vectors can't be
        // relied on and no touch is sent.
        if (clearPendingException(env, "nativeTouches")) return;
        std::vector<Platform::TouchPoint> points;
        for (jsize i = 0; i < n; ++i) {
            // A bad position drops only that finger. With three touches and a NaN y in the second,
            // the first and third are still sent, each with its own id.
            if (!std::isfinite(xValues[i]) || !std::isfinite(yValues[i])) continue;
            points.push_back({idValues[i], xValues[i], yValues[i]});
        }
        if (points.empty()) return;
        Stage::getInstance().getEventDispatcher().dispatchTouches(static_cast<Platform::TouchPhase>(phase), points);
    });
}

VELM_VIEW_EXPORT(jboolean, nativeRenderToPNG)(JNIEnv* env, jclass, jstring path) {
    return guarded<jboolean>(env, "nativeRenderToPNG", JNI_FALSE, [&]() -> jboolean {
        if (!path) {
            Platform::Log::debug(kTag, "nativeRenderToPNG: null path ignored");
            return JNI_FALSE;
        }
        const std::string file = jstring2string(env, path);
        if (!onEngineThread("nativeRenderToPNG")) return JNI_FALSE;
        return toJava(Stage::getInstance().renderToPNG(file));
    });
}

VELM_VIEW_EXPORT(jstring, nativeGetRunningSceneName)(JNIEnv* env, jclass) {
    return guarded<jstring>(env, "nativeGetRunningSceneName", nullptr, [&]() -> jstring {
        // Before the start no frame would answer the question.
        if (!started()) return newJavaString(env, std::string());
        // The scene is examined inside the task and only a string comes back, so no scene pointer
        // leaves the engine thread. No running scene gives an empty name, an unknown kind gives
        // "other".
        const std::string name = askEngineThread<std::string>("nativeGetRunningSceneName", std::string(), [] {
            Platform::Scene* scene = Stage::getInstance().getRunningScene().get();
            if (!scene) return std::string();
            if (dynamic_cast<App::LoadingScene*>(scene)) return std::string("loading");
            if (dynamic_cast<MapView::MapScene*>(scene)) return std::string("map");
            if (dynamic_cast<AR::AugmentedRealitySceneV2*>(scene)) return std::string("ar");
            return std::string("other");
        });
        return newJavaString(env, name);
    });
}

// On the engine thread, like the frames: a stopped view runs no posted task,
// so a resume posted from elsewhere would never arrive.
VELM_VIEW_EXPORT(void, nativeOnPause)(JNIEnv* env, jclass) {
    guardedVoid(env, "nativeOnPause", [&] {
        // A call from another thread is dropped with a warning and not queued, so the host has to
        // make it on the thread that started the view.
        if (!onEngineThread("nativeOnPause")) return;
        if (App::AppShell* app = application()) app->applicationDidEnterBackground();
    });
}

VELM_VIEW_EXPORT(void, nativeOnResume)(JNIEnv* env, jclass) {
    guardedVoid(env, "nativeOnResume", [&] {
        if (!onEngineThread("nativeOnResume")) return;
        if (App::AppShell* app = application()) app->applicationWillEnterForeground();
    });
}
