package com.quillory.kestramap.tts;

/** The host's speech service as the native engine calls it. */
public interface AndroidTTSManagerBridge {
    void onTTSMessageReceived(String text, boolean flush, boolean interrupt);
    String getLanguage();
}
