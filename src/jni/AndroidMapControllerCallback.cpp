/*
 * Turns the map's events into calls on one Java object. The constructor checks the object's class,
 * pins it with a global reference and looks up one method id per event. Each handler packs its
 * arguments into a jvalue array and goes through call, which fetches the current thread's
 * environment and invokes the method by its index. Events that carry an object build it first, and
 * are dropped when it can't be made. Without a listener or a method id, an event does nothing.
 */
#include "jni/AndroidMapControllerCallback.h"

#include "data/DynamicFloorData.h"
#include "jni/JavaObjects.h"
#include "jni/JniSupport.h"

namespace Velm::Jni {
namespace {

constexpr const char* kTag = "KestraMapController";

struct ListenerMethod {
    const char* name;
    const char* signature;
};

// Indexed by the Method enum, so both must keep the same order and length: kMapCoordUpdate is 2,
// and kMethods[2] is onMapCoordUpdate. A signature must also match the jvalue order its handler
// builds.
constexpr ListenerMethod kMethods[] = {
    {"onPOISelect", "(I)V"},
    {"onDeselectAllPOI", "()V"},
    {"onMapCoordUpdate", "(Lcom/quillory/kestramap/Coord;)V"},
    {"onMapSceneInitated", "()V"},
    {"onARPathDirectionUpdate", "(IF)V"},
    {"onInsideBuilding", "(Lcom/quillory/kestramap/DynamicFloorData;Z)V"},
};

} // namespace

AndroidMapControllerCallback::AndroidMapControllerCallback(JNIEnv* env, jobject object) {
    jclass cls = javaClass(env, JavaClass::KestraMapController);
    if (!cls) {
        Platform::Log::debug(kTag, "JNICoreEngine Listener Class Not found");
        return;
    }
    // The null test is needed because IsInstanceOf answers true for a null object.
    if (!object || !env->IsInstanceOf(object, cls)) {
        Platform::Log::write(Platform::LogPriority::Warn, kTag, "nativeInitial: the object is no KestraMapController");
        return;
    }
    listener = env->NewGlobalRef(object);
    // A method that isn't found silences its own event only; the others still work.
    for (int m = 0; m < kCount; ++m) {
        methods[m] = findMethod(env, cls, kMethods[m].name, kMethods[m].signature);
        if (!methods[m]) Platform::Log::debug(kTag, "%sMethodID Not found", kMethods[m].name);
    }
}

void AndroidMapControllerCallback::call(Method m, const jvalue* args) {
    if (!listener || !methods[m]) return;
    JNIEnv* env = getJNIEnv();
    if (!env) return;
    env->CallVoidMethodA(listener, methods[m], args);
    clearPendingException(env, kMethods[m].name);
}

void AndroidMapControllerCallback::onPOISelect(int poiId) {
    const jvalue args[] = {jvInt(poiId)};
    call(kPOISelect, args);
}

void AndroidMapControllerCallback::onDeselectAllPOI() { call(kDeselectAllPOI, nullptr); }

void AndroidMapControllerCallback::onMapCoordUpdate(MapView::MapCoord coord) {
    // Tested here as well as in call, so no Java object is built for an event that nobody would
    // receive.
    if (!listener || !methods[kMapCoordUpdate]) return;
    JNIEnv* env = getJNIEnv();
    if (!env) return;
    LocalRef<jobject> c = newCoord(env, coord.scale, coord.rotation);
    if (!c) return;
    const jvalue args[] = {jvObject(c.get())};
    call(kMapCoordUpdate, args);
}

void AndroidMapControllerCallback::onMapSceneInitated() { call(kMapSceneInitated, nullptr); }

void AndroidMapControllerCallback::onARPathDirectionUpdate(int direction, float angle) {
    const jvalue args[] = {jvInt(direction), jvFloat(angle)};
    call(kARPathDirectionUpdate, args);
}

void AndroidMapControllerCallback::onInsideBuilding(Data::DynamicFloorData* building, bool userMovingMap) {
    if (!listener || !methods[kInsideBuilding]) return;
    if (!building) {
        Platform::Log::debug(kTag, "onInsideBuilding: no building");
        return;
    }
    JNIEnv* env = getJNIEnv();
    if (!env) return;
    LocalRef<jobject> report = newDynamicFloorData(env, *building);
    if (!report) return;
    const jvalue args[] = {jvObject(report.get()), jvBool(userMovingMap)};
    call(kInsideBuilding, args);
}

} // namespace Velm::Jni
