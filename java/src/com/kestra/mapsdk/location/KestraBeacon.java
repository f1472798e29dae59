package com.kestra.mapsdk.location;

/** One radio beacon as the host's positioning sees it. */
public class KestraBeacon {
    private final int major;
    private final int rssi;
    private final double distance;
    private final boolean usingForTrilateration;

    public KestraBeacon(int major, int rssi, double distance, boolean usingForTrilateration) {
        this.major = major;
        this.rssi = rssi;
        this.distance = distance;
        this.usingForTrilateration = usingForTrilateration;
    }

    public int getMajorIntValue() { return major; }
    public int getRssiIntValue() { return rssi; }
    public double getDistance() { return distance; }
    public boolean getUsingForTrilateration() { return usingForTrilateration; }
}
