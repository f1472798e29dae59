package com.quillory.kestramap.datamodel;

import java.util.ArrayList;

/** A node of the walking network; a bare one (the end of an edge) carries only its id. */
public class Vertex {
    private final int id;
    private ArrayList<Edge> fromEdges = new ArrayList<>();
    private ArrayList<Edge> toEdges = new ArrayList<>();
    private float x;
    private float y;
    private float z;
    private int mapId;

    public Vertex(int id) {
        this.id = id;
    }

    public int getId() { return id; }
    /** The edges arriving at this vertex. */
    public ArrayList<Edge> getFromEdges() { return fromEdges; }
    /** The edges leaving this vertex. */
    public ArrayList<Edge> getToEdges() { return toEdges; }
    public float getX() { return x; }
    public float getY() { return y; }
    public float getZ() { return z; }
    public int getMapId() { return mapId; }

    public void setFromEdges(ArrayList<Edge> edges) { fromEdges = edges; }
    public void setToEdges(ArrayList<Edge> edges) { toEdges = edges; }
    public void setX(float value) { x = value; }
    public void setY(float value) { y = value; }
    public void setZ(float value) { z = value; }
    public void setMapId(int value) { mapId = value; }
}
