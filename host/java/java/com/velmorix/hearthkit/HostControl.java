package com.velmorix.hearthkit;

import com.velmorix.hearthkit.listener.Callback;
import java.util.ArrayList;
import java.util.List;

/**
 * How the reference host behaves, and what it has received. Every call the
 * host gets is recorded as its name and arguments joined by '|'; a missing
 * text reads as "null". The host can be told to supply no game helper or no
 * listener, to throw from one of its methods, to answer "onGetPath" at once or
 * from a thread of its own, and to send events to the game from its own threads.
 */
public final class HostControl {
    private static final List<String> calls = new ArrayList<>();
    private static final List<Thread> threads = new ArrayList<>();
    private static final List<String> threadErrors = new ArrayList<>();
    private static volatile boolean noGameHelper;
    private static volatile boolean noListener;
    private static volatile String failing;
    private static volatile String[] paths;
    private static volatile boolean pathsFromThread;
    private static volatile long pathsDelayMillis;
    private static volatile Callback callback;

    private HostControl() {}

    /** Back to a host that supplies everything, answers nothing, and has received nothing. */
    public static synchronized void reset() {
        calls.clear();
        threadErrors.clear();
        threads.clear();
        noGameHelper = false;
        noListener = false;
        failing = null;
        paths = null;
        pathsFromThread = false;
        pathsDelayMillis = 0L;
        callback = null;
    }

    public static void dropGameHelper() {
        noGameHelper = true;
    }

    public static void dropListener() {
        noListener = true;
    }

    /** The named host method (as recorded, e.g. "onDataReport") throws once it has recorded its call. */
    public static void failOn(String method) {
        failing = method;
    }

    public static void answerPathsAtOnce(String root, String commonZip, String gameRes, String gameZip,
            String mapRes, String mapZip, String prefix) {
        paths = new String[] {root, commonZip, gameRes, gameZip, mapRes, mapZip, prefix};
        pathsFromThread = false;
    }

    public static void answerPathsLater(String root, String commonZip, String gameRes, String gameZip,
            String mapRes, String mapZip, String prefix) {
        answerPathsAfter(0L, root, commonZip, gameRes, gameZip, mapRes, mapZip, prefix);
    }

    /** Answers from a thread of the host's own once delayMillis have passed, as a host busy with its own start does. */
    public static void answerPathsAfter(long delayMillis, String root, String commonZip, String gameRes,
            String gameZip, String mapRes, String mapZip, String prefix) {
        paths = new String[] {root, commonZip, gameRes, gameZip, mapRes, mapZip, prefix};
        pathsDelayMillis = delayMillis;
        pathsFromThread = true;
    }

    public static IntValueMap newIntMap() {
        return new IntValueMap();
    }

    public static TextValueMap newTextMap() {
        return new TextValueMap();
    }

    public static synchronized String calls() {
        return String.join("\n", calls);
    }

    public static void sendUserInfo(long userId, String nickName, String token, String signature, long time,
            String baseUrl) {
        fromThread(cb -> cb.SetUserInfo(userId, nickName, token, signature, time, baseUrl));
    }

    public static void sendGameInfo(long engineVersion, String gameType) {
        fromThread(cb -> cb.SetGameInfo(engineVersion, gameType));
    }

    public static void sendClientInfo(String info) {
        fromThread(cb -> cb.SetClientInfo(info));
    }

    public static void sendGameAction(int type, String params) {
        fromThread(cb -> cb.SetGameActionTrigger(type, params));
    }

    public static void sendVideoResult(int result) {
        fromThread(cb -> cb.SetRecordVideoResult(result));
    }

    public static void sendServerAddress(String info) {
        fromThread(cb -> cb.SetServerAddressInfo(info));
    }

    public static void sendAppCall(int type, String msg) {
        fromThread(cb -> cb.SetAppCall(type, msg));
    }

    /** Answers one payment from a host thread, as a store does once the purchase of productId has ended. */
    public static void sendRechargeResult(int type, int result, String productId) {
        fromThread(cb -> cb.SetRechargeResult(type, result, productId));
    }

    /** threadCount threads each send count payment results: type = thread, result = 0..count-1. */
    public static void sendRechargeResults(int threadCount, int count) {
        for (int t = 0; t < threadCount; ++t) {
            final int thread = t;
            fromThread(cb -> {
                for (int i = 0; i < count; ++i) {
                    cb.SetRechargeResult(thread, i, "product-" + thread);
                }
            });
        }
    }

    /** The number of sending threads that have not ended yet. */
    public static synchronized int runningThreads() {
        int running = 0;
        for (Thread thread : threads) {
            if (thread.isAlive()) ++running;
        }
        return running;
    }

    /** Waits for every sending thread; returns what they caught since the last wait, one line each ("" when nothing). */
    public static String awaitThreads() throws InterruptedException {
        List<Thread> started;
        synchronized (HostControl.class) {
            started = new ArrayList<>(threads);
        }
        for (Thread thread : started) {
            thread.join();
        }
        synchronized (HostControl.class) {
            threads.removeAll(started);
            String caught = String.join("\n", threadErrors);
            threadErrors.clear();
            return caught;
        }
    }

    // ---- for the host's own classes

    static synchronized void received(String method, String... args) {
        StringBuilder line = new StringBuilder(method);
        for (String arg : args) {
            line.append('|').append(arg);
        }
        calls.add(line.toString());
        if (method.equals(failing)) {
            throw new IllegalStateException("host refused " + method);
        }
    }

    static boolean gameHelperMissing() {
        return noGameHelper;
    }

    static boolean listenerMissing() {
        return noListener;
    }

    static String describe(Callback cb) {
        if (cb == null) return "null";
        return cb == callback || callback == null ? "callback" : "another callback";
    }

    static void keepCallback(Callback cb) {
        callback = cb;
    }

    static void answerPaths(Callback cb) {
        String[] p = paths;
        if (p == null) return;
        Runnable answer = () -> cb.SetPath(p[0], p[1], p[2], p[3], p[4], p[5], p[6]);
        if (pathsFromThread) {
            long delay = pathsDelayMillis;
            start(() -> {
                if (delay > 0) {
                    try {
                        Thread.sleep(delay);
                    } catch (InterruptedException interrupted) {
                        Thread.currentThread().interrupt();
                        return;
                    }
                }
                answer.run();
            });
        } else {
            answer.run();
        }
    }

    private interface Send {
        void to(Callback cb);
    }

    private static void fromThread(Send send) {
        Callback cb = callback;
        if (cb == null) throw new IllegalStateException("the game has not called GameHelper.init");
        start(() -> send.to(cb));
    }

    private static void start(Runnable work) {
        Thread thread = new Thread(() -> {
            try {
                work.run();
            } catch (Throwable error) {
                synchronized (HostControl.class) {
                    threadErrors.add(error.toString());
                }
            }
        }, "host-sender");
        synchronized (HostControl.class) {
            threads.add(thread);
        }
        thread.start();
    }
}
