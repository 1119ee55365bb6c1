#include "HostOptions.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace {

std::optional<engine::Platform> PlatformNamed(std::string_view name) {
    if (name == "android") return engine::Platform::Android;
    if (name == "ios") return engine::Platform::IPhone;
    if (name == "windows-player") return engine::Platform::WindowsPlayer;
    if (name == "windows-editor") return engine::Platform::WindowsEditor;
    if (name == "other") return engine::Platform::Other;
    return std::nullopt;
}

bool ParseCount(const std::string& text, int& out) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0 || value > 1000000) return false;
    out = static_cast<int>(value);
    return true;
}

bool ParseBuild(const std::string& text, std::optional<uint64_t>& out) {
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return false;
    out = value;
    return true;
}

}  // namespace

std::string HostUsage(const char* program) {
    return std::string("usage: ") + program +
           " [options]\n"
           "Plays the native host and the engine's player around the game-client core\n"
           "and starts the sample game, printing one transcript of the console, the\n"
           "platform log and the calls the host receives.\n"
           "\n"
           "  --platform P       android (default), ios, windows-player, windows-editor, other\n"
           "  --paths MODE       when the host delivers the resource paths: now (inside the\n"
           "                     request), later (from a host thread, default), never\n"
           "  --frames N         frames to run once start-up has ended (default 120)\n"
           "  --startup-frames N frames start-up may take before it counts as stuck (600)\n"
           "  --sample DIR       the packed sample game (default: beside the program)\n"
           "  --persistent DIR   the application's persistent data folder\n"
           "  --public-key FILE  the trusted module-signing key, 64 hex digits\n"
           "  --lowest-build N   the oldest module build accepted (default: this build's)\n"
           "  --ios-script FILE  iOS host messages, one per line: FRAME METHOD TEXT\n"
           "  --pointer-script FILE\n"
           "                     pointer events, one per line: FRAME down|move|up X Y, with\n"
           "                     X and Y in screen pixels (x right, y up from the lower-left\n"
           "                     corner, which is also the UI's space); the left button goes\n"
           "                     down, moves or comes up there once frame FRAME has run\n"
           "                     (frames counted as in the iOS script, 0 right after the\n"
           "                     first scene loads); lines in frame order, # starts a comment\n"
           "                     (default: the sample's pointer-script.txt; /dev/null for none)\n"
           "  --class-path CP    Android: the Java class path of the bridge and host jars\n"
           "  --debug            also print the resource lookup's search lines, a few per file\n"
           "  --no-debug         leave them out (the default)\n"
           "  --help             this text\n"
           "\n"
           "Exits 0 when the game started, 1 when start-up failed, stuck or started no game,\n"
           "2 on bad arguments or a malformed pointer script.\n";
}

std::optional<std::string> ParseHostOptions(int argc, char** argv, HostOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--debug") {
            options.showDebug = true;
        } else if (arg == "--no-debug") {
            options.showDebug = false;
        } else if (arg == "--platform" || arg == "--paths" || arg == "--frames" || arg == "--startup-frames" ||
                   arg == "--sample" || arg == "--persistent" || arg == "--public-key" || arg == "--lowest-build" ||
                   arg == "--ios-script" || arg == "--pointer-script" || arg == "--class-path") {
            auto text = value();
            if (!text) return arg + " needs a value";
            if (arg == "--platform") {
                auto platform = PlatformNamed(*text);
                if (!platform) return "unknown platform '" + *text + "'";
                options.platform = *platform;
            } else if (arg == "--paths") {
                if (*text == "now") options.paths = HostOptions::PathDelivery::AtOnce;
                else if (*text == "later") options.paths = HostOptions::PathDelivery::Later;
                else if (*text == "never") options.paths = HostOptions::PathDelivery::Never;
                else return "--paths takes now, later or never";
            } else if (arg == "--frames") {
                if (!ParseCount(*text, options.frames)) return "--frames takes a whole number";
            } else if (arg == "--startup-frames") {
                if (!ParseCount(*text, options.startupFrameLimit)) return "--startup-frames takes a whole number";
            } else if (arg == "--sample") {
                options.sampleDir = *text;
            } else if (arg == "--persistent") {
                options.persistentDir = *text;
            } else if (arg == "--public-key") {
                options.publicKeyFile = *text;
            } else if (arg == "--lowest-build") {
                if (!ParseBuild(*text, options.lowestBuild)) return "--lowest-build takes a whole number";
            } else if (arg == "--ios-script") {
                options.iosScript = *text;
            } else if (arg == "--pointer-script") {
                options.pointerScript = *text;
            } else {
                options.javaClassPath = *text;
            }
        } else {
            return "unknown argument '" + arg + "'";
        }
    }
    return std::nullopt;
}
