#include "Transcript.h"

#include <cstdio>

#include "AssetHelperHost.h"
#include "platform/engine/Console.h"

namespace {

const char* PriorityName(int priority) {
    switch (priority) {
        case 3: return "debug";
        case 4: return "info";
        case 5: return "warn";
        case 6: return "error";
        default: return "log";
    }
}

void ReceiveLog(int priority, const char* message, void* context) {
    // A string_view must not be built from a null pointer, so a null message becomes empty text.
    static_cast<Transcript*>(context)->PlatformLog(priority, message ? message : "");
}

}  // namespace

void Transcript::Attach() {
    engine::Console::SetPrinter([this](const engine::ConsoleLine& line) {
        const char* kind = line.kind == engine::ConsoleKind::Error     ? "error"
                           : line.kind == engine::ConsoleKind::Warning ? "warning"
                                                                       : "info";
        Console(kind, line.text);
    });
    AssetHelperSetLogCallback(&ReceiveLog, this);
}

void Transcript::Detach() {
    AssetHelperSetLogCallback(nullptr, nullptr);
    engine::Console::SetPrinter(&engine::Console::PrintToStandardError);
}

void Transcript::Console(std::string_view kind, std::string_view text) {
    {
        // The lock ends with this block because Print takes the same non-recursive mutex; holding
        // it across that call would deadlock.
        std::lock_guard lock(mutex_);
        if (kind == "error") ++consoleErrors_;
    }
    Print(std::string("console ") + std::string(kind), text);
}

void Transcript::PlatformLog(int priority, std::string_view text) {
    // Debug lines of the resource lookup are many; they can be left out.
    const bool shown = showDebug_ || priority > 4 || text.rfind("File", 0) != 0;
    {
        std::lock_guard lock(mutex_);
        ++platformLines_;
        if (shown) ++platformLinesShown_;
    }
    if (!shown) return;
    Print(std::string("log ") + PriorityName(priority), text);
}

void Transcript::HostSent(std::string_view call) {
    {
        std::lock_guard lock(mutex_);
        ++hostSent_;
    }
    Print("host sends", call);
}

void Transcript::HostReceived(std::string_view call) {
    {
        std::lock_guard lock(mutex_);
        ++hostCalls_;
    }
    Print("host got", call);
}

void Transcript::Note(std::string_view text) { Print("host", text); }

void Transcript::Print(std::string_view tag, std::string_view text) {
    std::lock_guard lock(mutex_);
    // The precisions bound both views, which need not end in a zero byte.
    std::printf("%-15.*s %.*s\n", static_cast<int>(tag.size()), tag.data(), static_cast<int>(text.size()), text.data());
    std::fflush(stdout);
}

int Transcript::ConsoleErrors() const {
    std::lock_guard lock(mutex_);
    return consoleErrors_;
}

int Transcript::PlatformLines() const {
    std::lock_guard lock(mutex_);
    return platformLines_;
}

int Transcript::PlatformLinesShown() const {
    std::lock_guard lock(mutex_);
    return platformLinesShown_;
}

int Transcript::HostSentCalls() const {
    std::lock_guard lock(mutex_);
    return hostSent_;
}

int Transcript::HostCalls() const {
    std::lock_guard lock(mutex_);
    return hostCalls_;
}
