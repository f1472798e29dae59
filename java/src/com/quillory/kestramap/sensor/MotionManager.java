package com.quillory.kestramap.sensor;

/** The device's motion sensor; values are set by whoever reads the hardware (or a test). */
public final class MotionManager {
    private static final MotionManager INSTANCE = new MotionManager();

    private float[] orientation = {0f, 0f, 0f};
    private float[] quaternion = {1f, 0f, 0f, 0f};

    private MotionManager() {
    }

    public static MotionManager getInstance() {
        return INSTANCE;
    }

    /** yaw, pitch, roll in radians. */
    public synchronized void setOrientation(float yaw, float pitch, float roll) {
        orientation = new float[] {yaw, pitch, roll};
    }

    /** w, x, y, z. */
    public synchronized void setQuaternion(float w, float x, float y, float z) {
        quaternion = new float[] {w, x, y, z};
    }

    public synchronized float[] getOrientation() {
        return orientation.clone();
    }

    public synchronized float[] getQuaternion() {
        return quaternion.clone();
    }
}
