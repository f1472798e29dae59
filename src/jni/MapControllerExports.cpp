// Exports of com.quillory.kestramap.KestraMapController and the fragment's AR
// query. Java values are read on the calling thread; whatever reaches the map
// scene runs on the engine thread (see EngineThread.h). The settings the map
// controller keeps under its own locks are read and written directly.
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "ar/AugmentedRealitySceneV2.h"
#include "jni/ARView.h"
#include "jni/AndroidMapControllerCallback.h"
#include "jni/EngineThread.h"
#include "jni/ExportSupport.h"
#include "jni/JavaObjects.h"
#include "mapview/MapController.h"
#include "platform/Stage.h"

// The method token is pasted onto the class's JNI prefix, so nativeInitial becomes
// Java_com_quillory_kestramap_KestraMapController_nativeInitial. The VM finds a native method by
// this name, so a spelling such as nativeSetCurrnetFloorById can only change together with the
// Java declaration.
#define VELM_MAP_EXPORT(returnType, method) \
    VELM_JNI_EXPORT(returnType, Java_com_quillory_kestramap_KestraMapController_##method)

using namespace Velm;
using namespace Velm::Jni;
using MapView::MapController;
using MapView::MapCoord;
using Platform::Vec2;

namespace {

constexpr const char* kTag = "KestraMapController";

// Engine tasks call this afresh when they run instead of capturing the pointer. Callers use the
// result without a null check, so getInstance has to return an object.
MapController* map() { return MapController::getInstance(); }

// Installed map callbacks stay alive for the process: the map may be calling one.
std::mutex gMapCallbackMutex;
// The vector is on the heap and held by reference, so no static destructor frees it at process
// exit. A plain global would destroy the callbacks then, while the engine thread might still be
// calling one.
auto& gMapCallbacks = *new std::vector<std::unique_ptr<AndroidMapControllerCallback>>();

// Serves two purposes: the edges of a bounds rectangle and the four insets of a padding. Only the
// function that converts it, boundsRect or padding, gives the numbers their meaning.
struct Box {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// The float fields left, top, right and bottom, looked up on the object's own class.
bool readBox(JNIEnv* env, jobject object, const char* what, Box* out) {
    if (!object) {
        Platform::Log::debug(kTag, "%s: null %s ignored", what, what);
        return false;
    }
    LocalRef<jclass> cls(env, env->GetObjectClass(object));
    jfieldID left = findField(env, cls.get(), "left", "F");
    jfieldID top = findField(env, cls.get(), "top", "F");
    jfieldID right = findField(env, cls.get(), "right", "F");
    jfieldID bottom = findField(env, cls.get(), "bottom", "F");
    // All four ids are checked before the first read, because GetFloatField must not be given a
    // null id. One absent field therefore rejects the whole object.
    if (!left || !top || !right || !bottom) {
        Platform::Log::debug(kTag, "%s: no float fields left, top, right, bottom", what);
        return false;
    }
    out->left = env->GetFloatField(object, left);
    out->top = env->GetFloatField(object, top);
    out->right = env->GetFloatField(object, right);
    out->bottom = env->GetFloatField(object, bottom);
    // The values are already in *out at this point, so a caller may use them only when the result
    // is true.
    return !clearPendingException(env, what);
}

// Venue-pixel bounds as a rectangle in the map's floor-node points.
Platform::Rect boundsRect(const Box& b) {
    // Takes the top left and bottom right corners through the map's conversion. The rectangle
    // starts at p1.x and p2.y because its y grows upwards: corners converted to (10, 80) and (50,
    // 20) give origin (10, 20), width 40 and height 60. It reads the map's present camera, so both
    // callers run it inside their engine task.
    const Vec2 p1 = map()->convertPointToMapCoordinate(Vec2(b.left, b.top));
    const Vec2 p2 = map()->convertPointToMapCoordinate(Vec2(b.right, b.bottom));
    return Platform::Rect(p1.x, p2.y, p2.x - p1.x, p1.y - p2.y);
}

// Filled by position, so this relies on MapView::Padding declaring its members in the order left,
// top, right, bottom. The numbers pass through unconverted, unlike those of boundsRect.
MapView::Padding padding(const Box& b) { return MapView::Padding{b.left, b.top, b.right, b.bottom}; }

bool arSceneIsRunning() {
    const auto ar = map()->getARScene();
    // The test for a held scene comes first: without it, no AR scene and no running scene would
    // compare as two equal nulls and count as running.
    return ar && ar == Platform::Stage::getInstance().getRunningScene();
}

// The AR scene when it is the running one, else null.
AR::AugmentedRealitySceneV2* runningARScene() {
    if (!arSceneIsRunning()) return nullptr;
    // A held scene of another class gives null here too. The raw pointer takes no share in the
    // scene, so use it only within the engine task that asked for it and don't keep it.
    return dynamic_cast<AR::AugmentedRealitySceneV2*>(map()->getARScene().get());
}

// Guards gARFactory between setARSceneFactory, on whatever thread that is called, and makeARScene,
// which runs in an engine task.
std::mutex gARFactoryMutex;
ARSceneFactory gARFactory;

std::shared_ptr<AR::AugmentedRealitySceneV2> makeARScene() {
    // The factory is copied under the lock and called after the lock is released. A slow factory
    // then doesn't hold up setARSceneFactory, and one that calls it doesn't deadlock on the mutex.
    ARSceneFactory factory;
    {
        std::lock_guard<std::mutex> lock(gARFactoryMutex);
        factory = gARFactory;
    }
    // An empty factory means the built-in scene. The result may be null, and nativeShowAR checks
    // for that.
    return factory ? factory() : AR::AugmentedRealitySceneV2::create();
}

// Holds C++ copies of the texts, because the jstring arguments are local references: they belong
// to the calling thread and end when the native call returns, which may be before the engine task
// runs.
struct FlightTexts {
    std::string userFlight, flightNumber, gate, time, status;
};

FlightTexts readFlightTexts(JNIEnv* env, jstring s1, jstring s2, jstring s3, jstring s4, jstring s5) {
    // The strings fill the struct by position: s1 is userFlight, s2 flightNumber, s3 gate, s4 time
    // and s5 status. Reordering the fields would mix up the texts without a compile error.
    return {jstring2string(env, s1), jstring2string(env, s2), jstring2string(env, s3), jstring2string(env, s4),
            jstring2string(env, s5)};
}

} // namespace

// The new factory counts from the next nativeShowAR on; a scene that exists already is left alone.
// Passing an empty factory brings back the built-in scene.
void Velm::Jni::setARSceneFactory(ARSceneFactory factory) {
    std::lock_guard<std::mutex> lock(gARFactoryMutex);
    gARFactory = std::move(factory);
}

VELM_MAP_EXPORT(void, nativeInitial)(JNIEnv* env, jobject thiz) {
    guardedVoid(env, "KestraMapController.nativeInitial", [&] {
        // Built on the calling thread, because env and thiz are valid only there and only during
        // this call.
        auto callback = std::make_unique<AndroidMapControllerCallback>(env, thiz);
        // A callback that could not bind is dropped here, before anything is changed, so one
        // installed earlier stays in use.
        if (!callback->isBound()) return;
        // The plain pointer has to be taken before the move below, which leaves callback null.
        AndroidMapControllerCallback* installed = callback.get();
        {
            std::lock_guard<std::mutex> lock(gMapCallbackMutex);
            // The owner is stored before the engine task is posted, so the pointer in that task
            // always has a living object behind it. Each successful call adds an entry and none is
            // removed.
            gMapCallbacks.push_back(std::move(callback));
        }
        // The map raises its events on the engine thread; the slot is changed there too.
        runOnEngineThread("KestraMapController.nativeInitial", [installed] { map()->setCallback(installed); });
    });
}

VELM_MAP_EXPORT(void, nativeSetCurrnetFloorById)(JNIEnv* env, jobject, jint mapId) {
    guardedVoid(env, "nativeSetCurrnetFloorById", [&] {
        // The inner lambda copies mapId because it may run after this function has returned. The
        // outer one is used during the call, so it can capture by reference. The other setters
        // here that go through the engine thread keep to the same split.
        runOnEngineThread("nativeSetCurrnetFloorById", [mapId] { map()->setCurrnetFloorById(mapId); });
    });
}

VELM_MAP_EXPORT(void, nativeSetSelectedPOIId)(JNIEnv* env, jobject, jint poiId) {
    guardedVoid(env, "nativeSetSelectedPOIId",
                [&] { runOnEngineThread("nativeSetSelectedPOIId", [poiId] { map()->setSelectedPOIId(poiId); }); });
}

VELM_MAP_EXPORT(jint, nativeGetCurrentFloorId)(JNIEnv* env, jobject) {
    return guarded<jint>(env, "nativeGetCurrentFloorId", 0, [&] {
        // Here the calling thread needs a reply, so the question goes through askEngineThread
        // instead of being posted and left. The 0 is given twice as the fallback, once to the
        // question and once to the guard around it.
        return askEngineThread<jint>("nativeGetCurrentFloorId", 0, [] { return map()->getCurrnetFloorId(); });
    });
}

VELM_MAP_EXPORT(void, nativeDeselectAllPOI)(JNIEnv* env, jobject) {
    guardedVoid(env, "nativeDeselectAllPOI",
                [&] { runOnEngineThread("nativeDeselectAllPOI", [] { map()->deselectAllPOI(); }); });
}

VELM_MAP_EXPORT(void, nativeJumpToPosition)(JNIEnv* env, jobject, jfloat x1, jfloat y1, jfloat x2, jfloat y2) {
    guardedVoid(env, "nativeJumpToPosition", [&] {
        runOnEngineThread("nativeJumpToPosition",
                          [=] { map()->jumpToPosition(Routing::Point(x1, y1, 0.0f), Routing::Point(x2, y2, 0.0f)); });
    });
}

VELM_MAP_EXPORT(void, nativeSetMapCoord)(JNIEnv* env, jobject, jobject coord) {
    guardedVoid(env, "nativeSetMapCoord", [&] {
        if (!coord) {
            Platform::Log::debug(kTag, "nativeSetMapCoord: null coordinate ignored");
            return;
        }
        LocalRef<jclass> cls(env, env->GetObjectClass(coord));
        // The getters are looked up on the object's own class, so whatever offers getRotation()
        // and getScale() returning float will do.
        jmethodID getRotation = findMethod(env, cls.get(), "getRotation", "()F");
        jmethodID getScale = findMethod(env, cls.get(), "getScale", "()F");
        if (!getRotation || !getScale) {
            Platform::Log::debug(kTag, "nativeSetMapCoord: no getRotation/getScale");
            return;
        }
        const jfloat rotation = env->CallFloatMethod(coord, getRotation);
        // Checked after each getter, since JNI forbids further calls of this kind while an
        // exception is pending. If either getter throws, neither value is applied.
        if (clearPendingException(env, "getRotation")) return;
        const jfloat scale = env->CallFloatMethod(coord, getScale);
        if (clearPendingException(env, "getScale")) return;
        // Reading, changing and writing back happen in one engine task, so no frame or gesture can
        // move the camera in between and have its change overwritten. The pivots keep the values
        // they have when the task runs.
        runOnEngineThread("nativeSetMapCoord", [rotation, scale] {
            MapCoord c = map()->getMapCoord();
            c.rotation = rotation;
            c.scale = scale;
            map()->setMapCoord(c);
        });
    });
}

VELM_MAP_EXPORT(jobject, nativeGetMapCoord)(JNIEnv* env, jobject) {
    return guarded<jobject>(env, "nativeGetMapCoord", nullptr, [&]() -> jobject {
        const MapCoord c = askEngineThread<MapCoord>("nativeGetMapCoord", MapCoord::defaultCoord(),
                                                     [] { return map()->getMapCoord(); });
        // The scale goes first and the rotation second; both are floats, so swapping them would
        // still compile. release() gives up the local reference so that it can be returned to Java
        // instead of being deleted on leaving the scope.
        return newCoord(env, c.scale, c.rotation).release();
    });
}

VELM_MAP_EXPORT(void, nativeSetZoomLevel)(JNIEnv* env, jobject, jfloat zoom) {
    guardedVoid(env, "nativeSetZoomLevel", [&] {
        // Works like nativeSetMapCoord, in one engine task, but the rotation also stays as the
        // task finds it.
        runOnEngineThread("nativeSetZoomLevel", [zoom] {
            MapCoord c = map()->getMapCoord();
            c.scale = zoom;
            map()->setMapCoord(c);
        });
    });
}

VELM_MAP_EXPORT(void, nativeFitBounds)
(JNIEnv* env, jobject, jobject bounds, jobject paddingObject, jboolean, jboolean animated) {
    guardedVoid(env, "nativeFitBounds", [&] {
        Box b, p;
        // Both objects are read before anything is posted, since their references are no use on
        // another thread. A null or unreadable padding cancels the call just as bad bounds do; it
        // is not taken as zero.
        if (!readBox(env, bounds, "bounds", &b) || !readBox(env, paddingObject, "padding", &p)) return;
        const bool force = toBool(animated);
        // The boxes travel as plain values, and boundsRect runs inside the task so that the
        // conversion uses the camera as it is at that moment.
        runOnEngineThread("nativeFitBounds",
                          [b, p, force] { map()->fitBounds(boundsRect(b), padding(p), true, force); });
    });
}

VELM_MAP_EXPORT(jfloat, nativeScaleForBounds)(JNIEnv* env, jobject, jobject bounds, jobject paddingObject) {
    // The largest float stands for "no scale" and is returned when either box can't be read.
    // GestureNode::fitBounds refuses the same value as unusable, so callers should not apply it as
    // a zoom.
    const jfloat none = std::numeric_limits<float>::max();
    return guarded<jfloat>(env, "nativeScaleForBounds", none, [&]() -> jfloat {
        Box b, p;
        if (!readBox(env, bounds, "bounds", &b) || !readBox(env, paddingObject, "padding", &p)) return none;
        return askEngineThread<jfloat>("nativeScaleForBounds", none,
                                       [b, p] { return map()->scaleForBounds(boundsRect(b), padding(p)); });
    });
}

VELM_MAP_EXPORT(void, nativeSetFocusPOICategoryId)(JNIEnv* env, jobject, jint id) {
    guardedVoid(env, "nativeSetFocusPOICategoryId", [&] { map()->setFocusPOICategoryId(id); });
}

VELM_MAP_EXPORT(jint, nativeGetFocusPOICategoryId)(JNIEnv* env, jobject) {
    return guarded<jint>(env, "nativeGetFocusPOICategoryId", 0, [&] { return map()->getFocusPOICategoryId(); });
}

VELM_MAP_EXPORT(void, nativeSetFocusPOIIds)(JNIEnv* env, jobject, jobject list) {
    guardedVoid(env, "nativeSetFocusPOIIds", [&] {
        Platform::Log::debug(kTag, "nativeSetFocusPOIIds");
        // A null list leaves this empty, and the empty list still goes to the map. A failed lookup
        // or a Java exception returns early instead, and then the map's present list is not
        // touched.
        std::vector<int> ids;
        if (list) {
            jclass listClass = javaClass(env, JavaClass::List);
            jclass integerClass = javaClass(env, JavaClass::Integer);
            jmethodID size = findMethod(env, listClass, "size", "()I");
            jmethodID get = findMethod(env, listClass, "get", "(I)Ljava/lang/Object;");
            jmethodID intValue = findMethod(env, integerClass, "intValue", "()I");
            if (!size || !get || !intValue) {
                Platform::Log::debug(kTag, "nativeSetFocusPOIIds: List or Integer not found");
                return;
            }
            const jint count = env->CallIntMethod(list, size);
            if (clearPendingException(env, "nativeSetFocusPOIIds size")) return;
            Platform::Log::debug(kTag, "nativeSetFocusPOIIds - size: %d", count);
            for (jint i = 0; i < count; ++i) {
                // LocalRef frees the element at the end of each turn. Without that, a long list
                // would pile up local references until the native call returns, and their table is
                // limited.
                LocalRef<jobject> item(env, env->CallObjectMethod(list, get, i));
                if (clearPendingException(env, "nativeSetFocusPOIIds get")) return;
                // Null elements and other types are left out while the rest is kept: [7, null, 9]
                // gives the ids 7 and 9. The type test must come before intValue, which may only
                // be called on an Integer.
                if (!item || !env->IsInstanceOf(item.get(), integerClass)) {
                    Platform::Log::debug(kTag, "nativeSetFocusPOIIds - [%d] is no Integer, skipped", i);
                    continue;
                }
                const jint value = env->CallIntMethod(item.get(), intValue);
                if (clearPendingException(env, "nativeSetFocusPOIIds intValue")) return;
                Platform::Log::debug(kTag, "nativeSetFocusPOIIds - [%d]-%d", i, value);
                ids.push_back(value);
            }
        }
        // The setter is called once with the complete list, so no reader sees a half-filled one.
        map()->setFocusPOIIds(std::move(ids));
    });
}

VELM_MAP_EXPORT(void, nativeSetOverviewing)(JNIEnv* env, jobject, jboolean on) {
    guardedVoid(env, "nativeSetOverviewing", [&] { map()->setOverviewing(toBool(on)); });
}

VELM_MAP_EXPORT(jboolean, nativeIsOverviewing)(JNIEnv* env, jobject) {
    return guarded<jboolean>(env, "nativeIsOverviewing", JNI_FALSE, [&] { return toJava(map()->isOverviewing()); });
}

VELM_MAP_EXPORT(jboolean, nativeIsShowingOutlineMap)(JNIEnv* env, jobject) {
    return guarded<jboolean>(env, "nativeIsShowingOutlineMap", JNI_FALSE, [&] {
        return toJava(
            askEngineThread<bool>("nativeIsShowingOutlineMap", false, [] { return map()->isShowingOutlineMap(); }));
    });
}

VELM_MAP_EXPORT(void, nativeSetDefaultFloorForBuilding)(JNIEnv* env, jobject, jint floorValue) {
    guardedVoid(env, "nativeSetDefaultFloorForBuilding", [&] {
        runOnEngineThread("nativeSetDefaultFloorForBuilding",
                          [floorValue] { map()->setDefaultFloorForBuilding(floorValue); });
    });
}

VELM_MAP_EXPORT(void, nativeSetDefaultFloorForBuildingWithLocation)
(JNIEnv* env, jobject, jint x, jint y, jint floorValue) {
    guardedVoid(env, "nativeSetDefaultFloorForBuildingWithLocation", [&] {
        runOnEngineThread("nativeSetDefaultFloorForBuildingWithLocation",
                          [=] { map()->setDefaultFloorForBuildingWithLocation(x, y, floorValue); });
    });
}

VELM_MAP_EXPORT(jboolean, nativeIsMapSceneInitated)(JNIEnv* env, jobject) {
    return guarded<jboolean>(env, "nativeIsMapSceneInitated", JNI_FALSE, [&] {
        return toJava(
            askEngineThread<bool>("nativeIsMapSceneInitated", false, [] { return map()->isMapSceneInitiated(); }));
    });
}

VELM_MAP_EXPORT(void, nativeRedrawMapScene)(JNIEnv* env, jobject) {
    guardedVoid(env, "nativeRedrawMapScene",
                [&] { runOnEngineThread("nativeRedrawMapScene", [] { map()->redrawMapScene(); }); });
}

VELM_MAP_EXPORT(void, nativeSetEnablePathOverview)(JNIEnv* env, jobject, jboolean on) {
    guardedVoid(env, "nativeSetEnablePathOverview", [&] {
        const bool value = toBool(on);
        // It also switches the scene's pan boundary.
        runOnEngineThread("nativeSetEnablePathOverview", [value] { map()->setEnablePathOverview(value); });
    });
}

VELM_MAP_EXPORT(jboolean, nativeIsEnablePathOverview)(JNIEnv* env, jobject) {
    // Asked in turn with the setter, which goes through the engine thread.
    return guarded<jboolean>(env, "nativeIsEnablePathOverview", JNI_FALSE, [&] {
        return toJava(
            askEngineThread<bool>("nativeIsEnablePathOverview", false, [] { return map()->isEnablePathOverview(); }));
    });
}

VELM_MAP_EXPORT(void, nativeReplaceSceneWithMapScene)(JNIEnv* env, jobject) {
    guardedVoid(env, "nativeReplaceSceneWithMapScene", [&] {
        runOnEngineThread("nativeReplaceSceneWithMapScene", [] {
            // The AR scene is given up first and the map scene shown in the same task. Questions
            // that go through the engine thread, such as nativeIsARViewShowing, therefore see the
            // state before or after both steps.
            map()->setARScene(nullptr);
            map()->replaceSceneWithMapScene();
        });
    });
}

VELM_MAP_EXPORT(jboolean, nativeIsARViewShowing)(JNIEnv* env, jobject) {
    return guarded<jboolean>(env, "nativeIsARViewShowing", JNI_FALSE, [&] {
        return toJava(askEngineThread<bool>("nativeIsARViewShowing", false, [] { return arSceneIsRunning(); }));
    });
}

VELM_MAP_EXPORT(jfloat, nativeGetScreenCenterX)(JNIEnv* env, jobject) {
    return guarded<jfloat>(env, "nativeGetScreenCenterX", 0.0f, [&] {
        // The two halves of the centre are asked separately, so x and y may come from different
        // frames if the view changes between the calls.
        return askEngineThread<jfloat>("nativeGetScreenCenterX", 0.0f, [] { return map()->getScreenCenter().x; });
    });
}

VELM_MAP_EXPORT(jfloat, nativeGetScreenCenterY)(JNIEnv* env, jobject) {
    return guarded<jfloat>(env, "nativeGetScreenCenterY", 0.0f, [&] {
        return askEngineThread<jfloat>("nativeGetScreenCenterY", 0.0f, [] { return map()->getScreenCenter().y; });
    });
}

VELM_MAP_EXPORT(jboolean, nativeIsDebug)(JNIEnv* env, jobject) {
    return guarded<jboolean>(env, "KestraMapController.nativeIsDebug", JNI_FALSE,
                             [&] { return toJava(map()->isDebug()); });
}

VELM_MAP_EXPORT(void, nativeSetDebug)(JNIEnv* env, jobject, jboolean on) {
    guardedVoid(env, "KestraMapController.nativeSetDebug", [&] { map()->setDebug(toBool(on)); });
}

// Belongs to the fragment's class, so the full symbol is written out instead of using the macro.
// It asks only whether the controller holds an AR scene, without the engine thread;
// nativeIsARViewShowing also requires that scene to be the running one.
VELM_JNI_EXPORT(jboolean, Java_com_kestra_mapsdk_app_KestraMapFragment_nativeShowingARScene)(JNIEnv* env, jobject) {
    return guarded<jboolean>(env, "nativeShowingARScene", JNI_FALSE,
                             [&] { return toJava(map()->getARScene() != nullptr); });
}

// --- the AR view

VELM_MAP_EXPORT(void, nativeShowAR)
(JNIEnv* env, jobject, jobject, jstring s1, jstring s2, jstring s3, jstring s4, jstring s5) {
    guardedVoid(env, "nativeShowAR", [&] {
        FlightTexts texts = readFlightTexts(env, s1, s2, s3, s4, s5);
        runOnEngineThread("nativeShowAR", [texts = std::move(texts)] {
            // The engine may be absent, in which case the compass step is skipped and the AR scene
            // is still made.
            if (Engine::CoreEngine* e = engine()) e->setEnableCompass(true, true);
            auto ar = makeARScene();
            if (!ar) {
                // Without an AR scene the map stays on screen and keeps answering the host.
                Platform::Log::write(Platform::LogPriority::Warn, kTag,
                                     "nativeShowAR: the AR scene could not be created; the map scene stays");
                return;
            }
            // The texts are set before the scene goes on stage, so its first frame has them
            // already.
            ar->updateUserFlightDetails(texts.userFlight, texts.flightNumber, texts.gate, texts.time, texts.status);
            map()->setMapScene(nullptr);
            // Putting the scene on stage and handing it to the controller belong in one task:
            // arSceneIsRunning is true only when the stage and the controller name the same scene.
            Platform::Stage::getInstance().replaceScene(ar);
            map()->setARScene(ar);
            map()->setMapScene(nullptr);
        });
    });
}

VELM_MAP_EXPORT(jboolean, nativeIsCalibrating)(JNIEnv* env, jobject) {
    return guarded<jboolean>(env, "nativeIsCalibrating", JNI_FALSE, [&] {
        return toJava(askEngineThread<bool>("nativeIsCalibrating", false, [] {
            const AR::AugmentedRealitySceneV2* ar = runningARScene();
            // Without a running AR scene the answer is false, so the host can't tell that case
            // from a scene that has finished calibrating; nativeIsARViewShowing tells them apart.
            return ar && ar->isCalibrating();
        }));
    });
}

VELM_MAP_EXPORT(void, nativeUpdateUserFlightForARView)
(JNIEnv* env, jobject, jstring s1, jstring s2, jstring s3, jstring s4, jstring s5) {
    guardedVoid(env, "nativeUpdateUserFlightForARView", [&] {
        FlightTexts texts = readFlightTexts(env, s1, s2, s3, s4, s5);
        runOnEngineThread("nativeUpdateUserFlightForARView", [texts = std::move(texts)] {
            // With no AR scene running the texts are dropped and not kept for later. The next
            // nativeShowAR brings its own.
            if (AR::AugmentedRealitySceneV2* ar = runningARScene())
                ar->updateUserFlightDetails(texts.userFlight, texts.flightNumber, texts.gate, texts.time, texts.status);
        });
    });
}

VELM_MAP_EXPORT(jboolean, nativeIsARMasking)(JNIEnv* env, jobject) {
    return guarded<jboolean>(env, "nativeIsARMasking", JNI_FALSE, [&] {
        return toJava(askEngineThread<bool>("nativeIsARMasking", false, [] {
            const AR::AugmentedRealitySceneV2* ar = runningARScene();
            return ar && ar->isMasking();
        }));
    });
}
