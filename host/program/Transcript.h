#pragma once

#include <mutex>
#include <string>
#include <string_view>

// One readable record of a run: the engine console, the platform log, what
// the host sends to the game and the calls the host receives from it, each
// line tagged with where it came from and printed as it happens. Lines
// arrive from any thread.
class Transcript {
public:
    explicit Transcript(bool showDebug) : showDebug_(showDebug) {}

    // Routes the engine console and the helper library's platform log here.
    void Attach();
    void Detach();

    void Console(std::string_view kind, std::string_view text);
    void PlatformLog(int priority, std::string_view text);
    // A call or message from the host to the game ("host sends").
    void HostSent(std::string_view call);
    // A call from the game that the host received ("host got").
    void HostReceived(std::string_view call);
    void Note(std::string_view text);

    int ConsoleErrors() const;
    int PlatformLines() const;
    // Of the platform log's lines, those printed.
    int PlatformLinesShown() const;
    int HostSentCalls() const;
    int HostCalls() const;

private:
    void Print(std::string_view tag, std::string_view text);

    bool showDebug_;
    mutable std::mutex mutex_;
    int consoleErrors_ = 0;
    int platformLines_ = 0;
    int platformLinesShown_ = 0;
    int hostSent_ = 0;
    int hostCalls_ = 0;
};
