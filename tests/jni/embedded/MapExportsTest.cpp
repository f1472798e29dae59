// The map exports against a stand-in map scene inside an in-process JVM: Java
// objects read by their own classes, calls from a host thread carried over to
// the engine thread, and the map events that reach the Java listener.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "data/DynamicFloorData.h"
#include "jni/AndroidMapControllerCallback.h"
#include "jni/JniSupport.h"
#include "mapview/MapController.h"
#include "mapview/RecordingMapScene.h"
#include "platform/Stage.h"
#include "platform/TaskQueue.h"

extern "C" {
// The JVM finds these exports by name, so the test declares them by hand. With C linkage the
// linker does not compare parameter types: a signature that drifts from the definition still links
// and then passes wrong arguments.
jfloat Java_com_quillory_kestramap_KestraMapController_nativeScaleForBounds(JNIEnv*, jobject, jobject, jobject);
void Java_com_quillory_kestramap_KestraMapController_nativeSetSelectedPOIId(JNIEnv*, jobject, jint);
jint Java_com_quillory_kestramap_KestraMapController_nativeGetCurrentFloorId(JNIEnv*, jobject);
void Java_com_quillory_kestramap_KestraMapController_nativeSetFocusPOIIds(JNIEnv*, jobject, jobject);
}

namespace Velm::Testing {
namespace {

using Jni::LocalRef;
using MapView::MapController;

// A JNIEnv belongs to one thread, so it is asked for at each use and not kept. The host thread
// below gets its own one this way.
JNIEnv* env() { return Jni::getJNIEnv(); }

// A Java exception stays pending until it is cleared, and most JNI calls are not allowed while one
// is pending, so the tests call this after steps that may throw. The assertion ends only this
// helper; the test itself goes on with a recorded failure.
void settled() { ASSERT_FALSE(Jni::clearPendingException(env(), "test")) << "Java exception in the test's call"; }

// Builds a Java object through a constructor of four floats. The signature must be "(FFFF)V",
// because the variadic NewObject reads its arguments by the types the method ID was looked up
// with.
LocalRef<jobject> make(const char* className, const char* signature, float a, float b, float c, float d) {
    LocalRef<jclass> cls(env(), env()->FindClass(className));
    jmethodID init = env()->GetMethodID(cls.get(), "<init>", signature);
    LocalRef<jobject> o(env(), env()->NewObject(cls.get(), init, a, b, c, d));
    settled();
    return o;
}

class MapExportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's own thread plays the engine thread, so exports called from it need no other
        // thread to drain the queue.
        Platform::TaskQueue::engine().setEngineThread(std::this_thread::get_id());
        MapController::getInstance()->reset();
        MapController::getInstance()->setMapScene(scene);
    }
    void TearDown() override {
        MapController::getInstance()->reset();
        // The queue is shared by the whole process; a task left in it would otherwise run in a
        // later test.
        Platform::TaskQueue::engine().clear();
    }
    // GoogleTest builds a new fixture for each test, so the list of recorded calls starts empty.
    std::shared_ptr<RecordingMapScene> scene = std::make_shared<RecordingMapScene>();
};

// The two arguments are of unrelated Java classes, so the field lookup has to start from each
// object's own class.
TEST_F(MapExportsTest, BoundsAndPaddingAreReadFromTheirOwnClasses) {
    LocalRef<jobject> bounds = make("com/quillory/kestramap/Bounds", "(FFFF)V", 100, 200, 500, 600);
    LocalRef<jobject> padding = make("velm/jnitest/Inset", "(FFFF)V", 10, 20, 30, 40);
    const float scale = Java_com_quillory_kestramap_KestraMapController_nativeScaleForBounds(
        env(), nullptr, bounds.get(), padding.get());
    // Venue pixels (100, 200)-(500, 600) are floor points (50, 900)-(250, 700) in the stand-in scene.
    const float expected = MapController::getInstance()->scaleForBounds(Platform::Rect(50, 700, 200, 200),
                                                                        MapView::Padding{10, 20, 30, 40});
    EXPECT_FLOAT_EQ(scale, expected);
    // The same padding in reverse order must give another scale; otherwise the check above could
    // not tell whether the four sides were mixed up.
    EXPECT_NE(scale, MapController::getInstance()->scaleForBounds(Platform::Rect(50, 700, 200, 200),
                                                                  MapView::Padding{40, 30, 20, 10}));
    // A missing object, or one without the fields, answers "no scale".
    const float none = std::numeric_limits<float>::max();
    EXPECT_EQ(
        Java_com_quillory_kestramap_KestraMapController_nativeScaleForBounds(env(), nullptr, nullptr, padding.get()),
        none);
    // A String is a real object but has none of the padding fields, so this covers the failed
    // lookup as opposed to the null above.
    LocalRef<jstring> notABox(env(), Jni::newJavaString(env(), "bounds"));
    EXPECT_EQ(Java_com_quillory_kestramap_KestraMapController_nativeScaleForBounds(env(), nullptr, bounds.get(),
                                                                                   notABox.get()),
              none);
}

