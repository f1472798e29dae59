// Exports of the map configuration, data manager, speech, fragment, activity
// and analytics classes. Like the engine's, they run on the calling thread.
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "app/ScreenInfo.h"
#include "data/LocalizationManager.h"
#include "jni/AndroidCoreEngineCallback.h"
#include "jni/AndroidTTSManagerBridge.h"
#include "jni/ExportSupport.h"
#include "jni/JavaObjects.h"
#include "routing/VertexMap.h"

// Unless it is registered by hand, Java finds a native method by its exported symbol. The second
// argument must therefore match the Java declaration letter for letter, odd spellings included.
// VELM_CONFIG_EXPORT(void, init) pastes the name onto the prefix and gives a symbol ending in
// KestraMapConfig_init. If an export is renamed on this side alone, the Java method has nothing to
// bind to.
#define VELM_CONFIG_EXPORT(returnType, method) \
    VELM_JNI_EXPORT(returnType, Java_com_quillory_kestramap_KestraMapConfig_##method)
#define VELM_DATA_EXPORT(returnType, method) \
    VELM_JNI_EXPORT(returnType, Java_com_quillory_kestramap_KestraDataManager_##method)
#define VELM_FRAGMENT_EXPORT(returnType, method) \
    VELM_JNI_EXPORT(returnType, Java_com_kestra_mapsdk_app_KestraMapFragment_##method)
#define VELM_ACTIVITY_EXPORT(returnType, method) \
    VELM_JNI_EXPORT(returnType, Java_com_kestra_mapsdk_app_KestraMapActivity_##method)

using namespace Velm;
using namespace Velm::Jni;
using Engine::CoreEngine;

namespace {

constexpr const char* kWrapperTag = "JniWrapper";

// The static callback that tells the map configuration class about the end of start-up.
CoreEngineCallback gConfigCallback;

// Speech bridges; a replaced one stays alive, as the engine may be speaking
// through it, and none is destroyed at exit, when the VM is going away.
std::mutex gSpeechMutex;
// The heap allocation behind a reference keeps static destruction away from the vector. A plain
// global vector would delete every bridge at exit.
auto& gSpeechBridges = *new std::vector<std::unique_ptr<AndroidTTSManagerBridge>>();

// Both nativeParseJson exports end here. The one on the configuration class passes quiet as false,
// the one on the data manager passes the host's flag. A null string is turned away before the
// conversion, so the store keeps the data it had.
void parseDocument(JNIEnv* env, jstring json, bool quiet) {
    if (!json) {
        Platform::Log::debug(kWrapperTag, "nativeParseJson: null document ignored");
        return;
    }
    store()->parseJson(jstring2string(env, json), quiet);
}

// width / density, height / density; a density that is not positive would give
// an infinite or negative design size and is ignored.
void storeScreenInfo(jfloat density, jint width, jint height) {
    // Written as a negated comparison so that NaN is refused as well: every comparison with NaN is
    // false, and a test for density <= 0 would let it through. On refusal the size stored earlier
    // stays.
    if (!(density > 0.0f)) {
        Platform::Log::write(Platform::LogPriority::Warn, kWrapperTag, "nativeSetScreenInfo: density %f ignored",
                             static_cast<double>(density));
        return;
    }
    // A 1080 by 2340 pixel screen at density 3.0 is stored as 360 by 780. The casts come before
    // the division, so 1081 pixels give 360.33 and the fraction is kept. androidDensity is not
    // touched here.
    App::androidScreenWidth = static_cast<float>(width) / density;
    App::androidScreenHeight = static_cast<float>(height) / density;
}

// Reads one beacon through four getters of the Java object. ok stays false until the last getter
// has returned without an exception, and each earlier exit hands back a default beacon, so the
// caller must look at ok before using the result. item must be an instance of cls, because the
// method ids are looked up on cls.
Positioning::SPBeacon beaconFromJava(JNIEnv* env, jclass cls, jobject item, bool* ok) {
    *ok = false;
    jmethodID major = findMethod(env, cls, "getMajorIntValue", "()I");
    jmethodID rssi = findMethod(env, cls, "getRssiIntValue", "()I");
    jmethodID distance = findMethod(env, cls, "getDistance", "()D");
    jmethodID trilateration = findMethod(env, cls, "getUsingForTrilateration", "()Z");
    if (!major || !rssi || !distance || !trilateration) {
        Platform::Log::debug(kWrapperTag, "setBeacons: KestraBeacon method not found");
        return {};
    }
    const jint m = env->CallIntMethod(item, major);
    // The check follows each call directly, since JNI allows hardly any call while an exception is
    // pending. The value just read is meaningless if the getter threw, so the beacon is given up
    // and not filled in halfway.
    if (clearPendingException(env, "getMajorIntValue")) return {};
    const jint r = env->CallIntMethod(item, rssi);
    if (clearPendingException(env, "getRssiIntValue")) return {};
    const jdouble d = env->CallDoubleMethod(item, distance);
    if (clearPendingException(env, "getDistance")) return {};
    const jboolean t = env->CallBooleanMethod(item, trilateration);
    if (clearPendingException(env, "getUsingForTrilateration")) return {};
    *ok = true;
    return Positioning::SPBeacon::fromHost(m, r, d, toBool(t));
}

} // namespace

// --- com.quillory.kestramap.KestraMapConfig

VELM_CONFIG_EXPORT(void, init)(JNIEnv* env, jclass, jobject) {
    guardedVoid(env, "init", [&] {
        Platform::Log::write(Platform::LogPriority::Info, kWrapperTag, "KESTRAINIT");
        JavaVM* vm = nullptr;
        // The VM pointer is stored only when the lookup succeeds, so a failed lookup does not
        // replace an earlier one with null.
        if (env->GetJavaVM(&vm) == JNI_OK) setJavaVM(vm);
        cacheClasses(env);
        // The callback object has static storage, so the pointer handed over does not depend on
        // this call's lifetime. Calling init again passes the same pointer.
        if (CoreEngine* e = engine()) e->setCallback(&gConfigCallback);
    });
}

VELM_CONFIG_EXPORT(void, nativeParseJson)(JNIEnv* env, jclass, jstring json) {
    guardedVoid(env, "nativeParseJson", [&] { parseDocument(env, json, false); });
}

VELM_CONFIG_EXPORT(void, resetEngine)(JNIEnv* env, jclass) {
    guardedVoid(env, "resetEngine", [&] { engine()->resetEngine(); });
}

VELM_CONFIG_EXPORT(void, clearSearhResult)(JNIEnv* env, jclass) {
    guardedVoid(env, "clearSearhResult", [&] { engine()->clearSearchResult(); });
}

VELM_CONFIG_EXPORT(void, setMapMode)(JNIEnv* env, jclass, jint mode) {
    guardedVoid(env, "setMapMode", [&] {
        // The range is checked on the plain integer before the cast, both ends included, so the
        // engine is not handed a mode outside it. A value out of range leaves the current mode as
        // it is.
        if (mode < CoreEngine::MAP_MODE_FREE || mode > CoreEngine::MAP_MODE_LOCATE) {
            Platform::Log::debug(kWrapperTag, "setMapMode: mode %d ignored", mode);
            return;
        }
        engine()->setMapMode(static_cast<CoreEngine::MapMode>(mode));
    });
}

VELM_CONFIG_EXPORT(jint, getMapMode)(JNIEnv* env, jclass) {
    return guarded<jint>(env, "getMapMode", 0, [&] { return static_cast<jint>(engine()->getMapMode()); });
}

VELM_CONFIG_EXPORT(jint, getLangId)(JNIEnv* env, jclass) {
    // Static on the engine class, like setLangId, so the language id can be read and set without
    // going through the singleton.
    return guarded<jint>(env, "getLangId", 0, [&] { return CoreEngine::getLangId(); });
}

// This and the next three exports ask the engine for its navigation figures at the moment of the
// call. Nothing is remembered here from the search itself, so two calls can give different answers
// as the user moves or the route changes.
VELM_CONFIG_EXPORT(jfloat, getLastSearchTotalDistance)(JNIEnv* env, jclass) {
    return guarded<jfloat>(env, "getLastSearchTotalDistance", 0.0f,
                           [&] { return engine()->getNavigationTotalDistance(); });
}

VELM_CONFIG_EXPORT(jfloat, getLastSearchRemainDistanceInMeter)(JNIEnv* env, jclass) {
    return guarded<jfloat>(env, "getLastSearchRemainDistanceInMeter", 0.0f,
                           [&] { return engine()->getNavigationDistanceRemaining(); });
}

VELM_CONFIG_EXPORT(jfloat, getLastSearchTotalTimeInSec)(JNIEnv* env, jclass) {
    return guarded<jfloat>(env, "getLastSearchTotalTimeInSec", 0.0f,
                           [&] { return engine()->getNavigationTotalTime(); });
}

VELM_CONFIG_EXPORT(jfloat, getLastSearchRemainTimeInSec)(JNIEnv* env, jclass) {
    return guarded<jfloat>(env, "getLastSearchRemainTimeInSec", 0.0f,
                           [&] { return engine()->getNavigationTimeRemaining(); });
}

VELM_CONFIG_EXPORT(void, onIndoorLocationUpdate)
(JNIEnv* env, jclass, jint beaconType, jdouble x, jdouble y, jdouble z, jint mapId) {
    guardedVoid(env, "onIndoorLocationUpdate", [&] { indoorLocationUpdate(beaconType, x, y, z, mapId); });
}

VELM_CONFIG_EXPORT(void, onExitIndoor)(JNIEnv* env, jclass) {
    guardedVoid(env, "onExitIndoor", [&] { engine()->onExitIndoor(); });
}

VELM_CONFIG_EXPORT(void, onCompassUpdate)(JNIEnv* env, jclass, jfloat heading) {
    guardedVoid(env, "onCompassUpdate", [&] { engine()->onCompassUpdate(heading); });
}

// This and the four threshold setters below each change one field through editConfig, which copies
// the whole host configuration, edits it and sets it back. That read and write is not one atomic
// step: if two threads set different fields at once, the later write can carry the older value of
// the other field.
VELM_CONFIG_EXPORT(void, setEnableDebug)(JNIEnv* env, jclass, jboolean value) {
    guardedVoid(env, "setEnableDebug", [&] { editConfig([&](CoreEngine::Config& c) { c.debug = toBool(value); }); });
}

VELM_CONFIG_EXPORT(void, setRerouteThreshold)(JNIEnv* env, jclass, jfloat value) {
    guardedVoid(env, "setRerouteThreshold",
                [&] { editConfig([&](CoreEngine::Config& c) { c.rerouteThreshold = value; }); });
}

VELM_CONFIG_EXPORT(void, setPassDestinataionThreshold)(JNIEnv* env, jclass, jfloat value) {
    guardedVoid(env, "setPassDestinataionThreshold",
                [&] { editConfig([&](CoreEngine::Config& c) { c.passDestinationAlertThreshold = value; }); });
}

VELM_CONFIG_EXPORT(void, setDestinationThreshold)(JNIEnv* env, jclass, jfloat value) {
    guardedVoid(env, "setDestinationThreshold",
                [&] { editConfig([&](CoreEngine::Config& c) { c.destinationThreshold = value; }); });
}

VELM_CONFIG_EXPORT(void, setWalkingDistanceBuffer)(JNIEnv* env, jclass, jfloat value) {
    guardedVoid(env, "setWalkingDistanceBuffer",
                [&] { editConfig([&](CoreEngine::Config& c) { c.walkingDistanceBuffer = value; }); });
}

VELM_CONFIG_EXPORT(jobject, getMapConfig)(JNIEnv* env, jclass) {
    return guarded<jobject>(env, "getMapConfig", nullptr, [&]() -> jobject {
        jclass cls = javaClass(env, JavaClass::NativeMapConfig);
        jmethodID init = findMethod(env, cls, "<init>", "()V");
        if (!init) {
            Platform::Log::debug(kWrapperTag, "NativeMapConfig not found");
            return nullptr;
        }
        LocalRef<jobject> object(env, env->NewObject(cls, init));
        if (clearPendingException(env, "NativeMapConfig") || !object) return nullptr;
        // The configuration in effect is read here, while the setters above edit the host's own.
        // While the AR scene runs, a value just set by the host may therefore not be the one that
        // comes back.
        const CoreEngine::Config c = currentConfig();
        struct Setter {
            const char* name;
            const char* signature;
            jvalue value;
        };
        // The names must match the Java setters exactly, spelling included, because they are
        // looked up by string. The jvalue member must fit the signature beside it: a float for
        // (F)V, a boolean for (Z)V.
        const Setter setters[] = {
            {"setDestinationThreshold", "(F)V", jvFloat(c.destinationThreshold)},
            {"setRerouteThreshold", "(F)V", jvFloat(c.rerouteThreshold)},
            {"setPassDestinationAlertThreadhols", "(F)V", jvFloat(c.passDestinationAlertThreshold)},
            {"setDebugEnable", "(Z)V", jvBool(c.debug)},
            {"setNavigationRecenterDelta", "(F)V", jvFloat(c.navigationRecenterDelta)},
            {"setNavigationRecenterWaitingTime", "(F)V", jvFloat(c.navigationRecenterWaitingTime)},
        };
        // A setter the Java class does not have is logged and skipped, and its field keeps what
        // the Java constructor gave it. A setter that throws is treated more strictly: the whole
        // object is dropped and the host gets null.
        for (const Setter& s : setters) {
            jmethodID mid = findMethod(env, cls, s.name, s.signature);
            if (!mid) {
                Platform::Log::debug(kWrapperTag, "NativeMapConfig.%s not found", s.name);
                continue;
            }
            env->CallVoidMethodA(object.get(), mid, &s.value);
            if (clearPendingException(env, s.name)) return nullptr;
        }
        // Gives up ownership, so that the wrapper does not delete the reference Java is about to
        // receive.
        return object.release();
    });
}

VELM_CONFIG_EXPORT(jboolean, isEnableOverViewMode)(JNIEnv* env, jclass) {
    return guarded<jboolean>(env, "isEnableOverViewMode", JNI_FALSE,
                             [&] { return toJava(engine()->isEnableOverViewMode()); });
}

VELM_CONFIG_EXPORT(void, setCurrentPathResult)(JNIEnv* env, jclass, jint index) {
    guardedVoid(env, "setCurrentPathResult", [&] { engine()->setCurrentPathResult(index); });
}

VELM_CONFIG_EXPORT(jint, kestraGetCurrentNavitaionStep)(JNIEnv* env, jclass) {
    return guarded<jint>(env, "kestraGetCurrentNavitaionStep", 0, [&] { return engine()->getCurrentNavitaionStep(); });
}

VELM_CONFIG_EXPORT(jobject, searchPathByPOI)(JNIEnv* env, jclass, jint fromId, jint poiId, jboolean show) {
    return guarded<jobject>(env, "searchPathByPOI", nullptr, [&]() -> jobject {
        const std::vector<Routing::PathResult> routes = engine()->searchPathByPOI(fromId, poiId, -1, true);
        // Set after the search and whether or not a route was found, so the flag also changes when
        // the answer is an empty list.
        engine()->setShowCurrentPathResult(toBool(show));
        // The vertices belong to the store's graph: hold it still while they are read.
        std::lock_guard<std::recursive_mutex> lock(store()->getStoreMutex());
        // No route gives an empty Java list; null means that building the list failed. The lock is
        // taken before the argument is converted and held until the return, so it covers the whole
        // walk over the vertices and their edges.
        return newRouteList(env, routes).release();
    });
}

// Replaces the engine's beacons with those read from a Java list. Trouble with the list itself
// ends the call before the engine is reached, while trouble with one element costs only that
// element. From three elements, one of them null and one whose getDistance throws, the engine
// receives one beacon.
VELM_CONFIG_EXPORT(void, setBeacons)(JNIEnv* env, jclass, jobject list) {
    guardedVoid(env, "setBeacons", [&] {
        if (!list) {
            Platform::Log::debug(kWrapperTag, "setBeacons: null list ignored");
            return;
        }
        jclass listClass = javaClass(env, JavaClass::List);
        jmethodID size = findMethod(env, listClass, "size", "()I");
        jmethodID get = findMethod(env, listClass, "get", "(I)Ljava/lang/Object;");
        jclass beaconClass = javaClass(env, JavaClass::KestraBeacon);
        if (!size || !get || !beaconClass) {
            Platform::Log::debug(kWrapperTag, "setBeacons: List or KestraBeacon not found");
            return;
        }
        const jint count = env->CallIntMethod(list, size);
        if (clearPendingException(env, "setBeacons size")) return;
        std::vector<Positioning::SPBeacon> beacons;
        for (jint i = 0; i < count; ++i) {
            LocalRef<jobject> item(env, env->CallObjectMethod(list, get, i));
            // A throwing get usually means the list changed or shrank after size was read. The
            // update is abandoned and the beacons collected so far are discarded.
            if (clearPendingException(env, "setBeacons get")) return;
            // The null test must come first: IsInstanceOf answers true for a null object, and the
            // getters would then be called on null. The class test is needed because generics are
            // erased and the list can hold other objects at run time.
            if (!item || !env->IsInstanceOf(item.get(), beaconClass)) {
                Platform::Log::debug(kWrapperTag, "setBeacons: element %d is no beacon, skipped", i);
                continue;
            }
            bool ok = false;
            Positioning::SPBeacon b = beaconFromJava(env, beaconClass, item.get(), &ok);
            if (ok) beacons.push_back(std::move(b));
        }
        // An empty list, or one with no usable element, still reaches the engine as an empty
        // vector, unlike a null list, which changes nothing.
        engine()->setBeacons(beacons);
    });
}

// This and the next two answer a constant and ask neither engine nor store, so the result says
// nothing about the map's real state.
VELM_CONFIG_EXPORT(jboolean, searchPossiblePath)(JNIEnv*, jclass) { return JNI_FALSE; }
VELM_CONFIG_EXPORT(jint, getMapScale)(JNIEnv*, jclass) { return 0; }
VELM_CONFIG_EXPORT(jint, getCurrentFloor)(JNIEnv*, jclass) { return 0; }

// Kept for the host's declarations; the native view has no such controls.
VELM_CONFIG_EXPORT(void, startLoadingScene)(JNIEnv*, jclass) {}
VELM_CONFIG_EXPORT(void, showOverViewMode)(JNIEnv*, jclass) {}
VELM_CONFIG_EXPORT(void, hideOverViewMode)(JNIEnv*, jclass) {}
VELM_CONFIG_EXPORT(void, setMapControlEnabled)(JNIEnv*, jclass, jboolean) {}
VELM_CONFIG_EXPORT(void, changeMapByIndex)(JNIEnv*, jclass, jint) {}
VELM_CONFIG_EXPORT(void, forceSelectPOI)(JNIEnv*, jclass, jint) {}
VELM_CONFIG_EXPORT(void, setCompassTopOffsetPx)(JNIEnv*, jclass, jint) {}
VELM_CONFIG_EXPORT(void, setCompassRightOffsetPx)(JNIEnv*, jclass, jint) {}
VELM_CONFIG_EXPORT(void, setLocateMeButtonContentInset)(JNIEnv*, jclass, jint, jint, jint, jint) {}
VELM_CONFIG_EXPORT(void, setFloorControlContentInset)(JNIEnv*, jclass, jint, jint, jint, jint) {}

// --- com.quillory.kestramap.KestraDataManager

VELM_DATA_EXPORT(void, nativeParseJson)(JNIEnv* env, jclass, jstring json, jboolean quiet) {
    guardedVoid(env, "nativeParseJson", [&] { parseDocument(env, json, toBool(quiet)); });
}

VELM_DATA_EXPORT(void, updatePathTime)
(JNIEnv* env, jclass, jstring queueKey, jint time, jboolean rebuildGraph, jboolean apiDuration) {
    guardedVoid(env, "updatePathTime", [&] {
        if (!queueKey) {
            Platform::Log::debug(kWrapperTag, "updatePathTime: null queue key ignored");
            return;
        }
        // The key is converted only after the null test above. The whole number becomes a float,
        // which is exact up to 16777216.
        store()->updatePathTime(jstring2string(env, queueKey), static_cast<float>(time), toBool(rebuildGraph),
                                toBool(apiDuration));
    });
}

// Linear search for the vertex of one map nearest to x, y. The id travels as a float because the
// Java method is declared so, which is exact for ids up to 16777216. The answer is -1 when there
// is no graph or no vertex lies on that map.
VELM_DATA_EXPORT(jfloat, nativeFindNearVertexId)(JNIEnv* env, jclass, jint mapId, jfloat x, jfloat y) {
    return guarded<jfloat>(env, "nativeFindNearVertexId", -1.0f, [&]() -> jfloat {
        DataManager* s = store();
        // Held for the whole walk, since the vertex pointers belong to the store and a parse on
        // another thread could change the graph meanwhile.
        std::lock_guard<std::recursive_mutex> lock(s->getStoreMutex());
        VertexMap* graph = s->getVertexMap();
        if (!graph) return -1.0f;
        const Routing::Point target(x, y, 0.0f);
        float best = std::numeric_limits<float>::max();
        int bestId = -1;
        for (const auto& [id, vertex] : graph->getVertices()) {
            if (!vertex || vertex->getMapId() != mapId) continue;
            const float d = vertex->getPosition().distance(target);
            // Strictly smaller, so the first vertex visited wins a tie. Distances 4.2, 1.5 and 1.5
            // set best to 4.2, then 1.5, and the third changes nothing.
            if (d < best) {
                best = d;
                bestId = vertex->getId();
            }
        }
        return static_cast<jfloat>(bestId);
    });
}

// --- com.quillory.kestramap.tts.TTSManager

VELM_JNI_EXPORT(void, Java_com_quillory_kestramap_tts_TTSManager_nativeInitial)(JNIEnv* env, jobject thiz) {
    guardedVoid(env, "TTSManager.nativeInitial", [&] {
        CoreEngine* e = engine();
        if (!e) return;
        auto bridge = std::make_unique<AndroidTTSManagerBridge>(env, thiz);
        // A bridge that did not bind is destroyed on return, before the engine has seen it, and
        // the one in use stays.
        if (!bridge->isBound()) return;
        std::lock_guard<std::mutex> lock(gSpeechMutex);
        // The engine gets the bare pointer and the vector takes ownership. Moving the unique_ptr
        // does not move the bridge, so the pointer stays good. The lock spans both steps, so
        // concurrent calls hand over and store their bridges in the same order. After three
        // successful calls three bridges are held and the last is the engine's.
        e->setTTSManagerBridge(bridge.get());
        gSpeechBridges.push_back(std::move(bridge));
    });
}

// --- com.kestra.mapsdk.app.KestraMapFragment

VELM_FRAGMENT_EXPORT(void, nativeSetLangId)(JNIEnv* env, jobject, jint languageId, jstring code) {
    guardedVoid(env, "nativeSetLangId", [&] {
        // The numeric id is set before the code is looked at, so a null code changes the id but
        // leaves the localization language alone. The activity's version below takes no code and
        // sets the id only.
        CoreEngine::setLangId(languageId);
        if (!code) {
            Platform::Log::debug(kWrapperTag, "nativeSetLangId: null language code, language kept");
            return;
        }
        if (LocalizationManager* l = LocalizationManager::getInstance()) l->setLanguage(jstring2string(env, code));
    });
}

VELM_FRAGMENT_EXPORT(void, nativeSetGLFrameSize)(JNIEnv* env, jobject, jfloat density, jint width, jint height) {
    guardedVoid(env, "nativeSetGLFrameSize", [&] {
        // Kept in pixels as given, with the density beside them. storeScreenInfo writes the same
        // two globals after dividing by density, so the later of the two calls decides what they
        // hold.
        App::androidScreenWidth = static_cast<float>(width);
        App::androidScreenHeight = static_cast<float>(height);
        App::androidDensity = density;
    });
}

VELM_FRAGMENT_EXPORT(void, nativeSetScreenInfo)(JNIEnv* env, jobject, jfloat density, jint width, jint height) {
    guardedVoid(env, "nativeSetScreenInfo", [&] { storeScreenInfo(density, width, height); });
}

VELM_FRAGMENT_EXPORT(void, nativeUpdateMapState)(JNIEnv*, jobject) {}
VELM_FRAGMENT_EXPORT(void, nativeSetMapState)(JNIEnv*, jobject) {}

// --- com.kestra.mapsdk.app.KestraMapActivity

VELM_ACTIVITY_EXPORT(void, nativeSetLangId)(JNIEnv* env, jobject, jint languageId) {
    guardedVoid(env, "nativeSetLangId", [&] { CoreEngine::setLangId(languageId); });
}

VELM_ACTIVITY_EXPORT(void, nativeSetScreenInfo)(JNIEnv* env, jobject, jfloat density, jint width, jint height) {
    guardedVoid(env, "nativeSetScreenInfo", [&] { storeScreenInfo(density, width, height); });
}

VELM_ACTIVITY_EXPORT(void, nativeUpdateMapState)(JNIEnv*, jobject) {}
VELM_ACTIVITY_EXPORT(void, nativeSetMapState)(JNIEnv*, jobject) {}

// --- com.quillory.kestramap.analytics.AnalyticsLogger

VELM_JNI_EXPORT(void, Java_com_quillory_kestramap_analytics_AnalyticsLogger_nativeUpdateMapState)(JNIEnv*, jobject) {}
