package org.velmora.bridgetest;

/** An interface the tests implement in C++. */
public interface Listener {
    void onText(String text);

    void onNumbers(int small, long large);

    void onFail();

    void onMissing();
}
