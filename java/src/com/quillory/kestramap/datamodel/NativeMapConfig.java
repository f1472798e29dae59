package com.quillory.kestramap.datamodel;

/** The engine's navigation settings as last read from native code. */
public class NativeMapConfig {
    private float destinationThreshold;
    private float rerouteThreshold;
    private float passDestinationAlertThreshold;
    private boolean debugEnable;
    private float navigationRecenterDelta;
    private float navigationRecenterWaitingTime;

    public NativeMapConfig() {
    }

    public float getDestinationThreshold() { return destinationThreshold; }
    public float getRerouteThreshold() { return rerouteThreshold; }
    public float getPassDestinationAlertThreshold() { return passDestinationAlertThreshold; }
    public boolean isDebugEnable() { return debugEnable; }
    public float getNavigationRecenterDelta() { return navigationRecenterDelta; }
    public float getNavigationRecenterWaitingTime() { return navigationRecenterWaitingTime; }

    public void setDestinationThreshold(float value) { destinationThreshold = value; }
    public void setRerouteThreshold(float value) { rerouteThreshold = value; }
    public void setPassDestinationAlertThreadhols(float value) { passDestinationAlertThreshold = value; }
    public void setDebugEnable(boolean value) { debugEnable = value; }
    public void setNavigationRecenterDelta(float value) { navigationRecenterDelta = value; }
    public void setNavigationRecenterWaitingTime(float value) { navigationRecenterWaitingTime = value; }
}
