#pragma once
// The engine's events forwarded to a Java CoreEngineListener. Every call takes
// its own thread's environment (attaching a native thread when needed) and the
// global reference of the listener, so events may come from any thread.
#include <jni.h>

#include "engine/CoreEngine.h"

namespace Velm::Jni {

class AndroidCoreEngineCallback : public Engine::CoreEngine::Callback {
public:
    using PathType = Engine::CoreEngine::PathType;
    // Looks up the listener methods and sends onEngineInitialDone once.
    AndroidCoreEngineCallback(JNIEnv* env, jobject listener);
    ~AndroidCoreEngineCallback() override;
    AndroidCoreEngineCallback(const AndroidCoreEngineCallback&) = delete;
    AndroidCoreEngineCallback& operator=(const AndroidCoreEngineCallback&) = delete;

    // False when the object is no CoreEngineListener; nothing is then called.
    bool isBound() const { return listener != nullptr; }

    void onEngineInitialDone() override;
    void onEntryLiftDetected(double x, double y) override;
    void onEntryShuttleBusDetected(double x, double y) override;
    void onArrivalDestination() override;
    void onBypassDestination() override;
    void onResetBypassDest() override;
    void onReroute() override;
    void onClearSearchResult() override;
    void onStepStepMessageUpdate(int navigationStep, std::string text, std::string subText, std::string icon,
                                 float distanceA, float distanceB) override;
    void onMapModeChanged(int mapMode) override;
    void onPathTypeChecked(PathType transitType, int turnAfterTransit, int destinationMapId, int areaId,
                           PathType typeAfterTransit, int followingMapId, int followingAreaId) override;
    void onShopNearByPromoMessage(int promotionId, int referenceId) override;
    void onCameraFacedFront() override;
    void onCameraFacedDown() override;
    void onShouldShowCalibrationMaskLayer() override;
    void onCalibratingStatusIndexChange(int index) override;

private:
    enum Method {
        kEngineInitialDone,
        kEntryLiftDetected,
        kEntryShuttleBusDetected,
        kArrivalDestination,
        kBypassDestination,
        kResetBypassDest,
        kReroute,
        kClearSearchResult,
        kStepMessageUpdate,
        kMapModeChanged,
        kPathTypeChecked,
        kShopNearByPromoMessage,
        kCameraFacedDown,
        kCameraFacedFront,
        kShouldShowCalibrationMaskLayer,
        kCalibratingStatusIndexChange,
        kMethodCount
    };
    // Calls method m with JNI arguments; logLine (when set) is written first.
    void call(Method m, const char* logLine, const jvalue* args);

    jobject listener = nullptr;
    jmethodID methods[kMethodCount] = {};
};

// The map configuration's static callback: only the end of engine start-up,
// reported to KestraMapConfig.onMapEngineInitialFinish.
class CoreEngineCallback : public Engine::CoreEngine::Callback {
public:
    void onEngineInitialDone() override;
};

} // namespace Velm::Jni
