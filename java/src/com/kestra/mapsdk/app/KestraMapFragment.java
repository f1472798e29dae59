package com.kestra.mapsdk.app;

import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.HashMap;
import java.util.Map;
import java.util.Properties;

/**
 * The map view's host: the key/value strings the native store keeps (in a
 * properties file when one is set, else in memory) and the interface
 * translations by language code.
 */
public class KestraMapFragment {
    private static final Properties values = new Properties();
    private static Path valuesFile;
    private static final Map<String, Map<String, String>> translations = new HashMap<>();

    /** Keeps the key/value strings in this file, loading what it already holds. */
    public static synchronized void useValuesFile(Path file) throws IOException {
        values.clear();
        valuesFile = file;
        if (Files.exists(file)) {
            try (InputStream in = Files.newInputStream(file)) {
                values.load(in);
            }
        }
    }

    /** Replaces the translations: language code -> (text key -> text). */
    public static synchronized void setTranslations(Map<String, Map<String, String>> byLanguage) {
        translations.clear();
        translations.putAll(byLanguage);
    }

    public static synchronized String getUserDefaultString(String key, String defaultValue) {
        String v = key == null ? null : values.getProperty(key);
        if (v != null) {
            return v;
        }
        return defaultValue == null ? "" : defaultValue;
    }

    /** value holds the UTF-8 bytes of the text. */
    public static synchronized String setUserDefaultString(String key, byte[] value) {
        if (key == null || value == null) {
            return "ignored";
        }
        values.setProperty(key, new String(value, StandardCharsets.UTF_8));
        if (valuesFile != null) {
            // Written beside the file and moved over it, so a crash never leaves half a file.
            Path tmp = valuesFile.resolveSibling(valuesFile.getFileName() + ".tmp");
            try (OutputStream out = Files.newOutputStream(tmp)) {
                values.store(out, null);
            } catch (IOException e) {
                return "not stored: " + e.getMessage();
            }
            try {
                Files.move(tmp, valuesFile, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
            } catch (IOException e) {
                return "not stored: " + e.getMessage();
            }
        }
        return "stored";
    }

    public static synchronized String getLocalizedStringWithSpecifiedLanguage(String key, String languageCode) {
        Map<String, String> table = translations.get(languageCode);
        String v = table == null || key == null ? null : table.get(key);
        return v == null ? "" : v;
    }

    public native void nativeSetLangId(int languageId, String languageCode);
    public native void nativeSetGLFrameSize(float density, int width, int height);
    public native void nativeSetScreenInfo(float density, int width, int height);
    /** Whether an AR view exists (shown or about to be). */
    public native boolean nativeShowingARScene();
    public native void nativeUpdateMapState();
    public native void nativeSetMapState();
}
