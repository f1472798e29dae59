package com.quillory.kestramap.core;

/** One step marker along the current route (a floor change, a checkpoint, the destination). */
public final class RouteStepIndicator {
    public final String name;
    public final int pathType;
    public final float x;
    public final float y;
    public final float z;
    public final int mapId;
    public final int nextMapId;
    public final int nodeValue;

    private RouteStepIndicator(String name, int pathType, float x, float y, float z, int mapId, int nextMapId,
                               int nodeValue) {
        this.name = name;
        this.pathType = pathType;
        this.x = x;
        this.y = y;
        this.z = z;
        this.mapId = mapId;
        this.nextMapId = nextMapId;
        this.nodeValue = nodeValue;
    }

    public static RouteStepIndicator create(String name, int pathType, float x, float y, float z, int mapId,
                                            int nextMapId, int nodeValue) {
        return new RouteStepIndicator(name, pathType, x, y, z, mapId, nextMapId, nodeValue);
    }
}
