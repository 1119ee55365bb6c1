package org.velmora.bridgetest;

import java.util.ArrayList;
import java.util.List;

/** Static and instance methods of every shape the bridge maps. */
public final class Probe {
    public static Object shared = "field value";
    public static Object nothingHere = null;
    public static int number = 7;
    public Object instanceOnly = "not static";

    private final String name;

    private Probe(String name) {
        this.name = name;
    }

    public static Probe create(String name) {
        return new Probe(name);
    }

    public String name() {
        return name;
    }

    public int add(int value) {
        return name.length() + value;
    }

    public static int twice(int value) {
        return value * 2;
    }

    public static long plusOne(long value) {
        return value + 1;
    }

    public static String echo(String text) {
        return text;
    }

    public static int codeUnits(String text) {
        return text == null ? -1 : text.length();
    }

    public static String describe(String text, int small, long large) {
        return text + "/" + small + "/" + large;
    }

    public static Object nothing() {
        return null;
    }

    public static boolean yes() {
        return true;
    }

    public static void fail(String message) {
        throw new IllegalArgumentException(message);
    }

    public static void callText(Listener listener, String text) {
        listener.onText(text);
    }

    public static void callNumbers(Listener listener, int small, long large) {
        listener.onNumbers(small, large);
    }

    /** Calls the listener's method and returns what it threw, or "" when nothing. */
    public static String callAndCatch(Listener listener, String method) {
        try {
            switch (method) {
                case "onFail":
                    listener.onFail();
                    break;
                case "onMissing":
                    listener.onMissing();
                    break;
                default:
                    listener.onText(method);
                    break;
            }
            return "";
        } catch (RuntimeException error) {
            return error.toString();
        }
    }

    private static Listener kept;

    public static void keep(Listener listener) {
        kept = listener;
    }

    /** Calls the kept listener's onText("late"); returns what it threw, or "" when nothing. */
    public static String callKept() {
        try {
            kept.onText("late");
            return "";
        } catch (RuntimeException error) {
            return error.toString();
        }
    }

    public static String describeObject(Listener listener) {
        return listener.toString() + " equal to itself: " + listener.equals(listener);
    }

    /** threads threads each call onNumbers(thread, i) for i in 0..count-1; returns when all are done. */
    public static void callFromThreads(Listener listener, int threads, int count) throws InterruptedException {
        List<Thread> started = new ArrayList<>();
        for (int t = 0; t < threads; ++t) {
            final int thread = t;
            Thread worker = new Thread(() -> {
                for (int i = 0; i < count; ++i) {
                    listener.onNumbers(thread, i);
                }
            });
            started.add(worker);
            worker.start();
        }
        for (Thread worker : started) {
            worker.join();
        }
    }

    private static final List<Thread> callers = new ArrayList<>();

    /** Starts threads that each call onNumbers(thread, i) until the C++ side is gone; returns at once. */
    public static void startCallers(Listener listener, int threads) {
        for (int t = 0; t < threads; ++t) {
            final int thread = t;
            Thread worker = new Thread(() -> {
                try {
                    for (long i = 0;; ++i) {
                        listener.onNumbers(thread, i);
                    }
                } catch (IllegalStateException gone) {
                    // the proxy was released: this caller is done
                }
            });
            callers.add(worker);
            worker.start();
        }
    }

    public static void joinCallers() throws InterruptedException {
        for (Thread worker : callers) {
            worker.join();
        }
        callers.clear();
    }
}
