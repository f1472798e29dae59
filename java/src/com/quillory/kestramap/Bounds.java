package com.quillory.kestramap;

/** A rectangle by its edges: venue map pixels for bounds, points for padding. */
public class Bounds {
    public float left;
    public float top;
    public float right;
    public float bottom;

    public Bounds(float left, float top, float right, float bottom) {
        this.left = left;
        this.top = top;
        this.right = right;
        this.bottom = bottom;
    }
}
