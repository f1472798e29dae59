package com.quillory.kestramap;

import java.util.ArrayList;
import java.util.List;

/**
 * The host's handle on the native map. It is also the map's listener: every
 * event is recorded, in order, for the host to read.
 */
public class KestraMapController {
    private final List<String> events = new ArrayList<>();
    private Coord lastCoord;
    private DynamicFloorData lastBuilding;

    public synchronized List<String> events() {
        return new ArrayList<>(events);
    }

    public synchronized Coord lastCoord() {
        return lastCoord;
    }

    public synchronized DynamicFloorData lastBuilding() {
        return lastBuilding;
    }

    private synchronized void record(String event) {
        events.add(event);
    }

    public void onPOISelect(int poiId) { record("onPOISelect " + poiId); }
    public void onDeselectAllPOI() { record("onDeselectAllPOI"); }

    public void onMapCoordUpdate(Coord coord) {
        synchronized (this) {
            lastCoord = coord;
        }
        record("onMapCoordUpdate " + coord.getScale() + " " + coord.getRotation());
    }

    public void onMapSceneInitated() { record("onMapSceneInitated"); }
    public void onARPathDirectionUpdate(int direction, float angle) {
        record("onARPathDirectionUpdate " + direction + " " + angle);
    }

    public void onInsideBuilding(DynamicFloorData building, boolean userMovingMap) {
        synchronized (this) {
            lastBuilding = building;
        }
        record("onInsideBuilding " + building.getId() + " " + userMovingMap);
    }

    public native void nativeInitial();
    public native void nativeSetCurrnetFloorById(int mapId);
    public native void nativeSetSelectedPOIId(int poiId);
    public native int nativeGetCurrentFloorId();
    public native void nativeDeselectAllPOI();
    public native void nativeJumpToPosition(float x1, float y1, float x2, float y2);
    public native void nativeSetMapCoord(Coord coord);
    public native Coord nativeGetMapCoord();
    public native void nativeSetZoomLevel(float zoom);
    /** bounds in venue map pixels, padding in points; both with float fields left, top, right, bottom. */
    public native void nativeFitBounds(Object bounds, Object padding, boolean unused, boolean animated);
    public native float nativeScaleForBounds(Object bounds, Object padding);
    public native void nativeSetFocusPOICategoryId(int categoryId);
    public native int nativeGetFocusPOICategoryId();
    public native void nativeSetFocusPOIIds(List<Integer> poiIds);
    public native void nativeSetOverviewing(boolean on);
    public native boolean nativeIsOverviewing();
    public native boolean nativeIsShowingOutlineMap();
    public native void nativeSetDefaultFloorForBuilding(int floorValue);
    public native void nativeSetDefaultFloorForBuildingWithLocation(int x, int y, int floorValue);
    public native boolean nativeIsMapSceneInitated();
    public native void nativeRedrawMapScene();
    public native void nativeSetEnablePathOverview(boolean on);
    public native boolean nativeIsEnablePathOverview();
    public native void nativeReplaceSceneWithMapScene();
    public native boolean nativeIsARViewShowing();
    /**
     * Opens the AR view with the user's flight texts. The first argument is the
     * host's own (not read). When the AR view cannot be made the map stays.
     */
    public native void nativeShowAR(Object hostContext, String userFlight, String flightNumber, String gate,
                                    String flightTime, String boardingStatus);
    public native boolean nativeIsCalibrating();
    public native void nativeUpdateUserFlightForARView(String userFlight, String flightNumber, String gate,
                                                       String flightTime, String boardingStatus);
    public native boolean nativeIsARMasking();
    public native float nativeGetScreenCenterX();
    public native float nativeGetScreenCenterY();
    public native boolean nativeIsDebug();
    public native void nativeSetDebug(boolean on);
}
