#pragma once

#include <atomic>
#include <string>

// The start-up log: "app.log" in the persistent data folder. While `isWrite`
// is on, every line is echoed to the engine console and appended to the file;
// the start-up sequence deletes the file first and turns the switch off once
// the updatable modules are loaded, so the file tells how one start-up found
// its resources.
class AppLog {
public:
    // On from process start. Atomic because lookups on the I/O worker read it
    // while the main thread may switch it off.
    static std::atomic<bool> isWrite;

    // Deletes the file when one is there. A file error passes to the caller.
    static void Clear();

    // Echoes `msg` to the console and appends it and "\n" to the file, which
    // is opened and closed on each call; the line goes out in one write, so
    // lines from several threads stay whole. A file error passes to the
    // caller with the system's reason.
    static void Debug(const std::string& msg);

private:
    static std::string savePath();
};
