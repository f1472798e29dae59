package com.quillory.kestramap;

import com.kestra.mapsdk.location.KestraBeacon;
import com.quillory.kestramap.datamodel.NativeMapConfig;
import com.quillory.kestramap.datamodel.PathResult;
import java.util.List;
import java.util.concurrent.atomic.AtomicInteger;

/** Process-wide settings and requests of the native engine. */
public final class KestraMapConfig {
    private static final AtomicInteger engineInitialFinished = new AtomicInteger();

    private KestraMapConfig() {
    }

    /** Called by native code when the engine has loaded its first venue. */
    public static void onMapEngineInitialFinish() {
        engineInitialFinished.incrementAndGet();
    }

    public static int engineInitialFinishedCount() {
        return engineInitialFinished.get();
    }

    public static native void init(Object context);
    public static native void nativeParseJson(String json);
    public static native void resetEngine();
    public static native void clearSearhResult();
    public static native void setMapMode(int mode);
    public static native int getMapMode();
    public static native int getLangId();
    public static native float getLastSearchTotalDistance();
    public static native float getLastSearchRemainDistanceInMeter();
    public static native float getLastSearchTotalTimeInSec();
    public static native float getLastSearchRemainTimeInSec();
    public static native void onIndoorLocationUpdate(int beaconType, double x, double y, double z, int mapId);
    public static native void onExitIndoor();
    public static native void onCompassUpdate(float heading);
    public static native void setEnableDebug(boolean enable);
    public static native void setRerouteThreshold(float value);
    public static native void setPassDestinataionThreshold(float value);
    public static native void setDestinationThreshold(float value);
    public static native void setWalkingDistanceBuffer(float value);
    public static native NativeMapConfig getMapConfig();
    public static native boolean isEnableOverViewMode();
    public static native void setCurrentPathResult(int index);
    public static native int kestraGetCurrentNavitaionStep();
    public static native List<PathResult> searchPathByPOI(int fromId, int poiId, boolean show);
    public static native void setBeacons(List<KestraBeacon> beacons);
    public static native boolean searchPossiblePath();
    public static native int getMapScale();
    public static native int getCurrentFloor();
    public static native void startLoadingScene();
    public static native void showOverViewMode();
    public static native void hideOverViewMode();
    public static native void setMapControlEnabled(boolean enabled);
    public static native void changeMapByIndex(int index);
    public static native void forceSelectPOI(int poiId);
    public static native void setCompassTopOffsetPx(int px);
    public static native void setCompassRightOffsetPx(int px);
    public static native void setLocateMeButtonContentInset(int left, int top, int right, int bottom);
    public static native void setFloorControlContentInset(int left, int top, int right, int bottom);
}
