// The configuration setters change one field of the host's map configuration,
// also while the AR scene runs (when the engine answers its AR configuration).
#include <gtest/gtest.h>

#include <thread>

#include <jni.h>

#include "engine/CoreEngine.h"
#include "mapview/MapController.h"
#include "platform/Scene.h"
#include "platform/Stage.h"
#include "platform/TaskQueue.h"

extern "C" {
void Java_com_quillory_kestramap_core_CoreEngine_nativeSetRerouteThreshold(JNIEnv*, jobject, jfloat);
void Java_com_quillory_kestramap_core_CoreEngine_nativeSetDestinationThreshold(JNIEnv*, jobject, jfloat);
jfloat Java_com_quillory_kestramap_core_CoreEngine_nativeGetDestinationThreshold(JNIEnv*, jobject);
// These two take a jclass where the ones above take a jobject: JNI passes the class to a static
// native method and the instance to the others.
void Java_com_quillory_kestramap_KestraMapConfig_setWalkingDistanceBuffer(JNIEnv*, jclass, jfloat);
void Java_com_quillory_kestramap_KestraMapConfig_setMapMode(JNIEnv*, jclass, jint);
}

namespace Velm::Testing {
namespace {

using Engine::CoreEngine;

TEST(ConfigExportsTest, SettersWhileTheARSceneRunsKeepTheHostsMapSettings) {
    CoreEngine* engine = CoreEngine::getInstance();
    // The engine is one object for the whole process, so the host's settings are kept here and put
    // back at the end.
    const CoreEngine::Config before = engine->getHostConfig();
    // Set before the AR scene starts. A setter that copied the configuration in effect, changed
    // one field and stored the result would overwrite this 40 with the AR default.
    Java_com_quillory_kestramap_core_CoreEngine_nativeSetRerouteThreshold(nullptr, nullptr, 40.0f);

    auto& stage = Platform::Stage::getInstance();
    Platform::TaskQueue::engine().setEngineThread(std::this_thread::get_id());
    auto ar = Platform::Scene::create();
    stage.runWithScene(ar);
    MapView::MapController::getInstance()->setARScene(ar);
    // Shows that the AR configuration now answers: the host's 40 is hidden behind the default
    // value. Without this the rest of the test would prove nothing.
    ASSERT_EQ(engine->getConfig().rerouteThreshold, CoreEngine::Config().rerouteThreshold) << "AR configuration in use";

    Java_com_quillory_kestramap_core_CoreEngine_nativeSetDestinationThreshold(nullptr, nullptr, 14.0f);
    Java_com_quillory_kestramap_KestraMapConfig_setWalkingDistanceBuffer(nullptr, nullptr, 0.75f);
    // The getter reads the configuration in effect: the AR one.
    EXPECT_EQ(Java_com_quillory_kestramap_core_CoreEngine_nativeGetDestinationThreshold(nullptr, nullptr),
              CoreEngine::Config().destinationThreshold);

    // Once no AR scene is registered, getConfig answers the host's configuration again, so the
    // values written meanwhile can be read.
    MapView::MapController::getInstance()->setARScene(nullptr);
    stage.end();
    const CoreEngine::Config after = engine->getConfig();
    // The 40 from before the AR scene and the two values set during it must all be there together.
    EXPECT_EQ(after.rerouteThreshold, 40.0f);
    EXPECT_EQ(after.destinationThreshold, 14.0f);
    EXPECT_EQ(after.walkingDistanceBuffer, 0.75f);
    engine->setConfig(before);
}

TEST(ConfigExportsTest, MapModeOutsideFreeNavigationAndLocateIsIgnored) {
    CoreEngine* engine = CoreEngine::getInstance();
    // Starts from a known mode, so a rejected value is seen to leave free navigation in place.
    Java_com_quillory_kestramap_KestraMapConfig_setMapMode(nullptr, nullptr, 0);
    for (int mode : {3, -1, 99}) {
        Java_com_quillory_kestramap_KestraMapConfig_setMapMode(nullptr, nullptr, mode);
        EXPECT_EQ(engine->getMapMode(), CoreEngine::MAP_MODE_FREE) << mode;
    }
    Java_com_quillory_kestramap_KestraMapConfig_setMapMode(nullptr, nullptr, 2);
    EXPECT_EQ(engine->getMapMode(), CoreEngine::MAP_MODE_LOCATE);
    // Back to free navigation, since the engine outlives this test.
    Java_com_quillory_kestramap_KestraMapConfig_setMapMode(nullptr, nullptr, 0);
}

} // namespace
} // namespace Velm::Testing
