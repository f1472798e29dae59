package com.quillory.kestramap.core;

/** A vertex reachable from a start within a time, with its travel time in seconds. */
public final class VertexByDuration {
    public final int vertexId;
    public final float duration;

    private VertexByDuration(int vertexId, float duration) {
        this.vertexId = vertexId;
        this.duration = duration;
    }

    public static VertexByDuration create(int vertexId, float duration) {
        return new VertexByDuration(vertexId, duration);
    }
}