TEST_F(MapExportsTest, HostThreadCallsRunOnTheEngineThreadInOrder) {
    std::atomic<bool> done{false};
    // Starts at -1, so the 7 expected below can only come from the answer to the question.
    std::atomic<int> floorSeen{-1};
    std::thread host([&] {
        Java_com_quillory_kestramap_KestraMapController_nativeSetSelectedPOIId(env(), nullptr, 42);
        // A question waits for the engine thread, after the call posted before it.
        floorSeen = Java_com_quillory_kestramap_KestraMapController_nativeGetCurrentFloorId(env(), nullptr);
        done = true;
    });
    // This thread has to keep draining while the host thread waits for its answer. Joining first
    // would block the one thread that can give it. The 50 ms limit lets the loop look at the flag
    // again.
    while (!done) {
        Platform::TaskQueue::engine().drainUntil([&] { return done.load(); }, std::chrono::milliseconds(50));
    }
    host.join();
    EXPECT_EQ(floorSeen, 7);
    // Read after the join, so the recorder is no longer in use by another thread. The question
    // leaves no entry of its own, only the posted selection does.
    ASSERT_EQ(scene->calls.size(), 1u);
    EXPECT_EQ(scene->calls[0], "setSelectedPOIId 42");
}

TEST_F(MapExportsTest, FocusListSkipsNullsAndOtherTypes) {
    LocalRef<jclass> listClass(env(), env()->FindClass("java/util/ArrayList"));
    LocalRef<jobject> list(env(),
                           env()->NewObject(listClass.get(), env()->GetMethodID(listClass.get(), "<init>", "()V")));
    // Generics are erased in the class file, so the method takes a plain Object. That is what lets
    // a String and a null into the list.
    jmethodID add = env()->GetMethodID(listClass.get(), "add", "(Ljava/lang/Object;)Z");
    LocalRef<jclass> integerClass(env(), env()->FindClass("java/lang/Integer"));
    jmethodID valueOf = env()->GetStaticMethodID(integerClass.get(), "valueOf", "(I)Ljava/lang/Integer;");
    settled();
    LocalRef<jobject> three(env(), env()->CallStaticObjectMethod(integerClass.get(), valueOf, 3));
    settled();
    LocalRef<jobject> five(env(), env()->CallStaticObjectMethod(integerClass.get(), valueOf, 5));
    settled();
    LocalRef<jstring> word(env(), Jni::newJavaString(env(), "x"));
    settled();
    // The casts give the four items one common type, which the braced list needs. The unusable
    // items sit between the two numbers, so stopping at the first bad one would lose the 5.
    for (jobject item : {three.get(), static_cast<jobject>(nullptr), static_cast<jobject>(word.get()), five.get()}) {
        env()->CallBooleanMethod(list.get(), add, item);
        settled();
    }
    Java_com_quillory_kestramap_KestraMapController_nativeSetFocusPOIIds(env(), nullptr, list.get());
    EXPECT_EQ(MapController::getInstance()->getFocusPOIIds(), (std::vector<int>{3, 5}));
    // A null list clears the focus and does not leave the earlier {3, 5} in place.
    Java_com_quillory_kestramap_KestraMapController_nativeSetFocusPOIIds(env(), nullptr, nullptr);
    EXPECT_TRUE(MapController::getInstance()->getFocusPOIIds().empty());
}

TEST_F(MapExportsTest, MapEventsFromTheEngineThreadReachTheListener) {
    LocalRef<jclass> cls(env(), env()->FindClass("com/quillory/kestramap/KestraMapController"));
    LocalRef<jobject> listener(env(), env()->NewObject(cls.get(), env()->GetMethodID(cls.get(), "<init>", "()V")));
    settled();
    // The callback is made with this thread's environment but is used from another thread below,
    // where that environment is not valid.
    Jni::AndroidMapControllerCallback callback(env(), listener.get());
    ASSERT_TRUE(callback.isBound());
    std::thread engineThread([&] {
        MapView::MapCoord coord;
        coord.scale = 2.0f;
        coord.rotation = 30.0f;
        callback.onMapCoordUpdate(coord);
        callback.onPOISelect(12);
        // The building refers to the floor by address, so the floor has to live until the call has
        // returned.
        Data::DynamicFloor floor(27, "L8", true);
        Data::DynamicFloorData building(3, {{1, "T1"}}, {&floor}, {});
        callback.onInsideBuilding(&building, true);
        // Leaving a building without data adds no event: the expected list below ends with the
        // entry for building 3.
        callback.onInsideBuilding(nullptr, false);
    });
    engineThread.join();
    jmethodID events = env()->GetMethodID(cls.get(), "events", "()Ljava/util/List;");
    LocalRef<jobject> list(env(), env()->CallObjectMethod(listener.get(), events));
    settled();
    LocalRef<jclass> objectClass(env(), env()->FindClass("java/lang/Object"));
    // Looked up on Object, yet the call is virtual, so the list's own text form is returned, with
    // its entries in order between brackets.
    jmethodID toString = env()->GetMethodID(objectClass.get(), "toString", "()Ljava/lang/String;");
    LocalRef<jstring> text(env(), static_cast<jstring>(env()->CallObjectMethod(list.get(), toString)));
    settled();
    EXPECT_EQ(Jni::jstring2string(env(), text.get()),
              "[onMapCoordUpdate 2.0 30.0, onPOISelect 12, onInsideBuilding 3 true]");
}

} // namespace
} // namespace Velm::Testing
