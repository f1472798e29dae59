// The bridge inside a JVM created in this process: callbacks from native
// threads (attached, then detached when the thread ends), the Java objects the
// exports cannot reach yet, and the analytics boxing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "host/AnalyticsLogger.h"
#include "jni/AndroidCoreEngineCallback.h"
#include "jni/JavaObjects.h"
#include "jni/JniHostServices.h"
#include "jni/JniSupport.h"
#include "support/LogCapture.h"

namespace Velm::Testing {
namespace {

using Jni::LocalRef;

// Filled in by JvmEnvironment before the first test. A JNIEnv belongs to one thread, so gEnv may
// be used only on the thread that created the JVM; worker threads ask Jni::getJNIEnv for their
// own.
JavaVM* gVm = nullptr;
JNIEnv* gEnv = nullptr;

// Creates the one JVM that all tests here share. A process cannot reliably create a second one, so
// this is a global environment and not a fixture.
class JvmEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        const char* classpath = std::getenv("VELM_JNI_CLASSPATH");
        ASSERT_NE(classpath, nullptr) << "VELM_JNI_CLASSPATH is not set";
        // The option below points into this string's buffer, so the string has to live until
        // JNI_CreateJavaVM returns.
        std::string cp = std::string("-Djava.class.path=") + classpath;
        JavaVMOption options[] = {{const_cast<char*>(cp.c_str()), nullptr},
                                  {const_cast<char*>("-Xcheck:jni"), nullptr},
                                  {const_cast<char*>("-Xrs"), nullptr}};
        JavaVMInitArgs args;
        args.version = JNI_VERSION_1_6;
        args.nOptions = 3;
        args.options = options;
        // With JNI_FALSE an option the JVM does not know makes creation fail instead of being
        // silently dropped.
        args.ignoreUnrecognized = JNI_FALSE;
        ASSERT_EQ(JNI_CreateJavaVM(&gVm, reinterpret_cast<void**>(&gEnv), &args), JNI_OK);
        // The bridge gets the VM and its classes before any test runs, on the thread that owns
        // gEnv.
        Jni::setJavaVM(gVm);
        Jni::cacheClasses(gEnv);
    }
};

// Registered during static initialisation, ahead of RUN_ALL_TESTS. GoogleTest takes ownership of
// the object, so it is not deleted here.
const auto* const gJvm = ::testing::AddGlobalTestEnvironment(new JvmEnvironment);

// The test's own calls into Java; each checks for an exception afterwards, as
// -Xcheck:jni requires of every caller.
void settled() { ASSERT_FALSE(Jni::clearPendingException(gEnv, "test")) << "Java exception in the test's call"; }

// Calls an instance method by name. R selects the JNI call and must agree with the return type in
// the signature: void, jint, jfloat and jboolean have branches, and other types are taken as
// object references. The arguments go through C varargs unchecked, so their types must match the
// signature too. An object result is a local reference that the caller should wrap in a LocalRef.
template <typename R, typename... A>
R call(jobject o, const char* name, const char* signature, A... args) {
    LocalRef<jclass> cls(gEnv, gEnv->GetObjectClass(o));
    jmethodID m = gEnv->GetMethodID(cls.get(), name, signature);
    // A failed lookup leaves an exception pending, and it has to be cleared before the next
    // ordinary JNI call.
    settled();
    if constexpr (std::is_same_v<R, void>) {
        gEnv->CallVoidMethod(o, m, args...);
        settled();
    } else {
        R r;
        if constexpr (std::is_same_v<R, jint>)
            r = gEnv->CallIntMethod(o, m, args...);
        else if constexpr (std::is_same_v<R, jfloat>)
            r = gEnv->CallFloatMethod(o, m, args...);
        else if constexpr (std::is_same_v<R, jboolean>)
            r = gEnv->CallBooleanMethod(o, m, args...);
        else
            r = static_cast<R>(gEnv->CallObjectMethod(o, m, args...));
        settled();
        return r;
    }
}

// The static counterpart of call, found by class name with slashes as FindClass wants it. Only
// jint and object results are handled.
template <typename R, typename... A>
R callStatic(const char* className, const char* name, const char* signature, A... args) {
    LocalRef<jclass> cls(gEnv, gEnv->FindClass(className));
    jmethodID m = gEnv->GetStaticMethodID(cls.get(), name, signature);
    settled();
    R r;
    if constexpr (std::is_same_v<R, jint>)
        r = gEnv->CallStaticIntMethod(cls.get(), m, args...);
    else
        r = static_cast<R>(gEnv->CallStaticObjectMethod(cls.get(), m, args...));
    settled();
    return r;
}

