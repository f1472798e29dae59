/*
 * Carries calls from the core to static methods and singletons of the Java host and turns the
 * answers into C++ values. The text calls share callFragmentText, the sensor calls share
 * readSensor, and logEvent fills a HashMap with values made by boxValue. A call fetches the
 * thread's environment, then the cached class, then the method id, and clears a Java exception
 * before it uses the result, because most JNI functions may not run with one pending. New
 * references sit in LocalRef, so early returns release them; the jclass values belong to the class
 * cache and must not be deleted here.
 */
#include "jni/JniHostServices.h"

#include <type_traits>

#include "jni/JniSupport.h"

namespace Velm::Jni {
namespace {

// Tag for the messages written here; exceptions cleared through clearPendingException are logged
// under the tag of JniSupport.cpp instead.
constexpr const char* kTag = "JniWrapper";

// Calls a static (String, String) -> String method of the fragment class.
std::optional<std::string> callFragmentText(const char* method, const char* signature, const std::string& a,
                                            const std::string& b, bool secondAsBytes) {
    // An empty optional means the call could not be made or threw, while an empty string is an
    // answer from the host. Callers that fall back to a default depend on that difference.
    JNIEnv* env = getJNIEnv();
    if (!env) return std::nullopt;
    jclass cls = javaClass(env, JavaClass::KestraMapFragment);
    // The class needs no check of its own: findStaticMethod answers null for a null class.
    jmethodID mid = findStaticMethod(env, cls, method, signature);
    if (!mid) {
        Platform::Log::debug(kTag, "%s not found", method);
        return std::nullopt;
    }
    LocalRef<jstring> first(env, newJavaString(env, a));
    if (!first) return std::nullopt;
    // Declared as jobject because the second argument is either a byte array or a string; the
    // method's signature must agree with secondAsBytes.
    LocalRef<jobject> second;
    if (secondAsBytes) {
        // The UTF-8 bytes themselves, without a terminator.
        jbyteArray bytes = env->NewByteArray(static_cast<jsize>(b.size()));
        if (clearPendingException(env, method) || !bytes) return std::nullopt;
        // Ownership passes to second before the copy, so the return after a failed copy still
        // releases the array.
        second = LocalRef<jobject>(env, bytes);
        env->SetByteArrayRegion(bytes, 0, static_cast<jsize>(b.size()), reinterpret_cast<const jbyte*>(b.data()));
        if (clearPendingException(env, method)) return std::nullopt;
    } else {
        second = LocalRef<jobject>(env, newJavaString(env, b));
        if (!second) return std::nullopt;
    }
    LocalRef<jstring> answer(env,
                             static_cast<jstring>(env->CallStaticObjectMethod(cls, mid, first.get(), second.get())));
    // The exception check comes before the null check: a throwing call also yields null, and would
    // otherwise be reported as an empty text.
    if (clearPendingException(env, method)) return std::nullopt;
    if (!answer) {
        // The host promises text; a null is taken as "nothing stored".
        Platform::Log::debug(kTag, "%s returned null", method);
        return std::string();
    }
    return jstring2string(env, answer.get());
}

// The motion sensor singleton: getInstance(), or getInstance(Context) with a null context.
LocalRef<jobject> motionManager(JNIEnv* env, jclass cls) {
    // The overload without arguments is preferred. If it exists but throws, the search ends there
    // with an empty reference; the Context overload is tried only when the first one is missing.
    // The result may also be null without an exception, which readSensor checks.
    if (jmethodID get = findStaticMethod(env, cls, "getInstance", "()Lcom/quillory/kestramap/sensor/MotionManager;")) {
        LocalRef<jobject> m(env, env->CallStaticObjectMethod(cls, get));
        if (!clearPendingException(env, "MotionManager.getInstance")) return m;
        return {};
    }
    if (jmethodID get = findStaticMethod(env, cls, "getInstance",
                                         "(Landroid/content/Context;)Lcom/quillory/kestramap/sensor/MotionManager;")) {
        LocalRef<jobject> m(env, env->CallStaticObjectMethod(cls, get, static_cast<jobject>(nullptr)));
        if (!clearPendingException(env, "MotionManager.getInstance")) return m;
    }
    return {};
}

// Calls a no-argument method returning float[] on the motion manager and copies its first N
// values. A null array, a short array or an exception gives an empty optional, so a caller never
// receives a partly filled reading.
template <size_t N>
std::optional<std::array<float, N>> readSensor(const char* method) {
    JNIEnv* env = getJNIEnv();
    if (!env) return std::nullopt;
    jclass cls = javaClass(env, JavaClass::MotionManager);
    if (!cls) return std::nullopt;
    LocalRef<jobject> manager = motionManager(env, cls);
    jmethodID mid = findMethod(env, cls, method, "()[F");
    // Both lookups leave no exception pending, so one test after them covers a missing instance
    // and a missing method.
    if (!manager || !mid) return std::nullopt;
    LocalRef<jfloatArray> values(env, static_cast<jfloatArray>(env->CallObjectMethod(manager.get(), mid)));
    if (clearPendingException(env, method) || !values) return std::nullopt;
    // Longer arrays are accepted: with N = 3, an array of 4 floats yields its first 3, and one of
    // 2 floats is refused. The check also keeps the region copy below within bounds.
    if (env->GetArrayLength(values.get()) < static_cast<jsize>(N)) {
        Platform::Log::debug(kTag, "%s: fewer than %zu values", method, N);
        return std::nullopt;
    }
    std::array<float, N> out{};
    env->GetFloatArrayRegion(values.get(), 0, static_cast<jsize>(N), out.data());
    if (clearPendingException(env, method)) return std::nullopt;
    return out;
}

// One parameter value boxed as the host's map expects it.
jobject boxValue(JNIEnv* env, const Host::HostValue& value) {
    // The visitor is instantiated once for each type the variant can hold, and if constexpr keeps
    // just the branch for that type. The result is a new local reference owned by the caller, or
    // null when the class, valueOf or the allocation fails.
    return std::visit(
        [env](const auto& v) -> jobject {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return newJavaString(env, v);
            } else {
                JavaClass box;
                const char* signature;
                if constexpr (std::is_same_v<T, int32_t>) {
                    box = JavaClass::Integer, signature = "(I)Ljava/lang/Integer;";
                } else if constexpr (std::is_same_v<T, int64_t>) {
                    box = JavaClass::Long, signature = "(J)Ljava/lang/Long;";
                } else if constexpr (std::is_same_v<T, double>) {
                    box = JavaClass::Double, signature = "(D)Ljava/lang/Double;";
                } else if constexpr (std::is_same_v<T, float>) {
                    box = JavaClass::Float, signature = "(F)Ljava/lang/Float;";
                } else {
                    // The last branch takes whatever the tests above did not match. A type added
                    // to HostValue needs its own branch here and in the call below, or it would be
                    // treated as a Boolean.
                    box = JavaClass::Boolean, signature = "(Z)Ljava/lang/Boolean;";
                }
                jclass cls = javaClass(env, box);
                jmethodID valueOf = findStaticMethod(env, cls, "valueOf", signature);
                if (!valueOf) return nullptr;
                // The argument must have exactly the type named in the signature, since a varargs
                // call cannot check it: an int64_t passed where (I) is declared would be misread.
                jobject boxed;
                if constexpr (std::is_same_v<T, int32_t>) {
                    boxed = env->CallStaticObjectMethod(cls, valueOf, static_cast<jint>(v));
                } else if constexpr (std::is_same_v<T, int64_t>) {
                    boxed = env->CallStaticObjectMethod(cls, valueOf, static_cast<jlong>(v));
                } else if constexpr (std::is_same_v<T, double>) {
                    boxed = env->CallStaticObjectMethod(cls, valueOf, static_cast<jdouble>(v));
                } else if constexpr (std::is_same_v<T, float>) {
                    // Varargs promote float; the JVM reads the double as the float argument.
                    boxed = env->CallStaticObjectMethod(cls, valueOf, static_cast<jdouble>(v));
                } else {
                    boxed = env->CallStaticObjectMethod(cls, valueOf, static_cast<jboolean>(v ? JNI_TRUE : JNI_FALSE));
                }
                if (clearPendingException(env, "logEvent box")) return nullptr;
                return boxed;
            }
        },
        value);
}

} // namespace

