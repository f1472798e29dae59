package com.quillory.kestramap.datamodel;

/** One stop of a route with its neighbours; next is null on the last stop. */
public class PathNode {
    private final Vertex previous;
    private final Vertex next;
    private final Vertex current;
    /** The kind of the leg leaving this stop. */
    public int nextPathType;

    public PathNode(Vertex previous, Vertex next, Vertex current) {
        this.previous = previous;
        this.next = next;
        this.current = current;
    }

    public Vertex getPrevious() { return previous; }
    public Vertex getNext() { return next; }
    public Vertex getCurrent() { return current; }
}
