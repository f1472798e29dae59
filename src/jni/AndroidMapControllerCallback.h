#pragma once
// The map's events forwarded to the host's KestraMapController object. Events
// come from the engine thread; each call takes that thread's environment.
#include <jni.h>

#include "mapview/MapController.h"

namespace Velm::Jni {

class AndroidMapControllerCallback : public MapView::MapController::Callback {
public:
    AndroidMapControllerCallback(JNIEnv* env, jobject listener);
    // Kept for the life of the process once installed (the map may be calling it).
    AndroidMapControllerCallback(const AndroidMapControllerCallback&) = delete;
    AndroidMapControllerCallback& operator=(const AndroidMapControllerCallback&) = delete;

    bool isBound() const { return listener != nullptr; }

    void onPOISelect(int poiId) override;
    void onDeselectAllPOI() override;
    void onMapCoordUpdate(MapView::MapCoord coord) override;
    void onMapSceneInitated() override;
    void onARPathDirectionUpdate(int direction, float angle) override;
    void onInsideBuilding(Data::DynamicFloorData* building, bool userMovingMap) override;

private:
    enum Method {
        kPOISelect,
        kDeselectAllPOI,
        kMapCoordUpdate,
        kMapSceneInitated,
        kARPathDirectionUpdate,
        kInsideBuilding,
        kCount
    };
    void call(Method m, const jvalue* args);

    jobject listener = nullptr;
    jmethodID methods[kCount] = {};
};

} // namespace Velm::Jni