// Needs a constructor without arguments, which is what the "()V" signature looks up.
LocalRef<jobject> newObject(const char* className) {
    LocalRef<jclass> cls(gEnv, gEnv->FindClass(className));
    jmethodID init = gEnv->GetMethodID(cls.get(), "<init>", "()V");
    LocalRef<jobject> o(gEnv, gEnv->NewObject(cls.get(), init));
    settled();
    return o;
}

// When used inline as text(x).get(), the temporary holds the reference until the end of the full
// expression, so it lasts for the Java call it is passed to.
LocalRef<jstring> text(const std::string& t) { return LocalRef<jstring>(gEnv, Jni::newJavaString(gEnv, t)); }

std::string toText(jobject o) {
    LocalRef<jstring> s(gEnv, call<jstring>(o, "toString", "()Ljava/lang/String;"));
    return Jni::jstring2string(gEnv, s.get());
}

// Asks a Java helper for the count, since only the JVM knows which threads are still attached to
// it.
int liveThreadsNamed(const char* name) {
    return callStatic<jint>("velm/jnitest/Threads", "named", "(Ljava/lang/String;)I", text(name).get());
}

TEST(EmbeddedJvmTest, TextReachesJavaAsUtf16AndComesBackExactly) {
    // ASCII, three-byte and four-byte UTF-8 sequences and the empty string, each of which must
    // survive the trip there and back.
    const std::string texts[] = {"Gate A1", "\xE5\x80\x99\xE6\xA9\x9F\xE6\xA8\x93", "\xF0\x9F\x98\x80 \xF0\xA0\x80\x80",
                                 ""};
    for (const std::string& t : texts) {
        LocalRef<jstring> j(gEnv, Jni::newJavaString(gEnv, t));
        ASSERT_TRUE(j);
        EXPECT_EQ(Jni::jstring2string(gEnv, j.get()), t);
    }
    // One emoji is one surrogate pair in Java, not the six bytes of modified UTF-8.
    LocalRef<jstring> emoji(gEnv, Jni::newJavaString(gEnv, "\xF0\x9F\x98\x80"));
    // GetStringLength counts UTF-16 units, so a single character outside the basic plane gives 2.
    EXPECT_EQ(gEnv->GetStringLength(emoji.get()), 2);
}

TEST(EmbeddedJvmTest, ListenerCalledFromNativeThreadsWhichAreDetachedWhenTheyEnd) {
    LocalRef<jobject> listener = newObject("com/quillory/kestramap/core/CoreEngine");
    Jni::AndroidCoreEngineCallback callback(gEnv, listener.get());
    ASSERT_TRUE(callback.isBound());
    auto count = [&](const char* event) {
        return call<jint>(listener.get(), "count", "(Ljava/lang/String;)I", text(event).get());
    };
    // By this point the listener has already been told once that the engine is ready, before any
    // worker starts.
    EXPECT_EQ(count("onEngineInitialDone"), 1);
    // From here on the Java listener throws on each onReroute, so every worker meets one
    // exception.
    call<void>(listener.get(), "throwFrom", "(Ljava/lang/String;)V", text("onReroute").get());

    LogCapture log;
    const std::string step = "\xE5\x88\xB0\xE9\x81\x94 \xF0\x9F\x98\x80";
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i) {
        // callback and step are captured by reference; they stay valid because the workers are
        // joined before the test ends.
        workers.emplace_back([&callback, &step] {
            callback.onReroute(); // throws in Java; cleared by the callback
            callback.onStepStepMessageUpdate(1, step, "", "icon", 1.5f, 2.5f);
            callback.onArrivalDestination();
            JNIEnv* env = Jni::getJNIEnv();
            EXPECT_NE(env, nullptr);
            // The two callbacks after onReroute also ran on this thread, so an exception left
            // pending would have disturbed them as well.
            if (env) {
                EXPECT_FALSE(env->ExceptionCheck());
            }
        });
    }
    // Joining comes first for two reasons: the event counts are final only then, and a thread is
    // detached only when it ends.
    for (std::thread& t : workers) t.join();

    EXPECT_EQ(count("onArrivalDestination"), 4);
    // The listener records the event even though it throws, so four workers give four entries and
    // four log lines.
    EXPECT_EQ(count("onReroute"), 4);
    EXPECT_EQ(
        log.count("onReroute: Java exception cleared: java.lang.IllegalStateException: listener failure in onReroute"),
        4u);
    LocalRef<jobject> events(gEnv, call<jobject>(listener.get(), "events", "()Ljava/util/List;"));
    const std::string dump = toText(events.get());
    // The empty third argument leaves two spaces in a row between the step text and "icon".
    const std::string expected = "onStepStepMessageUpdate 1 " + step + "  icon 1.5 2.5";
    size_t found = 0;
    // Counts the matches by searching again from one past the last hit. The workers interleave
    // freely, so the number of entries is checked and not their positions.
    for (size_t at = dump.find(expected); at != std::string::npos; at = dump.find(expected, at + 1)) ++found;
    EXPECT_EQ(found, 4u) << dump;
    // A worker that had stayed attached after its end would still be counted here.
    EXPECT_EQ(liveThreadsNamed("getJNIEnv"), 0);
}

