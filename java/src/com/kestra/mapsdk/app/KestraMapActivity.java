package com.kestra.mapsdk.app;

/** The full-screen map host. */
public class KestraMapActivity {
    public native void nativeSetLangId(int languageId);
    public native void nativeSetScreenInfo(float density, int width, int height);
    public native void nativeUpdateMapState();
    public native void nativeSetMapState();
}
