#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class ConsoleKind { Info, Warning, Error };

struct ConsoleLine {
    ConsoleKind kind;
    std::string text;
    bool operator==(const ConsoleLine&) const = default;
};

// The engine's console. Every line is kept so tests can read it back, and is
// handed to the printer (standard error unless the host program sets one).
// Safe to write from any thread.
class Console {
public:
    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(ConsoleKind kind, std::string_view text);

    static std::vector<ConsoleLine> Lines();
    static std::vector<std::string> Texts(ConsoleKind kind);
    static void Clear();

    // Receives each line as it is written; an empty function silences printing.
    using Printer = std::function<void(const ConsoleLine&)>;
    static void SetPrinter(Printer printer);
    static void PrintToStandardError(const ConsoleLine& line);
};

}  // namespace engine
