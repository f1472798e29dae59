/*
 * Holds the process-wide JNI state, namely the VM pointer and a table of global class references,
 * and the helpers that work on it. setJavaVM has to run before getJNIEnv can give an environment,
 * and cacheClasses should run on a thread whose class loader sees the application's classes;
 * javaClass fills remaining gaps on demand. Text crosses the border as UTF-16, with ill-formed
 * input replaced rather than refused. The lookups clear their own exceptions silently, while
 * clearPendingException also logs what it cleared.
 */
#include "jni/JniSupport.h"

#include <array>
#include <atomic>
#include <mutex>

namespace Velm::Jni {
namespace {

constexpr const char* kTag = "JniBridge";

// Atomic because threads of any origin read it in getJNIEnv while another may store it.
std::atomic<JavaVM*> gVM{nullptr};

// Detaches a thread that getJNIEnv attached, when the thread ends.
struct AttachedThread {
    // Stays null on threads that were already attached, so their attachment is left to whoever
    // made it.
    JavaVM* vm = nullptr;
    ~AttachedThread() {
        if (vm) vm->DetachCurrentThread();
    }
};
// One per thread; its destructor runs at thread exit, which meets the JNI rule that an attached
// native thread must detach before it ends.
thread_local AttachedThread tAttached;

// Indexed by JavaClass, so the order must match the enum exactly. A new class goes into both lists
// at the same position; a name left out here would still compile, shifting the later names and
// leaving a null at the end.
constexpr std::array<const char*, static_cast<size_t>(JavaClass::Count)> kClassNames = {
    "com/quillory/kestramap/core/CoreEngineListener",
    "com/quillory/kestramap/KestraMapConfig",
    "com/quillory/kestramap/KestraMapController",
    "com/quillory/kestramap/tts/AndroidTTSManagerBridge",
    "com/kestra/mapsdk/app/KestraMapFragment",
    "com/quillory/kestramap/sensor/MotionManager",
    "com/quillory/kestramap/analytics/AnalyticsLogger",
    "com/quillory/kestramap/Coord",
    "com/quillory/kestramap/DynamicFloorData",
    "com/quillory/kestramap/DynamicFloor",
    "com/quillory/kestramap/datamodel/Vertex",
    "com/quillory/kestramap/datamodel/Edge",
    "com/quillory/kestramap/datamodel/PathNode",
    "com/quillory/kestramap/datamodel/PathResult",
    "com/quillory/kestramap/core/VertexByDuration",
    "com/quillory/kestramap/core/RouteStepIndicator",
    "com/quillory/kestramap/datamodel/NativeMapConfig",
    "com/kestra/mapsdk/location/KestraBeacon",
    "java/util/ArrayList",
    "java/util/List",
    "java/util/HashMap",
    "java/lang/Integer",
    "java/lang/Long",
    "java/lang/Double",
    "java/lang/Float",
    "java/lang/Boolean",
};

// Guards gClasses. A null entry there means not resolved so far, whether never tried or not found.
std::mutex gClassMutex;
std::array<jclass, static_cast<size_t>(JavaClass::Count)> gClasses{};

// FindClass gives a local reference, valid only on this thread and until the native call returns,
// so a global one is made for the table and the local one is released.
jclass resolveGlobal(JNIEnv* env, const char* name) {
    LocalRef<jclass> local(env, env->FindClass(name));
    if (env->ExceptionCheck()) {
        // NoClassDefFoundError: the service is simply absent.
        env->ExceptionClear();
        return nullptr;
    }
    if (!local) return nullptr;
    return static_cast<jclass>(env->NewGlobalRef(local.get()));
}

// Expects a code point that is not a surrogate; utf16ToUtf8 replaces lone ones first. U+20AC, for
// example, takes the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

constexpr char32_t kReplacement = 0xFFFD;

} // namespace

void setJavaVM(JavaVM* vm) { gVM.store(vm, std::memory_order_release); }
JavaVM* getJavaVM() { return gVM.load(std::memory_order_acquire); }

// Attaches a thread at most once: after that GetEnv succeeds and the first return is taken. The
// environment belongs to the calling thread and must not be handed to another.
JNIEnv* getJNIEnv() {
    JavaVM* vm = getJavaVM();
    if (!vm) return nullptr;
    JNIEnv* env = nullptr;
    const jint state = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (state == JNI_OK) return env;
    if (state != JNI_EDETACHED) {
        Platform::Log::write(Platform::LogPriority::Error, kTag, "getJNIEnv: GetEnv failed (%d)", state);
        return nullptr;
    }
    JavaVMAttachArgs args;
    args.version = JNI_VERSION_1_6;
    args.name = const_cast<char*>("getJNIEnv");
    args.group = nullptr;
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), &args) != JNI_OK) {
        Platform::Log::write(Platform::LogPriority::Error, kTag, "getJNIEnv: AttachCurrentThread failed");
        return nullptr;
    }
    // Recorded only after a successful attach, since this is what makes the thread detach at its
    // end.
    tAttached.vm = vm;
    return env;
}

