package com.quillory.kestramap;

/** The native venue store: documents in, live queue times in. */
public final class KestraDataManager {
    private KestraDataManager() {
    }

    /** A quiet load leaves the engine's listeners alone. */
    public static native void nativeParseJson(String json, boolean quiet);
    public static native void updatePathTime(String queueKey, int time, boolean rebuildGraph, boolean apiDuration);
    /** The id of the network vertex nearest to (x, y) on the map, or -1. */
    public static native float nativeFindNearVertexId(int mapId, float x, float y);
}
