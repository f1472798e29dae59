package com.quillory.kestramap.core;

import java.util.ArrayList;
import java.util.List;

/**
 * The host's handle on the native navigation engine. It is also the engine's
 * listener: every event is recorded, in order, for the host to read.
 */
public class CoreEngine implements CoreEngineListener {

    /** One engine event as received. */
    public static final class Event {
        public final String name;
        public final Object[] args;

        Event(String name, Object... args) {
            this.name = name;
            this.args = args;
        }

        @Override
        public String toString() {
            StringBuilder b = new StringBuilder(name);
            for (Object a : args) {
                b.append(' ').append(a);
            }
            return b.toString();
        }
    }

    private final List<Event> events = new ArrayList<>();
    private volatile String throwingEvent;

    /** Makes the listener method of that name throw (null: none), as a faulty host would. */
    public void throwFrom(String eventName) {
        throwingEvent = eventName;
    }

    public synchronized List<Event> events() {
        return new ArrayList<>(events);
    }

    public synchronized int count(String name) {
        int n = 0;
        for (Event e : events) {
            if (e.name.equals(name)) {
                n++;
            }
        }
        return n;
    }

    public synchronized void clearEvents() {
        events.clear();
    }

    private void record(String name, Object... args) {
        synchronized (this) {
            events.add(new Event(name, args));
        }
        if (name.equals(throwingEvent)) {
            throw new IllegalStateException("listener failure in " + name);
        }
    }

    @Override public void onEngineInitialDone() { record("onEngineInitialDone"); }
    @Override public void onEntryLiftDetected(double x, double y) { record("onEntryLiftDetected", x, y); }
    @Override public void onEntryShuttleBusDetected(double x, double y) { record("onEntryShuttleBusDetected", x, y); }
    @Override public void onArrivalDestination() { record("onArrivalDestination"); }
    @Override public void onBypassDestination() { record("onBypassDestination"); }
    @Override public void onResetBypassDest() { record("onResetBypassDest"); }
    @Override public void onReroute() { record("onReroute"); }
    @Override public void onClearSearchResult() { record("onClearSearchResult"); }

    @Override
    public void onStepStepMessageUpdate(int navigationStep, String text, String subText, String icon, float distanceA,
                                        float distanceB) {
        record("onStepStepMessageUpdate", navigationStep, text, subText, icon, distanceA, distanceB);
    }

    @Override public void onMapModeChanged(int mapMode) { record("onMapModeChanged", mapMode); }

    @Override
    public void onPathTypeChecked(int transitType, int turnAfterTransit, int destinationMapId, int areaId,
                                  int typeAfterTransit, int followingMapId, int followingAreaId) {
        record("onPathTypeChecked", transitType, turnAfterTransit, destinationMapId, areaId, typeAfterTransit,
               followingMapId, followingAreaId);
    }

    @Override public void onShopNearByPromoMessage(int promotionId, int referenceId) {
        record("onShopNearByPromoMessage", promotionId, referenceId);
    }
    @Override public void onCameraFacedDown() { record("onCameraFacedDown"); }
    @Override public void onCameraFacedFront() { record("onCameraFacedFront"); }
    @Override public void onShouldShowCalibrationMaskLayer() { record("onShouldShowCalibrationMaskLayer"); }
    @Override public void onCalibratingStatusIndexChange(int index) { record("onCalibratingStatusIndexChange", index); }

    public native void nativeInitial();
    public native void nativeSetMapMode(int mode);
    public native int nativeGetMapMode();
    /** state[0] receives 1 when open, 0 when closed. */
    public native String nativeParseScheduleByPOIID(int poiId, int[] state);
    public native String nativeParseScheduleByPromotionID(int promotionId, int[] state);
    public native void nativeClearSearchResult();
    public native void nativeSetCompassEnable(boolean enable);
    public native boolean nativeIsCompassEnable();
    public native void nativeSetRecenterModeEnable(boolean enable);
    public native boolean nativeIsRecenterModeEnable();
    public native float nativeGetNavigationTotalTime();
    public native float nativeGetNavigationTotalDistance();
    public native float nativeGetNavigationTimeRemaining();
    public native boolean nativeIsApiNavigationTime();
    public native float nativeGetApiDuration();
    public native void nativeOnIndoorLocationUpdate(int beaconType, double x, double y, double z, int mapId);
    public native float nativeOnCompassUpdate(float heading);
    public native VertexByDuration[] nativeFilterVertexByDuration(int vertexId, float duration);
    public native void nativeSetDebug(boolean debug);
    public native boolean nativeIsDebug();
    public native void nativeSetDestinationThreshold(float value);
    public native float nativeGetDestinationThreshold();
    public native void nativeSetBypassDestinationThreshold(float value);
    public native float nativeGetBypassDestinationThreshold();
    public native void nativeSetRerouteThreshold(float value);
    public native float nativeGetRerouteThreshold();
    public native void nativeSetPathForeSeeingDistance(float value);
    public native void nativeSetDirectionPredictionMode(int mode);
    public native Object nativeGetPathResult();
    public native void nativeSetIsDisability(boolean value);
    public native boolean nativeIsDisability();
    public native void nativeSetInsideRegion(boolean value);
    public native boolean nativeIsInsideRegion();
    public native int nativeGetBlueDotStayTimeout();
    public native int nativeGetCurrentNavigationStep();
    public native boolean nativeIsInitialized();
    public native String nativeGetCurrentAreaName();
    public native String nativeGetCurrentMapName();
    public native void nativeStartCalibration();
    public native void nativeResetCalibration();
    public native void nativeAddCalibrationCount(int bearing);
    public native int nativeGetBearingRecordCount();
    public native int nativeGetDeviceFacing();
    public native int nativeGetRouteStepIndictorsSize();
    public native RouteStepIndicator[] nativeGetRouteStepIndicators();
    public native int nativeGetAreaIDByCoordinate(int x, int y, boolean topLevel, int mapId);
    public native boolean nativeCheckResultPathType(int pathType);
    public native boolean nativeSearchPathFromPOIToPOI(int fromPoiId, int toPoiId);
    public native boolean nativeSearchPathByPOI(int poiId, boolean keepAsCurrentRoute);
}
