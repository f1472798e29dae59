// Opening the AR view: when its scene cannot be built the map scene keeps
// running and stays the controller's map scene.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include <jni.h>

#include "ar/AugmentedRealitySceneV2.h"
#include "jni/ARView.h"
#include "mapview/MapController.h"
#include "mapview/RecordingMapScene.h"
#include "platform/Stage.h"
#include "platform/TaskQueue.h"

extern "C" {
// The exports are called directly with null for the environment, object and texts, so the path
// taken here has to work without a JVM.
void Java_com_quillory_kestramap_KestraMapController_nativeShowAR(JNIEnv*, jobject, jobject, jstring, jstring, jstring,
                                                                  jstring, jstring);
jboolean Java_com_quillory_kestramap_KestraMapController_nativeIsARViewShowing(JNIEnv*, jobject);
jboolean Java_com_quillory_kestramap_KestraMapController_nativeIsCalibrating(JNIEnv*, jobject);
jboolean Java_com_quillory_kestramap_KestraMapController_nativeIsARMasking(JNIEnv*, jobject);
void Java_com_quillory_kestramap_KestraMapController_nativeUpdateUserFlightForARView(JNIEnv*, jobject, jstring, jstring,
                                                                                     jstring, jstring, jstring);
}

namespace Velm::Testing {
namespace {

TEST(ShowARTest, ASceneThatCannotBeBuiltLeavesTheMapSceneRunningAndRegistered) {
    auto& stage = Platform::Stage::getInstance();
    // Makes the calling thread the engine thread, so the exports act on the stage from the thread
    // that also steps it.
    Platform::TaskQueue::engine().setEngineThread(std::this_thread::get_id());
    auto* controller = MapView::MapController::getInstance();
    auto mapScene = std::make_shared<RecordingMapScene>();
    controller->setMapScene(mapScene);
    // The stage runs the scene's node while the controller holds the map scene itself. Both have
    // to survive the failed opening, which is why both are checked.
    stage.runWithScene(mapScene->getSceneNode());
    // An empty pointer from the factory is how a scene that cannot be built is reported. The
    // lambda spells out the pointer type because a plain nullptr would not give it.
    Jni::setARSceneFactory([] { return std::shared_ptr<AR::AugmentedRealitySceneV2>(); });

    Java_com_quillory_kestramap_KestraMapController_nativeShowAR(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                                 nullptr, nullptr);
    // One frame at 30 per second, so a scene change that was only queued by the call would take
    // effect before the checks.
    stage.step(1.0f / 30.0f);
    EXPECT_EQ(stage.getRunningScene(), mapScene->getSceneNode());
    EXPECT_EQ(controller->getMapScene(), mapScene);
    EXPECT_EQ(controller->getARScene(), nullptr);
    // The AR queries answer for a map view.
    EXPECT_FALSE(Java_com_quillory_kestramap_KestraMapController_nativeIsARViewShowing(nullptr, nullptr));
    EXPECT_FALSE(Java_com_quillory_kestramap_KestraMapController_nativeIsCalibrating(nullptr, nullptr));
    EXPECT_FALSE(Java_com_quillory_kestramap_KestraMapController_nativeIsARMasking(nullptr, nullptr));
    // With no AR scene there is nothing to update, so the call has to return without using its
    // null texts and without touching the running scene.
    Java_com_quillory_kestramap_KestraMapController_nativeUpdateUserFlightForARView(nullptr, nullptr, nullptr, nullptr,
                                                                                    nullptr, nullptr, nullptr);
    EXPECT_EQ(stage.getRunningScene(), mapScene->getSceneNode());

    // The factory, the controller and the stage are shared by the process, so each is put back
    // before the next test.
    Jni::setARSceneFactory(nullptr);
    controller->setMapScene(nullptr);
    stage.end();
}

} // namespace
} // namespace Velm::Testing
