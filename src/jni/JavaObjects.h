#pragma once
// Core records turned into the host's Java objects. Each function returns a new
// local reference owned by the caller, or null (with no exception pending) when
// a class, constructor or allocation is missing; the failure is logged.
#include <jni.h>

#include <utility>
#include <vector>

#include "data/DynamicFloorData.h"
#include "engine/CoreEngine.h"
#include "jni/JniSupport.h"
#include "routing/PathResult.h"
#include "routing/Vertex.h"

namespace Velm::Jni {

// A Vertex carrying only its id (the ends of a Java Edge).
LocalRef<jobject> newBareVertex(JNIEnv* env, const Routing::Vertex* vertex);
// A Vertex with its position, map, outgoing edges (setToEdges) and incoming edges (setFromEdges).
LocalRef<jobject> newFullVertex(JNIEnv* env, const Routing::Vertex* vertex);
// An ArrayList of PathResult objects, one per route in order.
LocalRef<jobject> newRouteList(JNIEnv* env, const std::vector<Routing::PathResult>& routes);
LocalRef<jobject> newPathResult(JNIEnv* env, const Routing::PathResult& route);
// A Coord from a map coordinate's scale and rotation.
LocalRef<jobject> newCoord(JNIEnv* env, float scale, float rotation);
// A DynamicFloor (id, name, default flag).
LocalRef<jobject> newDynamicFloor(JNIEnv* env, const Data::DynamicFloor& floor);
// A DynamicFloorData with its floors and area names (ascending language id).
LocalRef<jobject> newDynamicFloorData(JNIEnv* env, const Data::DynamicFloorData& record);
// Arrays of the engine's route step indicators and of (vertex id, duration) pairs.
LocalRef<jobjectArray> newRouteStepIndicatorArray(JNIEnv* env,
                                                  const std::vector<Engine::CoreEngine::RouteStepIndicator>& list);
LocalRef<jobjectArray> newVertexByDurationArray(JNIEnv* env, const std::vector<std::pair<int, float>>& list);

} // namespace Velm::Jni
