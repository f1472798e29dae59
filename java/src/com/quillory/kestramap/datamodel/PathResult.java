package com.quillory.kestramap.datamodel;

import java.util.ArrayList;

/** One route: its ends, its stops in order and its total travel time. */
public class PathResult {
    private final Vertex from;
    private final Vertex to;
    private final ArrayList<PathNode> nodes;
    private final float weight;

    public PathResult(Vertex from, Vertex to, ArrayList<PathNode> nodes, float weight) {
        this.from = from;
        this.to = to;
        this.nodes = nodes;
        this.weight = weight;
    }

    public Vertex getFrom() { return from; }
    public Vertex getTo() { return to; }
    public ArrayList<PathNode> getNodes() { return nodes; }
    public float getWeight() { return weight; }
}
