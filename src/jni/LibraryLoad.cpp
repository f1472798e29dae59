// Library load: the process VM, the class cache and the process singletons,
// before any host call.
#include <memory>

#include "data/DataManager.h"
#include "data/LocalizationManager.h"
#include "host/AnalyticsLogger.h"
#include "jni/JniHostServices.h"
#include "jni/JniSupport.h"

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    using namespace Velm;
    try {
        Jni::setJavaVM(vm);
        JNIEnv* env = nullptr;
        if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
        // Resolved here, on the thread that loads the library, whose class loader sees the host's classes.
        Jni::cacheClasses(env);
        Host::setHostServices(std::make_shared<Jni::JniHostServices>());
        DataManager::getInstance();
        LocalizationManager::getInstance();
        Host::AnalyticsLogger::getInstance();
    } catch (const std::exception& e) {
        Jni::logEscapedException("JNI_OnLoad", e.what());
    } catch (...) {
        Jni::logEscapedException("JNI_OnLoad", "unknown exception");
    }
    return JNI_VERSION_1_6;
}
