#pragma once
// Shared pieces of the exports: the singletons they reach (null only when the
// process ran out of memory at start-up) and the engine configuration edit.
#include <jni.h>

#include "data/DataManager.h"
#include "engine/CoreEngine.h"
#include "jni/JniSupport.h"

// An export under its JNI name; C linkage and default visibility.
#define VELM_JNI_EXPORT(returnType, name) extern "C" JNIEXPORT returnType JNICALL name

namespace Velm::Jni {

inline Engine::CoreEngine* engine() { return Engine::CoreEngine::getInstance(); }
inline DataManager* store() { return DataManager::getInstance(); }

inline bool toBool(jboolean v) { return v != JNI_FALSE; }
inline jboolean toJava(bool v) { return v ? JNI_TRUE : JNI_FALSE; }

// Changes one field of the host's map configuration. The copy starts from the
// map configuration itself rather than from getConfig: while the AR scene runs
// getConfig answers the AR configuration, whose defaults would otherwise be
// written over every setting the host made.
template <typename Change>
void editConfig(Change&& change) {
    Engine::CoreEngine* e = engine();
    if (!e) return;
    Engine::CoreEngine::Config config = e->getHostConfig();
    change(config);
    e->setConfig(config);
}

// The configuration in effect (the AR one while the AR scene runs).
inline Engine::CoreEngine::Config currentConfig() {
    Engine::CoreEngine* e = engine();
    return e ? e->getConfig() : Engine::CoreEngine::Config();
}

// Whether a route was found; a found route becomes the one shown.
bool showFirstRouteIfAny(const std::vector<Routing::PathResult>& routes);

// The location export shared by the engine and the map configuration classes.
void indoorLocationUpdate(jint beaconType, jdouble x, jdouble y, jdouble z, jint mapId);

} // namespace Velm::Jni
