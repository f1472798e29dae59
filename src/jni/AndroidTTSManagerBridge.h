#pragma once
// The engine's spoken step texts forwarded to the host's speech service, an
// AndroidTTSManagerBridge object; the service also tells its language.
#include <jni.h>

#include "engine/TTSManagerBridge.h"

namespace Velm::Jni {

class AndroidTTSManagerBridge : public Engine::TTSManagerBridge {
public:
    AndroidTTSManagerBridge(JNIEnv* env, jobject speaker);
    ~AndroidTTSManagerBridge() override;
    AndroidTTSManagerBridge(const AndroidTTSManagerBridge&) = delete;
    AndroidTTSManagerBridge& operator=(const AndroidTTSManagerBridge&) = delete;

    bool isBound() const { return speaker != nullptr; }

    void onTTSMessageReceived(const std::string& text, bool flush, bool interrupt) override;
    std::string getLanguage() override;

    // A Java string as UTF-8 ("" for null).
    static std::string jstring2string(JNIEnv* env, jstring text);

private:
    jobject speaker = nullptr;
    jmethodID onMessage = nullptr;
    jmethodID language = nullptr;
};

} // namespace Velm::Jni
