package velm.jnitest;

/** Padding of another class than the bounds, its fields declared in another order. */
public final class Inset {
    public float bottom;
    public float right;
    public float top;
    public float left;

    public Inset(float left, float top, float right, float bottom) {
        this.left = left;
        this.top = top;
        this.right = right;
        this.bottom = bottom;
    }
}
