package com.quillory.kestramap;

import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;

/** A building area the user entered: its floors and its name in each language. */
public class DynamicFloorData {
    private final int id;
    private final List<DynamicFloor> floors = new ArrayList<>();
    private final Map<Integer, String> areaNames = new TreeMap<>();

    public DynamicFloorData(int id) {
        this.id = id;
    }

    public void addFloorData(int floorId, String name, boolean isDefault) {
        floors.add(new DynamicFloor(floorId, name, isDefault));
    }

    public void addAreaName(int languageId, String name) {
        areaNames.put(languageId, name);
    }

    public int getId() { return id; }
    public List<DynamicFloor> getFloors() { return floors; }
    public Map<Integer, String> getAreaNames() { return areaNames; }
}
