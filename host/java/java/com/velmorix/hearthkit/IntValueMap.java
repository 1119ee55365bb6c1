package com.velmorix.hearthkit;

import java.util.LinkedHashMap;
import java.util.Map;

/** A host map of int values, filled by the game one entry at a time. */
public final class IntValueMap {
    private final Map<String, Integer> entries = new LinkedHashMap<>();

    public synchronized int put(String key, int value) {
        Integer old = entries.put(key, value);
        return old == null ? 0 : old;
    }

    @Override
    public synchronized String toString() {
        return entries.toString();
    }
}
