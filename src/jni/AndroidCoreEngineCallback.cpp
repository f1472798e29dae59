/*
 * Forwards engine events to a Java listener through JNI. The constructor takes a global reference
 * to the listener and looks its methods up once; each event then packs its arguments and goes
 * through call, which fetches the JNI environment, invokes the method and clears what it threw. An
 * event whose method was not found is dropped without affecting the others. CoreEngineCallback's
 * own version of the initial event goes to a static Java method instead.
 */
#include "jni/AndroidCoreEngineCallback.h"

#include "jni/JniSupport.h"

namespace Velm::Jni {
namespace {

constexpr const char* kTag = "JNICoreEngine";

// The signature is a JVM descriptor: "(DD)V" takes two doubles and returns nothing. It has to
// agree with the jvalue array the matching event builds, because CallVoidMethodA reads the values
// by it.
struct ListenerMethod {
    const char* name;
    const char* signature;
};

// In the order the constructor looks them up.
constexpr ListenerMethod kMethods[] = {
    {"onEngineInitialDone", "()V"},
    {"onEntryLiftDetected", "(DD)V"},
    {"onEntryShuttleBusDetected", "(DD)V"},
    {"onArrivalDestination", "()V"},
    {"onBypassDestination", "()V"},
    {"onResetBypassDest", "()V"},
    {"onReroute", "()V"},
    {"onClearSearchResult", "()V"},
    {"onStepStepMessageUpdate", "(ILjava/lang/String;Ljava/lang/String;Ljava/lang/String;FF)V"},
    {"onMapModeChanged", "(I)V"},
    {"onPathTypeChecked", "(IIIIIII)V"},
    {"onShopNearByPromoMessage", "(II)V"},
    {"onCameraFacedDown", "()V"},
    {"onCameraFacedFront", "()V"},
    {"onShouldShowCalibrationMaskLayer", "()V"},
    {"onCalibratingStatusIndexChange", "(I)V"},
};

} // namespace

AndroidCoreEngineCallback::AndroidCoreEngineCallback(JNIEnv* env, jobject object) {
    // Checks the number of rows but not their order. A Method value indexes both kMethods and
    // methods, so inserting or moving a row means changing the enumeration in the same way.
    static_assert(sizeof(kMethods) / sizeof(kMethods[0]) == kMethodCount, "one entry per method");
    jclass cls = javaClass(env, JavaClass::CoreEngineListener);
    if (!cls) {
        Platform::Log::debug(kTag, "JNICoreEngine Listener Class Not found");
        return;
    }
    // The method IDs below come from cls and may only be used on an instance of it, so any other
    // object is turned away first.
    if (!object || !env->IsInstanceOf(object, cls)) {
        Platform::Log::write(Platform::LogPriority::Warn, kTag, "nativeInitial: the object is no CoreEngineListener");
        return;
    }
    // The reference passed in is valid only during the current native call; the global one can be
    // used later and from other threads.
    listener = env->NewGlobalRef(object);
    for (int m = 0; m < kMethodCount; ++m) {
        methods[m] = findMethod(env, cls, kMethods[m].name, kMethods[m].signature);
        if (!methods[m]) Platform::Log::debug(kTag, "%sMethodID Not found", kMethods[m].name);
        // Sent as soon as its own ID has been looked up, while later rows are still to come.
        // During construction the call reaches this class's version, even if a derived class
        // overrides it.
        if (m == kEngineInitialDone) onEngineInitialDone();
    }
}

AndroidCoreEngineCallback::~AndroidCoreEngineCallback() {
    if (!listener) return;
    // A JNIEnv belongs to one thread, and the destructor may run on another than the constructor
    // did, so it is fetched anew and not stored.
    if (JNIEnv* env = getJNIEnv()) env->DeleteGlobalRef(listener);
}

// args must hold one value for each parameter in the method's signature, in that order, or be null
// when it takes none. A null logLine sends the event without a log entry.
void AndroidCoreEngineCallback::call(Method m, const char* logLine, const jvalue* args) {
    if (!listener || !methods[m]) return;
    JNIEnv* env = getJNIEnv();
    if (!env) return;
    if (logLine) Platform::Log::debug(kTag, "%s", logLine);
    env->CallVoidMethodA(listener, methods[m], args);
    // A throwing listener must not poison the engine's next JNI call.
    clearPendingException(env, kMethods[m].name);
}

void AndroidCoreEngineCallback::onEngineInitialDone() { call(kEngineInitialDone, "onEngineInitialDone", nullptr); }

void AndroidCoreEngineCallback::onEntryLiftDetected(double x, double y) {
    const jvalue args[] = {jvDouble(x), jvDouble(y)};
    call(kEntryLiftDetected, "onEntryLiftDetectedCallback", args);
}

void AndroidCoreEngineCallback::onEntryShuttleBusDetected(double x, double y) {
    const jvalue args[] = {jvDouble(x), jvDouble(y)};
    call(kEntryShuttleBusDetected, "onEntryShuttleBusDetected", args);
}

void AndroidCoreEngineCallback::onArrivalDestination() { call(kArrivalDestination, "onArrivalDestination", nullptr); }
void AndroidCoreEngineCallback::onBypassDestination() { call(kBypassDestination, "onBypassDestination", nullptr); }
void AndroidCoreEngineCallback::onResetBypassDest() { call(kResetBypassDest, "onResetBypassDest", nullptr); }
void AndroidCoreEngineCallback::onReroute() { call(kReroute, "onReroute", nullptr); }
void AndroidCoreEngineCallback::onClearSearchResult() { call(kClearSearchResult, "onClearSearchResult", nullptr); }

void AndroidCoreEngineCallback::onStepStepMessageUpdate(int navigationStep, std::string text, std::string subText,
                                                        std::string icon, float distanceA, float distanceB) {
    // Repeats the tests of call so that no Java strings are created for an event that cannot be
    // delivered.
    if (!listener || !methods[kStepMessageUpdate]) return;
    JNIEnv* env = getJNIEnv();
    if (!env) return;
    // These have to stay in scope until call returns, since args holds only the raw references
    // taken from them.
    LocalRef<jstring> jtext(env, newJavaString(env, text));
    LocalRef<jstring> jsub(env, newJavaString(env, subText));
    LocalRef<jstring> jicon(env, newJavaString(env, icon));
    const jvalue args[] = {jvInt(navigationStep), jvObject(jtext.get()), jvObject(jsub.get()),
                           jvObject(jicon.get()), jvFloat(distanceA),    jvFloat(distanceB)};
    call(kStepMessageUpdate, "onStepStepMessageUpdate", args);
}

void AndroidCoreEngineCallback::onMapModeChanged(int mapMode) {
    const jvalue args[] = {jvInt(mapMode)};
    call(kMapModeChanged, "onMapModeChanged", args);
}

void AndroidCoreEngineCallback::onPathTypeChecked(Engine::CoreEngine::PathType transitType, int turnAfterTransit,
                                                  int destinationMapId, int areaId,
                                                  Engine::CoreEngine::PathType typeAfterTransit, int followingMapId,
                                                  int followingAreaId) {
    // All seven values are ints, so neither the compiler nor the signature would notice two of
    // them swapped; the order here is what the Java method receives.
    const jvalue args[] = {jvInt(transitType),      jvInt(turnAfterTransit), jvInt(destinationMapId), jvInt(areaId),
                           jvInt(typeAfterTransit), jvInt(followingMapId),   jvInt(followingAreaId)};
    call(kPathTypeChecked, "onPathTypeChecked", args);
}

void AndroidCoreEngineCallback::onShopNearByPromoMessage(int promotionId, int referenceId) {
    const jvalue args[] = {jvInt(promotionId), jvInt(referenceId)};
    call(kShopNearByPromoMessage, "onShopNearByPromoMessage", args);
}

// The camera and calibration events pass no log line, so a delivered one leaves no debug entry.
void AndroidCoreEngineCallback::onCameraFacedFront() { call(kCameraFacedFront, nullptr, nullptr); }
void AndroidCoreEngineCallback::onCameraFacedDown() { call(kCameraFacedDown, nullptr, nullptr); }
void AndroidCoreEngineCallback::onShouldShowCalibrationMaskLayer() {
    call(kShouldShowCalibrationMaskLayer, nullptr, nullptr);
}
void AndroidCoreEngineCallback::onCalibratingStatusIndexChange(int index) {
    const jvalue args[] = {jvInt(index)};
    call(kCalibratingStatusIndexChange, nullptr, args);
}

// Needs no listener object, since the target is a static method; when the method is not found,
// nothing is reported.
void CoreEngineCallback::onEngineInitialDone() {
    JNIEnv* env = getJNIEnv();
    if (!env) return;
    jclass cls = javaClass(env, JavaClass::KestraMapConfig);
    jmethodID mid = findStaticMethod(env, cls, "onMapEngineInitialFinish", "()V");
    if (!mid) return;
    env->CallStaticVoidMethod(cls, mid);
    // An exception left pending would make most further JNI calls on this thread invalid.
    clearPendingException(env, "onMapEngineInitialFinish");
}

} // namespace Velm::Jni
