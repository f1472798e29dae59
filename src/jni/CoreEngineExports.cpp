// Exports of com.quillory.kestramap.core.CoreEngine. They run on the calling
// (host) thread, as the engine's host operations are written to: the engine and
// the store guard what frames share with them.
#include <memory>
#include <mutex>
#include <vector>

#include "data/ScheduleParser.h"
#include "jni/AndroidCoreEngineCallback.h"
#include "jni/ExportSupport.h"
#include "jni/JavaObjects.h"
#include "positioning/BearingCalculator.h"
#include "routing/Utilities.h"
#include "routing/VertexMap.h"

// Pastes the method name onto the Java class's export prefix, as the VM finds native methods by
// symbol name: nativeSetDebug becomes Java_com_quillory_kestramap_core_CoreEngine_nativeSetDebug.
// A method renamed on one side only no longer links.
#define VELM_ENGINE_EXPORT(returnType, method) \
    VELM_JNI_EXPORT(returnType, Java_com_quillory_kestramap_core_CoreEngine_##method)

using namespace Velm;
using namespace Velm::Jni;
using Engine::CoreEngine;

namespace {

constexpr const char* kTag = "JNICoreEngine";

// The installed listener callbacks. One replaced by a later nativeInitial stays
// alive, as another thread may be inside one of its calls; none is destroyed at
// exit either, when the VM they would call is already going away.
std::mutex gCallbackMutex;
auto& gEngineCallbacks = *new std::vector<std::unique_ptr<AndroidCoreEngineCallback>>();

// Returns the schedule text and writes the open state into out[0], as 1 or 0. The promotion flag
// decides whether id is looked up as a promotion or as a POI. An unusable out array costs the
// caller only the state: it is logged, and the text is still returned.
jstring scheduleText(JNIEnv* env, jint id, jintArray out, bool promotion) {
    bool open = false;
    std::string text;
    if (promotion) {
        ScheduleParser::parseScheduleByPromotionID(id, open, text);
    } else {
        ScheduleParser::parseScheduleByPOIID(id, open, text);
    }
    // Null is tested before the length, since GetArrayLength needs a real array. An empty array is
    // skipped because writing one element to it would raise an ArrayIndexOutOfBoundsException.
    if (!out) {
        Platform::Log::debug(kTag, "parseSchedule: no state array");
    } else if (env->GetArrayLength(out) < 1) {
        Platform::Log::debug(kTag, "parseSchedule: empty state array");
    } else {
        const jint state = open ? 1 : 0;
        env->SetIntArrayRegion(out, 0, 1, &state);
        // Creating the string below with an exception still pending isn't allowed in JNI, so a
        // failed write ends here with null instead of the text.
        if (clearPendingException(env, "parseSchedule")) return nullptr;
    }
    return newJavaString(env, text);
}

} // namespace

namespace Velm::Jni {

// Looks only at whether a search found anything; the routes themselves aren't passed on. With two
// routes the engine is told to show its current path result and the answer is true. With none the
// answer is false and the show setting is left as it was.
bool showFirstRouteIfAny(const std::vector<Routing::PathResult>& routes) {
    if (routes.empty()) return false;
    engine()->setShowCurrentPathResult(true);
    return true;
}

// Drops the update when there is no engine. The Java doubles are narrowed to float, which keeps
// about seven significant digits, so 1234.56789 arrives as roughly 1234.5679. The beacon type is
// passed on beside the location, while the map id becomes part of it.
void indoorLocationUpdate(jint beaconType, jdouble x, jdouble y, jdouble z, jint mapId) {
    if (CoreEngine* e = engine()) {
        e->onIndoorLocationUpdate(beaconType, Positioning::SPLocation(static_cast<float>(x), static_cast<float>(y),
                                                                      static_cast<float>(z), mapId));
    }
}

} // namespace Velm::Jni

// Makes the calling Java object the engine's listener. An object that fails to bind is discarded
// on return, so the callback installed before it stays in use.
VELM_ENGINE_EXPORT(void, nativeInitial)(JNIEnv* env, jobject thiz) {
    guardedVoid(env, "nativeInitial", [&] {
        Platform::Log::debug(kTag, "nativeInitial");
        CoreEngine* e = engine();
        if (!e) return;
        auto callback = std::make_unique<AndroidCoreEngineCallback>(env, thiz);
        if (!callback->isBound()) return;
        // Held over both steps, so when two threads initialise at once, the callback the engine
        // ends up with is also the last one in the list.
        std::lock_guard<std::mutex> lock(gCallbackMutex);
        // The raw pointer has to be taken before the move below, which empties callback. It stays
        // valid as the list grows, because only the unique_ptr moves and not the object it owns.
        e->setCallback(callback.get());
        gEngineCallbacks.push_back(std::move(callback));
    });
}

// The number is cast straight to MapMode, so the host's constants must equal the enum's values.
// nativeGetMapMode casts back the same way.
VELM_ENGINE_EXPORT(void, nativeSetMapMode)(JNIEnv* env, jobject, jint mode) {
    guardedVoid(env, "nativeSetMapMode", [&] { engine()->setMapMode(static_cast<CoreEngine::MapMode>(mode)); });
}

VELM_ENGINE_EXPORT(jint, nativeGetMapMode)(JNIEnv* env, jobject) {
    return guarded<jint>(env, "nativeGetMapMode", 0, [&] { return static_cast<jint>(engine()->getMapMode()); });
}

// The host receives two results: the text as the return value and the open state in out[0]. If the
// POI is open, out[0] is 1.
VELM_ENGINE_EXPORT(jstring, nativeParseScheduleByPOIID)(JNIEnv* env, jobject, jint poiId, jintArray out) {
    return guarded<jstring>(env, "nativeParseScheduleByPOIID", nullptr,
                            [&] { return scheduleText(env, poiId, out, false); });
}

// Same contract as the POI variant, with the id read as a promotion id.
VELM_ENGINE_EXPORT(jstring, nativeParseScheduleByPromotionID)(JNIEnv* env, jobject, jint promotionId, jintArray out) {
    return guarded<jstring>(env, "nativeParseScheduleByPromotionID", nullptr,
                            [&] { return scheduleText(env, promotionId, out, true); });
}

VELM_ENGINE_EXPORT(void, nativeClearSearchResult)(JNIEnv* env, jobject) {
    guardedVoid(env, "nativeClearSearchResult", [&] { engine()->clearSearchResult(); });
}

// The second argument is fixed at true for calls from the host; Java controls only the on/off
// value.
VELM_ENGINE_EXPORT(void, nativeSetCompassEnable)(JNIEnv* env, jobject, jboolean enable) {
    guardedVoid(env, "nativeSetCompassEnable", [&] { engine()->setEnableCompass(toBool(enable), true); });
}

VELM_ENGINE_EXPORT(jboolean, nativeIsCompassEnable)(JNIEnv* env, jobject) {
    return guarded<jboolean>(env, "nativeIsCompassEnable", JNI_FALSE,
                             [&] { return toJava(engine()->isEnableCompass()); });
}

VELM_ENGINE_EXPORT(void, nativeSetRecenterModeEnable)(JNIEnv* env, jobject, jboolean enable) {
    guardedVoid(env, "nativeSetRecenterModeEnable", [&] { engine()->setRecenterModeEnabled(toBool(enable)); });
}

VELM_ENGINE_EXPORT(jboolean, nativeIsRecenterModeEnable)(JNIEnv* env, jobject) {
    return guarded<jboolean>(env, "nativeIsRecenterModeEnable", JNI_FALSE,
                             [&] { return toJava(engine()->isRecenterModeEnabled()); });
}

VELM_ENGINE_EXPORT(jfloat, nativeGetNavigationTotalTime)(JNIEnv* env, jobject) {
    return guarded<jfloat>(env, "nativeGetNavigationTotalTime", 0.0f,
                           [&] { return engine()->getNavigationTotalTime(); });
}

VELM_ENGINE_EXPORT(jfloat, nativeGetNavigationTotalDistance)(JNIEnv* env, jobject) {
    return guarded<jfloat>(env, "nativeGetNavigationTotalDistance", 0.0f,
                           [&] { return engine()->getNavigationTotalDistance(); });
}

VELM_ENGINE_EXPORT(jfloat, nativeGetNavigationTimeRemaining)(JNIEnv* env, jobject) {
    return guarded<jfloat>(env, "nativeGetNavigationTimeRemaining", 0.0f,
                           [&] { return engine()->getNavigationTimeRemaining(); });
}

VELM_ENGINE_EXPORT(jboolean, nativeIsApiNavigationTime)(JNIEnv* env, jobject) {
    return guarded<jboolean>(env, "nativeIsApiNavigationTime", JNI_FALSE,
                             [&] { return toJava(engine()->isApiNavigationTime()); });
}

// The cast gives the lambda the jfloat that guarded is asked to return.
VELM_ENGINE_EXPORT(jfloat, nativeGetApiDuration)(JNIEnv* env, jobject) {
    return guarded<jfloat>(env, "nativeGetApiDuration", 0.0f,
                           [&] { return static_cast<jfloat>(engine()->getApiDuration()); });
}

// Hands over to indoorLocationUpdate, which does the null check and the narrowing to float.
VELM_ENGINE_EXPORT(void, nativeOnIndoorLocationUpdate)
(JNIEnv* env, jobject, jint beaconType, jdouble x, jdouble y, jdouble z, jint mapId) {
    guardedVoid(env, "nativeOnIndoorLocationUpdate", [&] { indoorLocationUpdate(beaconType, x, y, z, mapId); });
}

// Feeds the heading in first and reads the compass value afterwards, so the host gets what the
// engine holds after this update. Swapping the two lines would return the value from before it.
VELM_ENGINE_EXPORT(jfloat, nativeOnCompassUpdate)(JNIEnv* env, jobject, jfloat heading) {
    return guarded<jfloat>(env, "nativeOnCompassUpdate", 0.0f, [&] {
        engine()->onCompassUpdate(heading);
        return engine()->getCompassData();
    });
}

// Lists the vertices that the graph's duration filter yields from a start vertex, each with its
// time. The work has two stages: ids and times are copied out of the graph under the store lock,
// then the Java array is built without it. No graph or an unknown vertex gives an empty array.
VELM_ENGINE_EXPORT(jobjectArray, nativeFilterVertexByDuration)(JNIEnv* env, jobject, jint vertexId, jfloat duration) {
    return guarded<jobjectArray>(env, "nativeFilterVertexByDuration", nullptr, [&]() -> jobjectArray {
        Platform::Log::debug(kTag, "vertDur: %d", vertexId);
        Platform::Log::debug(kTag, "duration: %f", duration);
        // Holds plain ids and times rather than Vertex pointers, so nothing here depends on the
        // graph once the lock is released. A vertex with id 4 and time 12.5 is kept as {4, 12.5}.
        std::vector<std::pair<int, float>> reached;
        {
            DataManager* s = store();
            // Covers the graph lookup, the filter and the reading of each vertex, as the pointers
            // belong to shared data. The mutex is recursive, so a call made inside this block may
            // take it again on the same thread.
            std::lock_guard<std::recursive_mutex> lock(s->getStoreMutex());
            VertexMap* graph = s->getVertexMap();
            if (!graph) {
                // Before a venue is loaded there is nothing to reach: an empty array, not a crash.
                Platform::Log::debug(kTag, "nativeFilterVertexByDuration: no graph yet");
            } else {
                Routing::Vertex* start = nullptr;
                // This reserved id stands for the user's position. The engine supplies that
                // vertex, so it isn't searched for among the graph's own.
                if (vertexId == Routing::Vertex::kCurrentLocationId) {
                    start = engine()->getCurrentLocationVertex();
                } else {
                    auto it = graph->getVertices().find(vertexId);
                    // An id that isn't in the graph leaves start null, and the result stays empty.
                    if (it != graph->getVertices().end()) start = it->second;
                }
                if (start) {
                    for (const auto& [vertex, time] : graph->filterVertexByDuration(start, duration)) {
                        reached.emplace_back(vertex->getId(), time);
                    }
                }
            }
        }
        LocalRef<jobjectArray> array = newVertexByDurationArray(env, reached);
        Platform::Log::debug(kTag, "nativeFilterVertexByDuration: %d", static_cast<int>(reached.size()));
        // Gives the reference up to the caller. Returning array.get() instead would let LocalRef
        // delete the reference before Java receives it.
        return array.release();
    });
}

// The pattern of the configuration setters below: editConfig runs the lambda on a Config
// reference, and the lambda assigns a single field, leaving the others as they are. The matching
// getters read the field through currentConfig.
VELM_ENGINE_EXPORT(void, nativeSetDebug)(JNIEnv* env, jobject, jboolean value) {
    guardedVoid(env, "nativeSetDebug", [&] { editConfig([&](CoreEngine::Config& c) { c.debug = toBool(value); }); });
}

VELM_ENGINE_EXPORT(jboolean, nativeIsDebug)(JNIEnv* env, jobject) {
    return guarded<jboolean>(env, "nativeIsDebug", JNI_FALSE, [&] { return toJava(currentConfig().debug); });
}

VELM_ENGINE_EXPORT(void, nativeSetDestinationThreshold)(JNIEnv* env, jobject, jfloat value) {
    guardedVoid(env, "nativeSetDestinationThreshold",
                [&] { editConfig([&](CoreEngine::Config& c) { c.destinationThreshold = value; }); });
}

VELM_ENGINE_EXPORT(jfloat, nativeGetDestinationThreshold)(JNIEnv* env, jobject) {
    return guarded<jfloat>(env, "nativeGetDestinationThreshold", 0.0f,
                           [&] { return currentConfig().destinationThreshold; });
}

// The exported name and the field differ: the value is kept in passDestinationAlertThreshold. The
// getter below must read that same field, or the host won't get back what it set.
VELM_ENGINE_EXPORT(void, nativeSetBypassDestinationThreshold)(JNIEnv* env, jobject, jfloat value) {
    guardedVoid(env, "nativeSetBypassDestinationThreshold",
                [&] { editConfig([&](CoreEngine::Config& c) { c.passDestinationAlertThreshold = value; }); });
}

VELM_ENGINE_EXPORT(jfloat, nativeGetBypassDestinationThreshold)(JNIEnv* env, jobject) {
    return guarded<jfloat>(env, "nativeGetBypassDestinationThreshold", 0.0f,
                           [&] { return currentConfig().passDestinationAlertThreshold; });
}

VELM_ENGINE_EXPORT(void, nativeSetRerouteThreshold)(JNIEnv* env, jobject, jfloat value) {
    guardedVoid(env, "nativeSetRerouteThreshold",
                [&] { editConfig([&](CoreEngine::Config& c) { c.rerouteThreshold = value; }); });
}

VELM_ENGINE_EXPORT(jfloat, nativeGetRerouteThreshold)(JNIEnv* env, jobject) {
    return guarded<jfloat>(env, "nativeGetRerouteThreshold", 0.0f, [&] { return currentConfig().rerouteThreshold; });
}

VELM_ENGINE_EXPORT(void, nativeSetPathForeSeeingDistance)(JNIEnv* env, jobject, jfloat value) {
    guardedVoid(env, "nativeSetPathForeSeeingDistance",
                [&] { editConfig([&](CoreEngine::Config& c) { c.pathForeSeeingDistance = value; }); });
}

// Stores the mode number in the configuration, unlike nativeSetMapMode, which calls the engine
// directly.
VELM_ENGINE_EXPORT(void, nativeSetDirectionPredictionMode)(JNIEnv* env, jobject, jint mode) {
    guardedVoid(env, "nativeSetDirectionPredictionMode",
                [&] { editConfig([&](CoreEngine::Config& c) { c.directionPredictionMode = mode; }); });
}

VELM_ENGINE_EXPORT(jobject, nativeGetPathResult)(JNIEnv*, jobject) { return nullptr; }

// This switch and the region switch below are set on the engine itself and don't go through
// editConfig.
VELM_ENGINE_EXPORT(void, nativeSetIsDisability)(JNIEnv* env, jobject, jboolean value) {
    guardedVoid(env, "nativeSetIsDisability", [&] { engine()->setFindPathForDisabled(toBool(value)); });
}

VELM_ENGINE_EXPORT(jboolean, nativeIsDisability)(JNIEnv* env, jobject) {
    return guarded<jboolean>(env, "nativeIsDisability", JNI_FALSE,
                             [&] { return toJava(engine()->isFindPathForDisabled()); });
}

VELM_ENGINE_EXPORT(void, nativeSetInsideRegion)(JNIEnv* env, jobject, jboolean value) {
    guardedVoid(env, "nativeSetInsideRegion", [&] { engine()->setInsideRegion(toBool(value)); });
}

VELM_ENGINE_EXPORT(jboolean, nativeIsInsideRegion)(JNIEnv* env, jobject) {
    return guarded<jboolean>(env, "nativeIsInsideRegion", JNI_FALSE,
                             [&] { return toJava(engine()->isInsideRegion()); });
}

VELM_ENGINE_EXPORT(jint, nativeGetBlueDotStayTimeout)(JNIEnv* env, jobject) {
    return guarded<jint>(env, "nativeGetBlueDotStayTimeout", 0, [&] { return engine()->getBlueDotStayTimeout(); });
}

VELM_ENGINE_EXPORT(jint, nativeGetCurrentNavigationStep)(JNIEnv* env, jobject) {
    return guarded<jint>(env, "nativeGetCurrentNavigationStep", 0, [&] { return engine()->getCurrentNavitaionStep(); });
}

VELM_ENGINE_EXPORT(jboolean, nativeIsInitialized)(JNIEnv* env, jobject) {
    return guarded<jboolean>(env, "nativeIsInitialized", JNI_FALSE, [&] { return toJava(engine()->isInitialized()); });
}

// The engine's text must become a new Java string on each call, as Java can't hold a native
// string.
VELM_ENGINE_EXPORT(jstring, nativeGetCurrentAreaName)(JNIEnv* env, jobject) {
    return guarded<jstring>(env, "nativeGetCurrentAreaName", nullptr,
                            [&] { return newJavaString(env, engine()->getCurrentAreaName()); });
}

VELM_ENGINE_EXPORT(jstring, nativeGetCurrentMapName)(JNIEnv* env, jobject) {
    return guarded<jstring>(env, "nativeGetCurrentMapName", nullptr,
                            [&] { return newJavaString(env, engine()->getCurrentMapName()); });
}

// The calibration exports go to the BearingCalculator singleton and not through engine().
// Starting, resetting, adding and counting therefore all act on one shared instance.
VELM_ENGINE_EXPORT(void, nativeStartCalibration)(JNIEnv* env, jobject) {
    guardedVoid(env, "nativeStartCalibration",
                [&] { Positioning::BearingCalculator::getInstance()->startCalibration(); });
}

VELM_ENGINE_EXPORT(void, nativeResetCalibration)(JNIEnv* env, jobject) {
    guardedVoid(env, "nativeResetCalibration",
                [&] { Positioning::BearingCalculator::getInstance()->resetCalibration(); });
}

// The host passes whole numbers only; 90 is recorded as 90.0f.
VELM_ENGINE_EXPORT(void, nativeAddCalibrationCount)(JNIEnv* env, jobject, jint bearing) {
    guardedVoid(env, "nativeAddCalibrationCount", [&] {
        Positioning::BearingCalculator::getInstance()->addCalibrationCount(static_cast<float>(bearing));
    });
}

VELM_ENGINE_EXPORT(jint, nativeGetBearingRecordCount)(JNIEnv* env, jobject) {
    return guarded<jint>(env, "nativeGetBearingRecordCount", 0,
                         [&] { return Positioning::BearingCalculator::getInstance()->getBearingRecordCount(); });
}

VELM_ENGINE_EXPORT(jint, nativeGetDeviceFacing)(JNIEnv* env, jobject) {
    return guarded<jint>(env, "nativeGetDeviceFacing", 0, [&] { return engine()->getDeviceFacing(); });
}

// Fetches the indicators just to count them. The route may change before the host asks for the
// array, so the array's own length is the one to loop over.
VELM_ENGINE_EXPORT(jint, nativeGetRouteStepIndictorsSize)(JNIEnv* env, jobject) {
    return guarded<jint>(env, "nativeGetRouteStepIndictorsSize", 0,
                         [&] { return static_cast<jint>(engine()->getRouteStepIndictors().size()); });
}

VELM_ENGINE_EXPORT(jobjectArray, nativeGetRouteStepIndicators)(JNIEnv* env, jobject) {
    return guarded<jobjectArray>(env, "nativeGetRouteStepIndicators", nullptr, [&]() -> jobjectArray {
        // Plain auto gives this call its own list, so the array is built from one fixed set of
        // indicators even if the engine's changes meanwhile.
        const auto indicators = engine()->getRouteStepIndictors();
        LocalRef<jobjectArray> array = newRouteStepIndicatorArray(env, indicators);
        Platform::Log::debug(kTag, "nativeFilterVertexByDuration: %d", static_cast<int>(indicators.size()));
        return array.release();
    });
}

// Takes whole-number coordinates and turns them into a float point, so (120, 45) becomes (120.0,
// 45.0). Only the id of the area found goes back to Java; the area object itself stays native.
VELM_ENGINE_EXPORT(jint, nativeGetAreaIDByCoordinate)
(JNIEnv* env, jobject, jint x, jint y, jboolean topLevel, jint mapId) {
    return guarded<jint>(env, "nativeGetAreaIDByCoordinate", 0, [&] {
        const glm::vec2 point(static_cast<float>(x), static_cast<float>(y));
        return Routing::Utilities::getAreaByCoordinate(point, toBool(topLevel), mapId).getId();
    });
}

// Tests the engine's current path result, so the answer concerns the latest route it holds. The
// type is passed as a plain number.
VELM_ENGINE_EXPORT(jboolean, nativeCheckResultPathType)(JNIEnv* env, jobject, jint pathType) {
    return guarded<jboolean>(env, "nativeCheckResultPathType", JNI_FALSE,
                             [&] { return toJava(engine()->getPathResult().isIntersectPathType(pathType)); });
}

// Does more than answer: when at least one route is found, showFirstRouteIfAny also switches on
// the display of the current path result. The host learns only whether there was a route, and an
// empty result returns JNI_FALSE.
VELM_ENGINE_EXPORT(jboolean, nativeSearchPathFromPOIToPOI)(JNIEnv* env, jobject, jint fromPoi, jint toPoi) {
    return guarded<jboolean>(env, "nativeSearchPathFromPOIToPOI", JNI_FALSE, [&] {
        return toJava(showFirstRouteIfAny(engine()->searchPathFromPOIToPOI(fromPoi, toPoi, -1)));
    });
}

// Only the POI and the keep flag come from the host; the other arguments are fixed at -1. The
// result and the display switch work as in nativeSearchPathFromPOIToPOI.
VELM_ENGINE_EXPORT(jboolean, nativeSearchPathByPOI)(JNIEnv* env, jobject, jint poiId, jboolean keep) {
    return guarded<jboolean>(env, "nativeSearchPathByPOI", JNI_FALSE, [&] {
        return toJava(showFirstRouteIfAny(engine()->searchPathByPOI(-1, poiId, -1, toBool(keep))));
    });
}
