/*
 * Speaks to the host's Java speech service on the engine's behalf. The constructor accepts an
 * object of the expected class only, holds it by a global reference until destruction and looks up
 * its two methods separately, so one can work without the other. Outgoing text becomes a Java
 * string for the call, while the language comes back as a Java string and is converted to
 * std::string. With no bound object or no environment, messages are dropped and the language is
 * "".
 */
#include "jni/AndroidTTSManagerBridge.h"

#include "jni/JniSupport.h"

namespace Velm::Jni {
namespace {
constexpr const char* kTag = "JNITTSManager";
}

AndroidTTSManagerBridge::AndroidTTSManagerBridge(JNIEnv* env, jobject object) {
    jclass cls = javaClass(env, JavaClass::AndroidTTSManagerBridge);
    if (!cls) {
        Platform::Log::debug(kTag, "AndroidTTSManagerBridge Class Not found");
        return;
    }
    if (!object || !env->IsInstanceOf(object, cls)) {
        Platform::Log::write(Platform::LogPriority::Warn, kTag,
                             "nativeInitial: the object is no AndroidTTSManagerBridge");
        return;
    }
    speaker = env->NewGlobalRef(object);
    onMessage = findMethod(env, cls, "onTTSMessageReceived", "(Ljava/lang/String;ZZ)V");
    if (!onMessage) Platform::Log::debug(kTag, "onTTSMessageReceivedMethodID Not found");
    language = findMethod(env, cls, "getLanguage", "()Ljava/lang/String;");
    if (!language) Platform::Log::debug(kTag, "getLanguageMethodID Not found");
}

AndroidTTSManagerBridge::~AndroidTTSManagerBridge() {
    if (!speaker) return;
    if (JNIEnv* env = getJNIEnv()) env->DeleteGlobalRef(speaker);
}

void AndroidTTSManagerBridge::onTTSMessageReceived(const std::string& text, bool flush, bool interrupt) {
    if (!speaker || !onMessage) return;
    JNIEnv* env = getJNIEnv();
    if (!env) return;
    Platform::Log::debug(kTag, "onTTSMessageReceived");
    LocalRef<jstring> jtext(env, newJavaString(env, text));
    if (!jtext) return;
    // The Java signature is (String, boolean, boolean), so flush must stay before interrupt;
    // variadic arguments aren't checked by the compiler.
    env->CallVoidMethod(speaker, onMessage, jtext.get(), static_cast<jboolean>(flush ? JNI_TRUE : JNI_FALSE),
                        static_cast<jboolean>(interrupt ? JNI_TRUE : JNI_FALSE));
    clearPendingException(env, "onTTSMessageReceived");
}

std::string AndroidTTSManagerBridge::getLanguage() {
    if (!speaker || !language) return std::string();
    JNIEnv* env = getJNIEnv();
    if (!env) return std::string();
    LocalRef<jstring> code(env, static_cast<jstring>(env->CallObjectMethod(speaker, language)));
    // Must precede the conversion, as JNI string calls aren't allowed while an exception is
    // pending.
    if (clearPendingException(env, "getLanguage")) return std::string();
    return Jni::jstring2string(env, code.get());
}

std::string AndroidTTSManagerBridge::jstring2string(JNIEnv* env, jstring text) {
    // The Jni:: prefix picks the namespace function; without it this member would call itself
    // forever.
    return Jni::jstring2string(env, text);
}

} // namespace Velm::Jni
