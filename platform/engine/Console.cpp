/*
 * Collects console lines in memory and passes each one on to a replaceable printer. The three
 * level methods all go through Write, which stores the line before printing it. One shared State
 * sits behind a single mutex, and readers get copies, so a returned list does not change when more
 * lines arrive.
 */
#include "platform/engine/Console.h"

#include <cstdio>
#include <mutex>

namespace engine {
namespace {

struct State {
    std::mutex mutex;
    std::vector<ConsoleLine> lines;
    Console::Printer printer = &Console::PrintToStandardError;
};

State& state() {
    static State s;
    return s;
}

const char* kindName(ConsoleKind kind) {
    switch (kind) {
        case ConsoleKind::Info: return "info";
        case ConsoleKind::Warning: return "warning";
        case ConsoleKind::Error: return "error";
    }
    return "info";
}

}  // namespace

void Console::Info(std::string_view text) { Write(ConsoleKind::Info, text); }
void Console::Warning(std::string_view text) { Write(ConsoleKind::Warning, text); }
void Console::Error(std::string_view text) { Write(ConsoleKind::Error, text); }

void Console::Write(ConsoleKind kind, std::string_view text) {
    ConsoleLine line{kind, std::string(text)};
    // The printer is copied under the lock but called after it is released. The mutex is not
    // recursive, so a printer that itself wrote to or read from the console would otherwise
    // deadlock.
    Printer printer;
    {
        std::lock_guard lock(state().mutex);
        state().lines.push_back(line);
        printer = state().printer;
    }
    if (printer) printer(line);
}

std::vector<ConsoleLine> Console::Lines() {
    std::lock_guard lock(state().mutex);
    return state().lines;
}

std::vector<std::string> Console::Texts(ConsoleKind kind) {
    std::lock_guard lock(state().mutex);
    std::vector<std::string> texts;
    for (const auto& line : state().lines)
        if (line.kind == kind) texts.push_back(line.text);
    return texts;
}

void Console::Clear() {
    std::lock_guard lock(state().mutex);
    state().lines.clear();
}

void Console::SetPrinter(Printer printer) {
    std::lock_guard lock(state().mutex);
    state().printer = std::move(printer);
}

void Console::PrintToStandardError(const ConsoleLine& line) {
    std::fprintf(stderr, "[console %s] %s\n", kindName(line.kind), line.text.c_str());
}

}  // namespace engine
