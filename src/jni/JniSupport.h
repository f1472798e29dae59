#pragma once
// The bridge's contact with the Java VM: the process VM and per-thread
// environments, UTF-8 <-> Java string conversion through UTF-16, pending
// exception checks, local reference ownership and the class cache.
#include <jni.h>

#include <atomic>
#include <exception>
#include <string>
#include <utility>

#include "host/GuardedHostCall.h"
#include "platform/Log.h"

namespace Velm::Jni {

// Stores the process VM (from JNI_OnLoad or the map configuration's init).
void setJavaVM(JavaVM* vm);
JavaVM* getJavaVM();

// The calling thread's environment. A thread not yet known to the VM is attached
// (JNI 1.6, thread name "getJNIEnv", no thread group) and detached again when it
// ends. Null when no VM is stored or the attach fails.
JNIEnv* getJNIEnv();

// A Java string's text as UTF-8, read through its UTF-16 characters so that
// characters outside the BMP arrive as 4-byte sequences; null gives "".
std::string jstring2string(JNIEnv* env, jstring text);
// A new Java string from UTF-8 text (ill-formed bytes become U+FFFD). Null only
// when the VM cannot allocate it; the exception is then cleared and logged.
jstring newJavaString(JNIEnv* env, const std::string& text);

// The UTF-16 <-> UTF-8 conversions themselves.
std::u16string utf8ToUtf16(const std::string& text);
std::string utf16ToUtf8(const char16_t* units, size_t count);

// True when a Java exception is pending: it is described in the log under
// "JniBridge" with `where`, and cleared, so that the caller can return its
// neutral value and further JNI calls are legal.
bool clearPendingException(JNIEnv* env, const char* where);

// Owns one local reference.
template <typename T = jobject>
class LocalRef {
public:
    LocalRef() = default;
    LocalRef(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
    ~LocalRef() { reset(); }
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;
    LocalRef(LocalRef&& o) noexcept : env_(o.env_), ref_(o.release()) {}
    LocalRef& operator=(LocalRef&& o) noexcept {
        if (this != &o) {
            reset();
            env_ = o.env_;
            ref_ = o.release();
        }
        return *this;
    }
    T get() const { return ref_; }
    explicit operator bool() const { return ref_ != nullptr; }
    T release() {
        T r = ref_;
        ref_ = nullptr;
        return r;
    }
    void reset() {
        if (ref_ && env_) env_->DeleteLocalRef(ref_);
        ref_ = nullptr;
    }

private:
    JNIEnv* env_ = nullptr;
    T ref_ = nullptr;
};

// Classes the bridge uses, resolved once as global references while the library
// loads: a thread attached later from native code resolves classes through the
// system loader only, which on Android does not see the application's classes.
enum class JavaClass {
    CoreEngineListener,
    KestraMapConfig,
    KestraMapController,
    AndroidTTSManagerBridge,
    KestraMapFragment,
    MotionManager,
    AnalyticsLogger,
    Coord,
    DynamicFloorData,
    DynamicFloor,
    Vertex,
    Edge,
    PathNode,
    PathResult,
    VertexByDuration,
    RouteStepIndicator,
    NativeMapConfig,
    KestraBeacon,
    ArrayList,
    List,
    HashMap,
    Integer,
    Long,
    Double,
    Float,
    Boolean,
    Count
};

// The JNI name ("com/quillory/kestramap/Coord").
const char* javaClassName(JavaClass c);
// Resolves every class once; a missing class is left null (it is logged when used).
void cacheClasses(JNIEnv* env);
// Drops the global references (library unload).
void releaseClasses(JNIEnv* env);
// The cached class; before the cache is filled, or for a class the cache could
// not resolve, a lookup through FindClass (cached on success). Null when missing,
// with no exception pending.
jclass javaClass(JNIEnv* env, JavaClass c);

// A method of a cached class, looked up once into slot: the id stays valid while
// the class is held. A failed lookup is not remembered.
jmethodID cachedMethod(JNIEnv* env, JavaClass c, const char* name, const char* signature, std::atomic<jmethodID>& slot);
// The same with a slot of the call site's own.
#define VELM_CACHED_METHOD(env, javaClassId, name, signature)                      \
    ([&] {                                                                         \
        static std::atomic<jmethodID> slot{nullptr};                               \
        return ::Velm::Jni::cachedMethod(env, javaClassId, name, signature, slot); \
    }())

// Method and field lookups that leave no exception pending; null when missing.
jmethodID findMethod(JNIEnv* env, jclass cls, const char* name, const char* signature);
jmethodID findStaticMethod(JNIEnv* env, jclass cls, const char* name, const char* signature);
jfieldID findField(JNIEnv* env, jclass cls, const char* name, const char* signature);

// One JNI argument, for the Call...MethodA forms.
inline jvalue jvInt(jint v) {
    jvalue j;
    j.i = v;
    return j;
}
inline jvalue jvFloat(jfloat v) {
    jvalue j;
    j.f = v;
    return j;
}
inline jvalue jvDouble(jdouble v) {
    jvalue j;
    j.d = v;
    return j;
}
inline jvalue jvBool(bool v) {
    jvalue j;
    j.z = v ? JNI_TRUE : JNI_FALSE;
    return j;
}
inline jvalue jvObject(jobject v) {
    jvalue j;
    j.l = v;
    return j;
}

// An exception stopped where no guard below applies (library load).
void logEscapedException(const char* where, const char* what);

// Runs an export's body through the host-boundary guard: no C++ exception
// leaves it, and a Java exception left pending by the body is cleared. Either
// gives the neutral value, with a log line.
template <typename R, typename F>
R guarded(JNIEnv* env, const char* where, R neutral, F&& body) noexcept {
    R result = Host::guardedHostCall(
        "JniBridge", [where] { return std::string(where); }, "stopped", neutral, [&] { return body(); });
    if (clearPendingException(env, where)) return neutral;
    return result;
}

template <typename F>
void guardedVoid(JNIEnv* env, const char* where, F&& body) noexcept {
    guarded<bool>(env, where, false, [&] {
        body();
        return true;
    });
}

} // namespace Velm::Jni
