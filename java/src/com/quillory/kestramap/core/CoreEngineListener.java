package com.quillory.kestramap.core;

/** The navigation engine's events, called from native code on any thread. */
public interface CoreEngineListener {
    void onEngineInitialDone();
    void onEntryLiftDetected(double x, double y);
    void onEntryShuttleBusDetected(double x, double y);
    void onArrivalDestination();
    void onBypassDestination();
    void onResetBypassDest();
    void onReroute();
    void onClearSearchResult();
    void onStepStepMessageUpdate(int navigationStep, String text, String subText, String icon, float distanceA,
                                 float distanceB);
    void onMapModeChanged(int mapMode);
    void onPathTypeChecked(int transitType, int turnAfterTransit, int destinationMapId, int areaId,
                           int typeAfterTransit, int followingMapId, int followingAreaId);
    void onShopNearByPromoMessage(int promotionId, int referenceId);
    void onCameraFacedDown();
    void onCameraFacedFront();
    void onShouldShowCalibrationMaskLayer();
    void onCalibratingStatusIndexChange(int index);
}
