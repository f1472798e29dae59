/*
 * Turns native routes, vertices, floors and step lists into the Java objects the host receives. A
 * route list is built from path results, these from nodes, and these from full vertices with their
 * edges; edge ends are bare vertices holding just an id, which stops the conversion from following
 * the graph round in circles. A builder that fails clears the Java exception and returns an empty
 * reference, which is also the answer for a null vertex. The graph is read through raw pointers,
 * so the caller must keep it from changing until the conversion is done.
 */
#include "jni/JavaObjects.h"

namespace Velm::Jni {
namespace {

constexpr const char* kTag = "JniBridge";

void logMissing(JavaClass c, const char* member) {
    Platform::Log::debug(kTag, "%s.%s not found", javaClassName(c), member);
}

// An empty reference means the list could not be made, which callers must keep apart from a valid
// list without elements.
LocalRef<jobject> newArrayList(JNIEnv* env) {
    jclass cls = javaClass(env, JavaClass::ArrayList);
    jmethodID init = VELM_CACHED_METHOD(env, JavaClass::ArrayList, "<init>", "()V");
    if (!init) {
        logMissing(JavaClass::ArrayList, "<init>");
        return {};
    }
    LocalRef<jobject> list(env, env->NewObject(cls, init));
    if (clearPendingException(env, "ArrayList")) return {};
    return list;
}

// The boolean that add returns is ignored, because ArrayList.add answers true whenever it returns.
// Success is judged by the absence of an exception.
bool addToList(JNIEnv* env, jobject list, jobject element) {
    jmethodID add = VELM_CACHED_METHOD(env, JavaClass::ArrayList, "add", "(Ljava/lang/Object;)Z");
    if (!add) return false;
    env->CallBooleanMethod(list, add, element);
    return !clearPendingException(env, "ArrayList.add");
}

// One Java Edge per edge of the set, added to list.
bool addEdges(JNIEnv* env, jobject list, const Routing::EdgeSet& edges) {
    jclass cls = javaClass(env, JavaClass::Edge);
    jmethodID init =
        VELM_CACHED_METHOD(env, JavaClass::Edge, "<init>",
                           "(Lcom/quillory/kestramap/datamodel/Vertex;Lcom/quillory/kestramap/datamodel/Vertex;DDII)V");
    if (!init) {
        logMissing(JavaClass::Edge, "<init>");
        return false;
    }
    for (const Routing::Edge* e : edges) {
        // Only ids are carried over for the two ends. A full vertex here would convert its own
        // edges, reach this vertex again and never finish. Both references are local to the loop
        // body, so a vertex with many edges does not fill the local reference table.
        LocalRef<jobject> from = newBareVertex(env, e->getFromVertex());
        LocalRef<jobject> to = newBareVertex(env, e->getToVertex());
        // NewObject takes C varargs, and nothing checks them against the signature. The casts give
        // each argument the width the signature DDII expects; a wrong one would shift all that
        // follow.
        LocalRef<jobject> edge(
            env, env->NewObject(cls, init, from.get(), to.get(), static_cast<jdouble>(e->getWeight()),
                                static_cast<jdouble>(e->getDistance()), static_cast<jint>(e->getCondition()),
                                static_cast<jint>(e->getPathType())));
        // Edges added before the failure stay in the list, so a caller that gets false has to
        // discard the list, as newFullVertex does.
        if (clearPendingException(env, "Edge") || !edge) return false;
        if (!addToList(env, list, edge.get())) return false;
    }
    return true;
}

// Taking the argument as a jvalue lets one helper serve the int, float and object setters. A
// missing setter counts as failure here, so the vertex is not delivered with a field unset.
bool callSetter(JNIEnv* env, jobject object, jmethodID mid, const char* name, jvalue value) {
    if (!mid) {
        Platform::Log::debug(kTag, "Vertex.%s not found", name);
        return false;
    }
    env->CallVoidMethodA(object, mid, &value);
    return !clearPendingException(env, name);
}

} // namespace

LocalRef<jobject> newBareVertex(JNIEnv* env, const Routing::Vertex* vertex) {
    if (!vertex) return {};
    jclass cls = javaClass(env, JavaClass::Vertex);
    jmethodID init = VELM_CACHED_METHOD(env, JavaClass::Vertex, "<init>", "(I)V");
    if (!init) {
        logMissing(JavaClass::Vertex, "<init>");
        return {};
    }
    LocalRef<jobject> v(env, env->NewObject(cls, init, static_cast<jint>(vertex->getId())));
    if (clearPendingException(env, "Vertex")) return {};
    return v;
}

// Converts a vertex with its position, map and both edge lists. The lists are filled before the
// vertex is created, and any failure on the way gives an empty reference instead of a vertex with
// part of its edges.
LocalRef<jobject> newFullVertex(JNIEnv* env, const Routing::Vertex* vertex) {
    if (!vertex) return {};
    LocalRef<jobject> outgoing = newArrayList(env);
    LocalRef<jobject> incoming = newArrayList(env);
    if (!outgoing || !incoming) return {};
    if (!addEdges(env, outgoing.get(), vertex->getOutgoingEdges())) return {};
    if (!addEdges(env, incoming.get(), vertex->getIncomingEdges())) return {};
    LocalRef<jobject> v = newBareVertex(env, vertex);
    if (!v) return {};
    constexpr JavaClass V = JavaClass::Vertex;
    const jmethodID setFromEdges = VELM_CACHED_METHOD(env, V, "setFromEdges", "(Ljava/util/ArrayList;)V");
    const jmethodID setToEdges = VELM_CACHED_METHOD(env, V, "setToEdges", "(Ljava/util/ArrayList;)V");
    const jmethodID setX = VELM_CACHED_METHOD(env, V, "setX", "(F)V");
    const jmethodID setY = VELM_CACHED_METHOD(env, V, "setY", "(F)V");
    const jmethodID setZ = VELM_CACHED_METHOD(env, V, "setZ", "(F)V");
    const jmethodID setMapId = VELM_CACHED_METHOD(env, V, "setMapId", "(I)V");
    // Incoming edges go to setFromEdges and outgoing ones to setToEdges. An edge from 5 to 7 that
    // is outgoing at 5 and incoming at 7 thus appears in the to list of 5 and the from list of 7.
    // The chain stops at the first setter that fails.
    if (!callSetter(env, v.get(), setFromEdges, "setFromEdges", jvObject(incoming.get())) ||
        !callSetter(env, v.get(), setToEdges, "setToEdges", jvObject(outgoing.get())) ||
        !callSetter(env, v.get(), setX, "setX", jvFloat(vertex->getX())) ||
        !callSetter(env, v.get(), setY, "setY", jvFloat(vertex->getY())) ||
        !callSetter(env, v.get(), setZ, "setZ", jvFloat(vertex->getZ())) ||
        !callSetter(env, v.get(), setMapId, "setMapId", jvInt(vertex->getMapId())))
        return {};
    return v;
}

LocalRef<jobject> newPathResult(JNIEnv* env, const Routing::PathResult& route) {
    jclass nodeClass = javaClass(env, JavaClass::PathNode);
    jmethodID nodeCtor = VELM_CACHED_METHOD(env, JavaClass::PathNode, "<init>",
                                            "(Lcom/quillory/kestramap/datamodel/Vertex;Lcom/quillory/kestramap/"
                                            "datamodel/Vertex;Lcom/quillory/kestramap/datamodel/Vertex;)V");
    jclass resultClass = javaClass(env, JavaClass::PathResult);
    jmethodID resultCtor = VELM_CACHED_METHOD(env, JavaClass::PathResult, "<init>",
                                              "(Lcom/quillory/kestramap/datamodel/Vertex;Lcom/quillory/kestramap/"
                                              "datamodel/Vertex;Ljava/util/ArrayList;F)V");
    // Both constructors are needed, so they are checked before any vertex is converted. When both
    // are missing the log names PathNode.
    if (!nodeCtor || !resultCtor) {
        logMissing(nodeCtor ? JavaClass::PathResult : JavaClass::PathNode, "<init>");
        return {};
    }
    LocalRef<jobject> nodes = newArrayList(env);
    if (!nodes) return {};
    for (const Routing::PathNode& node : route.nodes) {
        // Vertices are converted afresh for each use. One that is current in one node and next in
        // another becomes two separate Java objects, so the host should compare ids and not
        // references.
        LocalRef<jobject> previous = newFullVertex(env, node.previous);
        LocalRef<jobject> next = newFullVertex(env, node.next);
        LocalRef<jobject> current = newFullVertex(env, node.current);
        // An empty reference is no sign of failure here, since a node may have a null previous or
        // next, and Java then receives null. Only a pending exception ends the conversion, as
        // NewObject must not be called with one.
        if (env->ExceptionCheck()) return {};
        LocalRef<jobject> jnode(env, env->NewObject(nodeClass, nodeCtor, previous.get(), next.get(), current.get()));
        if (clearPendingException(env, "PathNode") || !jnode) return {};
        // Looked up on the object's own class: a host subclass may carry the field.
        LocalRef<jclass> ownClass(env, env->GetObjectClass(jnode.get()));
        // A class without this field is logged and the node is kept, with the path type missing
        // from it. The field is an int, so the enum is cast.
        if (jfieldID field = findField(env, ownClass.get(), "nextPathType", "I")) {
            env->SetIntField(jnode.get(), field, static_cast<jint>(node.nextPathType));
        } else {
            logMissing(JavaClass::PathNode, "nextPathType");
        }
        if (!addToList(env, nodes.get(), jnode.get())) return {};
    }
    LocalRef<jobject> from = newFullVertex(env, route.from);
    LocalRef<jobject> to = newFullVertex(env, route.to);
    // The constructor declares the weight as a float, yet it is passed as a double: C varargs
    // promote float to double, and JNI reads it back that way. The other float parameters in this
    // code follow the same rule.
    LocalRef<jobject> result(env, env->NewObject(resultClass, resultCtor, from.get(), to.get(), nodes.get(),
                                                 static_cast<jdouble>(route.weight)));
    if (clearPendingException(env, "PathResult")) return {};
    return result;
}

// All or nothing: one route that cannot be converted drops the whole list, so the host does not
// get a shortened list whose indexes no longer match the engine's routes.
LocalRef<jobject> newRouteList(JNIEnv* env, const std::vector<Routing::PathResult>& routes) {
    LocalRef<jobject> list = newArrayList(env);
    if (!list) return {};
    for (const Routing::PathResult& route : routes) {
        LocalRef<jobject> r = newPathResult(env, route);
        if (!r) return {};
        if (!addToList(env, list.get(), r.get())) return {};
    }
    return list;
}

LocalRef<jobject> newCoord(JNIEnv* env, float scale, float rotation) {
    jclass cls = javaClass(env, JavaClass::Coord);
    jmethodID init = findMethod(env, cls, "<init>", "(FF)V");
    if (!init) {
        logMissing(JavaClass::Coord, "<init>");
        return {};
    }
    LocalRef<jobject> c(env, env->NewObject(cls, init, static_cast<jdouble>(scale), static_cast<jdouble>(rotation)));
    if (clearPendingException(env, "Coord")) return {};
    return c;
}

LocalRef<jobject> newDynamicFloor(JNIEnv* env, const Data::DynamicFloor& floor) {
    jclass cls = javaClass(env, JavaClass::DynamicFloor);
    jmethodID init = findMethod(env, cls, "<init>", "(ILjava/lang/String;Z)V");
    if (!init) {
        logMissing(JavaClass::DynamicFloor, "<init>");
        return {};
    }
    // The name is made first and its failure ends the call, so Java does not get a floor with a
    // null name.
    LocalRef<jstring> name(env, newJavaString(env, floor.getName()));
    if (!name) return {};
    LocalRef<jobject> f(env, env->NewObject(cls, init, static_cast<jint>(floor.getId()), name.get(),
                                            static_cast<jboolean>(floor.isDefault() ? JNI_TRUE : JNI_FALSE)));
    if (clearPendingException(env, "DynamicFloor")) return {};
    return f;
}

// Floors and names are passed as plain values through the record's own add methods, not as
// DynamicFloor objects. A record with two floors, one of them null, and names in three languages
// leads to one addFloorData call and three addAreaName calls.
LocalRef<jobject> newDynamicFloorData(JNIEnv* env, const Data::DynamicFloorData& record) {
    jclass cls = javaClass(env, JavaClass::DynamicFloorData);
    jmethodID init = findMethod(env, cls, "<init>", "(I)V");
    jmethodID addFloor = findMethod(env, cls, "addFloorData", "(ILjava/lang/String;Z)V");
    jmethodID addName = findMethod(env, cls, "addAreaName", "(ILjava/lang/String;)V");
    if (!init || !addFloor || !addName) {
        // Only the first missing member is named, in the order constructor, addFloorData,
        // addAreaName.
        logMissing(JavaClass::DynamicFloorData, !init ? "<init>" : (!addFloor ? "addFloorData" : "addAreaName"));
        return {};
    }
    LocalRef<jobject> data(env, env->NewObject(cls, init, static_cast<jint>(record.getId())));
    if (clearPendingException(env, "DynamicFloorData") || !data) return {};
    for (const Data::DynamicFloor* floor : record.getFloorVector()) {
        if (!floor) continue;
        LocalRef<jstring> name(env, newJavaString(env, floor->getName()));
        if (!name) return {};
        env->CallVoidMethod(data.get(), addFloor, static_cast<jint>(floor->getId()), name.get(),
                            static_cast<jboolean>(floor->isDefault() ? JNI_TRUE : JNI_FALSE));
        if (clearPendingException(env, "addFloorData")) return {};
    }
    for (const auto& [languageId, text] : record.getAreaName()) {
        LocalRef<jstring> jtext(env, newJavaString(env, text));
        if (!jtext) return {};
        env->CallVoidMethod(data.get(), addName, static_cast<jint>(languageId), jtext.get());
        if (clearPendingException(env, "addAreaName")) return {};
    }
    return data;
}

LocalRef<jobjectArray> newRouteStepIndicatorArray(JNIEnv* env,
                                                  const std::vector<Engine::CoreEngine::RouteStepIndicator>& list) {
    jclass cls = javaClass(env, JavaClass::RouteStepIndicator);
    jmethodID create = findStaticMethod(env, cls, "create",
                                        "(Ljava/lang/String;IFFFIII)Lcom/quillory/kestramap/core/RouteStepIndicator;");
    if (!create) {
        logMissing(JavaClass::RouteStepIndicator, "create");
        return {};
    }
    // The slots start as null and are filled by index, so the Java array keeps the order of the
    // native list. An empty list gives an array of length zero, not null.
    LocalRef<jobjectArray> array(env, env->NewObjectArray(static_cast<jsize>(list.size()), cls, nullptr));
    if (clearPendingException(env, "RouteStepIndicator[]") || !array) return {};
    for (size_t n = 0; n < list.size(); ++n) {
        const auto& r = list[n];
        LocalRef<jstring> name(env, newJavaString(env, r.name));
        if (!name) return {};
        LocalRef<jobject> item(
            env, env->CallStaticObjectMethod(cls, create, name.get(), static_cast<jint>(r.pathType),
                                             static_cast<jdouble>(r.position.x), static_cast<jdouble>(r.position.y),
                                             static_cast<jdouble>(r.position.z), static_cast<jint>(r.mapId),
                                             static_cast<jint>(r.nextMapId), static_cast<jint>(r.nodeValue)));
        if (clearPendingException(env, "RouteStepIndicator.create")) return {};
        // The item reference dies with the loop body; the array keeps the object alive from here
        // on. If create returns null without throwing, the slot simply stays null.
        env->SetObjectArrayElement(array.get(), static_cast<jsize>(n), item.get());
        if (clearPendingException(env, "RouteStepIndicator[]")) return {};
    }
    return array;
}

// Each pair holds a vertex id and a duration, in that order, and keeps its position in the array.
// As with the step indicators, an empty list gives an empty array, and one failing element drops
// the whole result.
LocalRef<jobjectArray> newVertexByDurationArray(JNIEnv* env, const std::vector<std::pair<int, float>>& list) {
    jclass cls = javaClass(env, JavaClass::VertexByDuration);
    jmethodID create = findStaticMethod(env, cls, "create", "(IF)Lcom/quillory/kestramap/core/VertexByDuration;");
    if (!create) {
        logMissing(JavaClass::VertexByDuration, "create");
        return {};
    }
    LocalRef<jobjectArray> array(env, env->NewObjectArray(static_cast<jsize>(list.size()), cls, nullptr));
    if (clearPendingException(env, "VertexByDuration[]") || !array) return {};
    for (size_t n = 0; n < list.size(); ++n) {
        Platform::Log::debug("JNICoreEngine", "vertDur.vertex->getId(): %d", list[n].first);
        Platform::Log::debug("JNICoreEngine", "vertDur.duration: %f", list[n].second);
        LocalRef<jobject> item(env, env->CallStaticObjectMethod(cls, create, static_cast<jint>(list[n].first),
                                                                static_cast<jdouble>(list[n].second)));
        if (clearPendingException(env, "VertexByDuration.create")) return {};
        env->SetObjectArrayElement(array.get(), static_cast<jsize>(n), item.get());
        if (clearPendingException(env, "VertexByDuration[]")) return {};
    }
    return array;
}

} // namespace Velm::Jni
