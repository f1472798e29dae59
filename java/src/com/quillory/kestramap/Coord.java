package com.quillory.kestramap;

/** A map camera state: zoom scale and rotation in degrees. */
public class Coord {
    private final float scale;
    private final float rotation;

    public Coord(float scale, float rotation) {
        this.scale = scale;
        this.rotation = rotation;
    }

    public float getScale() { return scale; }
    public float getRotation() { return rotation; }
}
