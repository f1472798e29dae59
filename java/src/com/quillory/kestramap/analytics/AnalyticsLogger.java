package com.quillory.kestramap.analytics;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/** The analytics sink: keeps every event with its parameters. */
public final class AnalyticsLogger {
    private static final AnalyticsLogger INSTANCE = new AnalyticsLogger();

    /** One delivered event. */
    public static final class Event {
        public final String name;
        public final Map<String, Object> parameters;

        Event(String name, Map<String, Object> parameters) {
            this.name = name;
            this.parameters = parameters;
        }
    }

    private final List<Event> events = new ArrayList<>();

    private AnalyticsLogger() {
    }

    public static AnalyticsLogger getInstance() {
        return INSTANCE;
    }

    public synchronized void logEvent(String name, Map<String, Object> parameters) {
        events.add(new Event(name, new HashMap<>(parameters)));
    }

    public synchronized List<Event> events() {
        return new ArrayList<>(events);
    }

    public native void nativeUpdateMapState();
}