std::optional<std::string> JniHostServices::getUserDefaultString(const std::string& key,
                                                                 const std::string& defaultValue) {
    return callFragmentText("getUserDefaultString", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;", key,
                            defaultValue, false);
}

// The value travels as a byte array and so skips the UTF-16 conversion: ill-formed UTF-8 reaches
// Java unchanged, whereas the key would have such bytes replaced by U+FFFD.
std::optional<std::string> JniHostServices::setUserDefaultString(const std::string& key, const std::string& value) {
    return callFragmentText("setUserDefaultString", "(Ljava/lang/String;[B)Ljava/lang/String;", key, value, true);
}

std::optional<std::string> JniHostServices::getLocalizedStringWithSpecifiedLanguage(const std::string& key,
                                                                                    const std::string& languageCode) {
    return callFragmentText("getLocalizedStringWithSpecifiedLanguage",
                            "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;", key, languageCode, false);
}

std::optional<std::array<float, 3>> JniHostServices::getOrientation() { return readSensor<3>("getOrientation"); }

std::optional<std::array<float, 4>> JniHostServices::getQuaternion() { return readSensor<4>("getQuaternion"); }

// The result tells whether the analytics logger could be reached, not whether the event was
// recorded. It is false until the logger instance is in hand; after that a failure loses the event
// or a parameter and the answer stays true.
bool JniHostServices::logEvent(const std::string& eventName, const Host::HostParameters& parameters) {
    JNIEnv* env = getJNIEnv();
    if (!env) return false;
    jclass loggerClass = javaClass(env, JavaClass::AnalyticsLogger);
    if (!loggerClass) return false; // the core logs "AnalyticsLogger not found"
    jmethodID getInstance =
        findStaticMethod(env, loggerClass, "getInstance", "()Lcom/quillory/kestramap/analytics/AnalyticsLogger;");
    jmethodID log = findMethod(env, loggerClass, "logEvent", "(Ljava/lang/String;Ljava/util/Map;)V");
    if (!getInstance || !log) return false;
    LocalRef<jobject> logger(env, env->CallStaticObjectMethod(loggerClass, getInstance));
    if (clearPendingException(env, "AnalyticsLogger.getInstance") || !logger) return false;
    LocalRef<jstring> name(env, newJavaString(env, eventName));
    if (!name) return true;

    jclass mapClass = javaClass(env, JavaClass::HashMap);
    jmethodID init = findMethod(env, mapClass, "<init>", "()V");
    jmethodID put = findMethod(env, mapClass, "put", "(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;");
    // This one test also covers a missing HashMap class, for which both lookups give null.
    if (!init || !put) {
        Platform::Log::debug(kTag, "HashMap not found");
        return true;
    }
    LocalRef<jobject> map(env, env->NewObject(mapClass, init));
    if (clearPendingException(env, "logEvent HashMap") || !map) return true;
    for (const auto& [key, value] : parameters) {
        // Key, value and previous entry are released at the end of each pass, so a large parameter
        // set does not fill the VM's local reference table.
        LocalRef<jstring> jkey(env, newJavaString(env, key));
        LocalRef<jobject> jvalue(env, boxValue(env, value));
        // A parameter that cannot be converted is left out, and the event is still sent with the
        // others.
        if (!jkey || !jvalue) continue;
        // Map.put returns the value formerly stored under the key, which is a new local reference
        // whenever it is not null and so needs an owner.
        LocalRef<jobject> previous(env, env->CallObjectMethod(map.get(), put, jkey.get(), jvalue.get()));
        if (clearPendingException(env, "logEvent put")) return true;
    }
    env->CallVoidMethod(logger.get(), log, name.get(), map.get());
    // An exception thrown by the host's logger ends here, so it neither reaches the core nor
    // changes the answer.
    clearPendingException(env, "AnalyticsLogger.logEvent");
    return true;
}

} // namespace Velm::Jni