// Decodes one sequence per pass and emits one or two units. F0 9F 98 80 gives U+1F600 and leaves
// as D83D DE00. Malformed input never stops the conversion: each pass consumes at least one byte,
// so the loop ends.
std::u16string utf8ToUtf16(const std::string& text) {
    std::u16string out;
    // Enough for any input, as no sequence yields more units than it has bytes.
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        // These defaults serve a byte that cannot start a sequence: it is skipped alone and
        // becomes one U+FFFD.
        char32_t cp = kReplacement;
        size_t len = 1;
        if (b < 0x80) {
            // C0 and C1 could only begin overlong forms, and F5 and above would exceed U+10FFFF,
            // so none of them counts as a lead byte.
            cp = b;
        } else if (b >= 0xC2 && b <= 0xF4) {
            const size_t need = b < 0xE0 ? 2 : (b < 0xF0 ? 3 : 4);
            char32_t v = b & (need == 2 ? 0x1F : (need == 3 ? 0x0F : 0x07));
            size_t k = 1;
            // Stops early at the end of the text or at a byte that does not fit, leaving k as the
            // number of bytes accepted. E2 82 41 stops with k = 2, giving one U+FFFD, and 41 is
            // then read afresh as "A".
            for (; k < need && i + k < n; ++k) {
                const unsigned char c = s[i + k];
                if ((c & 0xC0) != 0x80) break;
                // Reject overlong forms, surrogates and values past U+10FFFF at the second byte.
                if (k == 1) {
                    if ((b == 0xE0 && c < 0xA0) || (b == 0xED && c > 0x9F) || (b == 0xF0 && c < 0x90) ||
                        (b == 0xF4 && c > 0x8F))
                        break;
                }
                v = (v << 6) | (c & 0x3F);
            }
            if (k == need) {
                cp = v;
                len = need;
            } else {
                len = k; // the maximal ill-formed prefix becomes one replacement
            }
        }
        i += len;
        // Code points beyond the BMP need a surrogate pair: the upper ten bits of the reduced
        // value go into the first unit, the lower ten into the second.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

// Joins surrogate pairs and replaces each lone surrogate by U+FFFD. D83D DE00 gives 0x10000 +
// (0x3D << 10) + 0x200 = U+1F600.
std::string utf16ToUtf8(const char16_t* units, size_t count) {
    std::string out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
                const char32_t cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00);
                appendUtf8(out, cp);
                // The low surrogate has been consumed with the high one; without this step it
                // would be seen again as a lone one.
                ++i;
            } else {
                appendUtf8(out, kReplacement);
            }
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

std::string jstring2string(JNIEnv* env, jstring text) {
    if (!env || !text) return std::string();
    // The length is taken separately because the characters from GetStringChars need not end in a
    // zero, and a Java string may contain zeros itself.
    const jsize length = env->GetStringLength(text);
    if (clearPendingException(env, "jstring2string")) return std::string();
    const jchar* chars = env->GetStringChars(text, nullptr);
    if (!chars) {
        clearPendingException(env, "jstring2string");
        return std::string();
    }
    static_assert(sizeof(jchar) == sizeof(char16_t), "jchar is a UTF-16 unit");
    std::string out = utf16ToUtf8(reinterpret_cast<const char16_t*>(chars), static_cast<size_t>(length));
    env->ReleaseStringChars(text, chars);
    return out;
}

// Goes through NewString rather than NewStringUTF, which expects modified UTF-8 and does not take
// standard 4-byte sequences. The explicit length keeps embedded zeros. The caller owns the local
// reference.
jstring newJavaString(JNIEnv* env, const std::string& text) {
    if (!env) return nullptr;
    const std::u16string units = utf8ToUtf16(text);
    jstring s = env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
    if (clearPendingException(env, "newJavaString")) return nullptr;
    return s;
}

