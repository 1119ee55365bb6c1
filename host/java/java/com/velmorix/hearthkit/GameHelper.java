package com.velmorix.hearthkit;

import com.velmorix.hearthkit.listener.Callback;

/** The host's entry for the game: it takes the game's callback and hands out its listener. */
public final class GameHelper {
    private static final GameHelper INSTANCE = new GameHelper();
    private final GameListener listener = new GameListener();

    private GameHelper() {}

    public static GameHelper instance() {
        HostControl.received("GameHelper.instance");
        return HostControl.gameHelperMissing() ? null : INSTANCE;
    }

    public void init(String name, Callback callback) {
        HostControl.received("GameHelper.init", name, HostControl.describe(callback));
        HostControl.keepCallback(callback);
    }

    public GameListener getPellumListener() {
        HostControl.received("GameHelper.getPellumListener");
        return HostControl.listenerMissing() ? null : listener;
    }
}
