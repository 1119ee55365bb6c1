package com.velmorix.hearthkit;

/** The host's native asset helper; the game asks it to get ready first. */
public final class AssetHelper {
    private AssetHelper() {}

    public static void init() {
        HostControl.received("AssetHelper.init");
    }
}