// The throwable is fetched first and the exception cleared next, because toString may not be
// called while one is pending.
bool clearPendingException(JNIEnv* env, const char* where) {
    if (!env || !env->ExceptionCheck()) return false;
    LocalRef<jthrowable> thrown(env, env->ExceptionOccurred());
    env->ExceptionClear();
    std::string description = "unknown";
    if (thrown) {
        LocalRef<jclass> cls(env, env->GetObjectClass(thrown.get()));
        jmethodID toString = env->GetMethodID(cls.get(), "toString", "()Ljava/lang/String;");
        // Describing the exception can itself fail; the description then stays "unknown".
        if (!env->ExceptionCheck() && toString) {
            LocalRef<jstring> text(env, static_cast<jstring>(env->CallObjectMethod(thrown.get(), toString)));
            if (!env->ExceptionCheck()) {
                description = jstring2string(env, text.get());
            }
        }
        // Removes an exception raised by the lookup or by toString, so that nothing is pending on
        // return.
        env->ExceptionClear();
    }
    Platform::Log::write(Platform::LogPriority::Warn, kTag, "%s: Java exception cleared: %s", where,
                         description.c_str());
    return true;
}

const char* javaClassName(JavaClass c) { return kClassNames[static_cast<size_t>(c)]; }

// Fills only empty slots, so a repeated call retries the missing classes and keeps the references
// already held.
void cacheClasses(JNIEnv* env) {
    if (!env) return;
    std::lock_guard<std::mutex> lock(gClassMutex);
    for (size_t i = 0; i < gClasses.size(); ++i) {
        if (!gClasses[i]) gClasses[i] = resolveGlobal(env, kClassNames[i]);
    }
}

// A jclass obtained from javaClass earlier is no longer valid after this; a later javaClass call
// resolves the class again.
void releaseClasses(JNIEnv* env) {
    if (!env) return;
    std::lock_guard<std::mutex> lock(gClassMutex);
    for (jclass& c : gClasses) {
        if (c) env->DeleteGlobalRef(c);
        c = nullptr;
    }
}

// Returns the table's own global reference, which callers must not delete. A failed lookup leaves
// the slot null and is tried again on the next call.
jclass javaClass(JNIEnv* env, JavaClass c) {
    if (!env) return nullptr;
    std::lock_guard<std::mutex> lock(gClassMutex);
    jclass& slot = gClasses[static_cast<size_t>(c)];
    if (!slot) slot = resolveGlobal(env, kClassNames[static_cast<size_t>(c)]);
    return slot;
}

// Two threads may both find the slot empty and look the method up; they store the same id, so no
// lock is needed.
jmethodID cachedMethod(JNIEnv* env, JavaClass c, const char* name, const char* signature,
                       std::atomic<jmethodID>& slot) {
    jmethodID id = slot.load(std::memory_order_acquire);
    if (id) return id;
    id = findMethod(env, javaClass(env, c), name, signature);
    if (id) slot.store(id, std::memory_order_release);
    return id;
}

// Clears the NoSuchMethodError without logging, so callers can probe for an optional method and
// report its absence themselves. Constructors are found under the name "<init>".
jmethodID findMethod(JNIEnv* env, jclass cls, const char* name, const char* signature) {
    if (!env || !cls) return nullptr;
    jmethodID id = env->GetMethodID(cls, name, signature);
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return nullptr;
    }
    return id;
}

jmethodID findStaticMethod(JNIEnv* env, jclass cls, const char* name, const char* signature) {
    if (!env || !cls) return nullptr;
    jmethodID id = env->GetStaticMethodID(cls, name, signature);
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return nullptr;
    }
    return id;
}

// Instance fields only, since GetFieldID does not find static ones.
jfieldID findField(JNIEnv* env, jclass cls, const char* name, const char* signature) {
    if (!env || !cls) return nullptr;
    jfieldID id = env->GetFieldID(cls, name, signature);
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return nullptr;
    }
    return id;
}

// Needs no environment, so it can report a failure that happens before one was obtained.
void logEscapedException(const char* where, const char* what) {
    Platform::Log::write(Platform::LogPriority::Error, kTag, "%s: %s", where, what);
}

} // namespace Velm::Jni
