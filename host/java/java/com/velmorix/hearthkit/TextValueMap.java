package com.velmorix.hearthkit;

import java.util.LinkedHashMap;
import java.util.Map;

/** A host map of String values, filled by the game one entry at a time. */
public final class TextValueMap {
    private final Map<String, String> entries = new LinkedHashMap<>();

    public synchronized String put(String key, String value) {
        return entries.put(key, value);
    }

    @Override
    public synchronized String toString() {
        return entries.toString();
    }
}
