package com.quillory.kestramap.view;

/**
 * Our own engine's start-up and frame loop, which a game engine's Android
 * activity would otherwise provide: the host makes the application, starts the
 * view, then steps frames, passes touches and may draw the current frame to a
 * PNG file. Frames, touches, drawing, pause and resume belong to the thread
 * that called {@link #nativeStart}; map and AR exports called on that thread
 * act at once, from any other thread they run before the next frame.
 */
public final class VelmViewDriver {
    public static final int TOUCH_BEGAN = 0;
    public static final int TOUCH_MOVED = 1;
    public static final int TOUCH_ENDED = 2;
    public static final int TOUCH_CANCELLED = 3;

    private VelmViewDriver() {}

    /** The application entry point: makes the application once per process. */
    public static native void nativeAppEntry();

    /**
     * Starts the view on the calling thread: a surface of the given pixels at
     * the given density, an optional directory of the SDK's assets. The screen
     * figures set before (nativeSetScreenInfo) give the design size. False when
     * refused (no application, bad figures, started already).
     */
    public static native boolean nativeStart(int widthPixels, int heightPixels, float density, String assetsDir);

    /** One frame of the given seconds (0 or less: by the clock); false when none ran. */
    public static native boolean nativeStepFrame(float seconds);

    /** Touches of one phase, view points (origin top left). */
    public static native void nativeTouches(int phase, int[] ids, float[] x, float[] y);

    /** Draws the current frame into a PNG file; false when it could not be written. */
    public static native boolean nativeRenderToPNG(String path);

    /** "loading", "map", "ar", "other", or "" before the first scene. */
    public static native String nativeGetRunningSceneName();

    public static native void nativeOnPause();
    public static native void nativeOnResume();
}