TEST(EmbeddedJvmTest, CoordAndBuildingReport) {
    LocalRef<jobject> coord = Jni::newCoord(gEnv, 2.0f, 30.0f);
    ASSERT_TRUE(coord);
    EXPECT_FLOAT_EQ(call<jfloat>(coord.get(), "getScale", "()F"), 2.0f);
    EXPECT_FLOAT_EQ(call<jfloat>(coord.get(), "getRotation", "()F"), 30.0f);

    Data::DynamicFloor lower(26, "L7", false);
    Data::DynamicFloor upper(27, "L8 \xF0\x9F\x98\x80", true);
    // The record refers to the floors by pointer, so lower and upper must outlive it. A null sits
    // between them to show that it is skipped.
    Data::DynamicFloorData record(5, {{3, "\xE4\xB8\x80\xE5\x8F\xB7"}, {1, "Terminal 1"}}, {&lower, nullptr, &upper},
                                  {});
    LocalRef<jobject> report = Jni::newDynamicFloorData(gEnv, record);
    ASSERT_TRUE(report);
    EXPECT_EQ(call<jint>(report.get(), "getId", "()I"), 5);
    LocalRef<jobject> names(gEnv, call<jobject>(report.get(), "getAreaNames", "()Ljava/util/Map;"));
    // The areas are given as 3, 1 and printed as 1, 3, so the Java map presents them by ascending
    // id.
    EXPECT_EQ(toText(names.get()), "{1=Terminal 1, 3=\xE4\xB8\x80\xE5\x8F\xB7}");
    // The missing floor is left out; the others keep their order, names and default flags.
    LocalRef<jobject> floors(gEnv, call<jobject>(report.get(), "getFloors", "()Ljava/util/List;"));
    // Three entries went in and one was null, which leaves 26 at index 0 and 27 at index 1.
    ASSERT_EQ(call<jint>(floors.get(), "size", "()I"), 2);
    LocalRef<jobject> first(gEnv, call<jobject>(floors.get(), "get", "(I)Ljava/lang/Object;", 0));
    LocalRef<jobject> second(gEnv, call<jobject>(floors.get(), "get", "(I)Ljava/lang/Object;", 1));
    EXPECT_EQ(call<jint>(first.get(), "getId", "()I"), 26);
    EXPECT_FALSE(call<jboolean>(first.get(), "isDefault", "()Z"));
    LocalRef<jstring> name(gEnv, call<jstring>(second.get(), "getName", "()Ljava/lang/String;"));
    EXPECT_EQ(Jni::jstring2string(gEnv, name.get()), "L8 \xF0\x9F\x98\x80");
    EXPECT_TRUE(call<jboolean>(second.get(), "isDefault", "()Z"));

    // A floor converted on its own must carry the same id, name and default flag as one inside a
    // report.
    LocalRef<jobject> single = Jni::newDynamicFloor(gEnv, upper);
    ASSERT_TRUE(single);
    EXPECT_EQ(call<jint>(single.get(), "getId", "()I"), 27);
    LocalRef<jstring> singleName(gEnv, call<jstring>(single.get(), "getName", "()Ljava/lang/String;"));
    EXPECT_EQ(Jni::jstring2string(gEnv, singleName.get()), "L8 \xF0\x9F\x98\x80");
    EXPECT_TRUE(call<jboolean>(single.get(), "isDefault", "()Z"));
}

