package org.velmora.engine;

/**
 * The engine's player on the Java side. The host stores its current activity
 * here before the game starts; the game's bridge reads it back.
 */
public final class NativePlayer {
    public static Object currentActivity;

    private NativePlayer() {}
}
