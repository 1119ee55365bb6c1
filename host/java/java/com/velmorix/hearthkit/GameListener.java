package com.velmorix.hearthkit;

import com.velmorix.hearthkit.listener.Callback;

/** Receives the game's requests. It records each one and answers as HostControl says. */
public final class GameListener {
    GameListener() {}

    public void onGetPath(Callback callback) {
        HostControl.received("onGetPath", HostControl.describe(callback));
        HostControl.answerPaths(callback);
    }

    public void onInitDone(Callback callback) {
        HostControl.received("onInitDone", HostControl.describe(callback));
    }

    public void onGetClientInfo(Callback callback) {
        HostControl.received("onGetClientInfo", HostControl.describe(callback));
    }

    public void onDataReport(String mainEvent, String childEvent) {
        HostControl.received("onDataReport", mainEvent, childEvent);
    }

    public void onCheckResources(long engineVersion, String gameType) {
        HostControl.received("onCheckResources", Long.toString(engineVersion), gameType);
    }

    public void onVideoRecord(int type) {
        HostControl.received("onVideoRecord", Integer.toString(type));
    }

    public void onRecharge(int type, String tag) {
        HostControl.received("onRecharge", Integer.toString(type), tag);
    }

    public void onPellumCall(int type, String msg) {
        HostControl.received("onPellumCall", Integer.toString(type), msg);
    }
}