// Follows parameters from the C++ logger through JniHostServices to the Java logger, and checks
// that each arrives in the Java box class of the C++ type it was held as.
TEST(EmbeddedJvmTest, AnalyticsValuesAreBoxedByHeldType) {
    auto previous = Host::setHostServices(std::make_shared<Jni::JniHostServices>());
    LogCapture log;
    Host::AnalyticsLogger::getInstance()->logEvent("Main_Gesture", {{"startZoom", 1.5f},
                                                                    {"selected_floor_id", 27},
                                                                    {"count", 7L},
                                                                    {"ratio", 0.25},
                                                                    {"flag", true},
                                                                    {"state", "1"},
                                                                    {"label", std::string("\xF0\x9F\x98\x80")},
                                                                    {"skipped", std::vector<int>{1}}});
    Host::AnalyticsLogger::getInstance()->logEvent("Ar_Calibrate_Start", {});
    // Put back straight after logging, before the first ASSERT could leave the test early with the
    // JNI host still installed.
    Host::setHostServices(previous);
    EXPECT_FALSE(log.contains("AnalyticsLogger not found"));

    LocalRef<jobject> logger(gEnv,
                             callStatic<jobject>("com/quillory/kestramap/analytics/AnalyticsLogger", "getInstance",
                                                 "()Lcom/quillory/kestramap/analytics/AnalyticsLogger;"));
    LocalRef<jobject> events(gEnv, call<jobject>(logger.get(), "events", "()Ljava/util/List;"));
    const jint n = call<jint>(events.get(), "size", "()I");
    // The Java logger is a singleton that keeps its events, so exactly two also means that no
    // other test in this process has logged to it.
    ASSERT_EQ(n, 2);
    LocalRef<jobject> gesture(gEnv, call<jobject>(events.get(), "get", "(I)Ljava/lang/Object;", 0));
    LocalRef<jobject> empty(gEnv, call<jobject>(events.get(), "get", "(I)Ljava/lang/Object;", 1));
    // The parameters are read from the field itself, which needs the event's class and a field id
    // first.
    LocalRef<jclass> eventClass(gEnv, gEnv->GetObjectClass(gesture.get()));
    jfieldID params = gEnv->GetFieldID(eventClass.get(), "parameters", "Ljava/util/Map;");
    settled();
    LocalRef<jobject> map(gEnv, gEnv->GetObjectField(gesture.get(), params));
    LocalRef<jobject> emptyMap(gEnv, gEnv->GetObjectField(empty.get(), params));
    // An event without parameters arrives with an empty map, not with null.
    EXPECT_EQ(call<jint>(emptyMap.get(), "size", "()I"), 0);
    // Eight entries were passed and the vector has no Java counterpart, so seven remain.
    EXPECT_EQ(call<jint>(map.get(), "size", "()I"), 7);

    struct Expect {
        const char* key;
        const char* javaClass;
        const char* text;
    };
    const Expect expected[] = {{"startZoom", "java.lang.Float", "1.5"},
                               {"selected_floor_id", "java.lang.Integer", "27"},
                               {"count", "java.lang.Long", "7"},
                               {"ratio", "java.lang.Double", "0.25"},
                               {"flag", "java.lang.Boolean", "true"},
                               {"state", "java.lang.String", "1"},
                               {"label", "java.lang.String", "\xF0\x9F\x98\x80"}};
    for (const Expect& e : expected) {
        // Looking up with a new Java string works because Java maps compare String keys by
        // content.
        LocalRef<jobject> value(
            gEnv, call<jobject>(map.get(), "get", "(Ljava/lang/Object;)Ljava/lang/Object;", text(e.key).get()));
        ASSERT_TRUE(value) << e.key;
        LocalRef<jobject> valueClass(gEnv, call<jobject>(value.get(), "getClass", "()Ljava/lang/Class;"));
        LocalRef<jstring> className(gEnv, call<jstring>(valueClass.get(), "getName", "()Ljava/lang/String;"));
        // The class is checked besides the text, since a Float and a Double of 1.5 both print as
        // "1.5".
        EXPECT_EQ(Jni::jstring2string(gEnv, className.get()), e.javaClass) << e.key;
        EXPECT_EQ(toText(value.get()), e.text) << e.key;
    }
}

TEST(EmbeddedJvmTest, MotionSensorReadThroughTheHost) {
    LocalRef<jobject> sensor(gEnv, callStatic<jobject>("com/quillory/kestramap/sensor/MotionManager", "getInstance",
                                                       "()Lcom/quillory/kestramap/sensor/MotionManager;"));
    // Varargs promote float to double, so doubles are passed directly and JNI narrows them as the
    // F in the signature says. These fractions are exact in binary, so the comparisons below need
    // no tolerance.
    call<void>(sensor.get(), "setOrientation", "(FFF)V", 0.5, 0.25, -0.125);
    call<void>(sensor.get(), "setQuaternion", "(FFFF)V", 0.0, 1.0, 0.0, 0.0);
    // Used directly without being installed, so there is no earlier host to restore.
    Jni::JniHostServices host;
    const auto orientation = host.getOrientation();
    ASSERT_TRUE(orientation.has_value());
    EXPECT_EQ(*orientation, (std::array<float, 3>{0.5f, 0.25f, -0.125f}));
    const auto quaternion = host.getQuaternion();
    ASSERT_TRUE(quaternion.has_value());
    EXPECT_EQ(*quaternion, (std::array<float, 4>{0.0f, 1.0f, 0.0f, 0.0f}));
}

} // namespace
} // namespace Velm::Testing
