package com.quillory.kestramap.tts;

import java.util.ArrayList;
import java.util.List;

/** Speech output: keeps every text the engine asks to speak, in order. */
public class TTSManager implements AndroidTTSManagerBridge {
    private final List<String> spoken = new ArrayList<>();
    private volatile String language = "en";

    public synchronized List<String> spoken() {
        return new ArrayList<>(spoken);
    }

    public void setLanguage(String code) {
        language = code;
    }

    @Override
    public synchronized void onTTSMessageReceived(String text, boolean flush, boolean interrupt) {
        spoken.add(text);
    }

    @Override
    public String getLanguage() {
        return language;
    }

    public native void nativeInitial();
}
