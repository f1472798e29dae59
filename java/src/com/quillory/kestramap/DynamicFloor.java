package com.quillory.kestramap;

/** One floor of a building area. */
public class DynamicFloor {
    private final int id;
    private final String name;
    private final boolean isDefault;

    public DynamicFloor(int id, String name, boolean isDefault) {
        this.id = id;
        this.name = name;
        this.isDefault = isDefault;
    }

    public int getId() { return id; }
    public String getName() { return name; }
    public boolean isDefault() { return isDefault; }
}
