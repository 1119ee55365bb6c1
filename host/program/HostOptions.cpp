#include "HostOptions.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "ScriptLines.h"

namespace fs = std::filesystem;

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
    if (text.empty() || *end != '\0' || value < 0 || value > kMaxHostFrames) return false;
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

bool TakesValue(std::string_view name) {
    for (const char* option : {"--platform", "--paths", "--frames", "--startup-frames", "--sample", "--persistent",
                               "--public-key", "--lowest-build", "--ios-script", "--pointer-script", "--class-path"})
        if (name == option) return true;
    return false;
}

std::optional<std::string> SetOption(const std::string& name, const std::string& text, HostOptions& options) {
    if (name == "--platform") {
        auto platform = PlatformNamed(text);
        if (!platform) return "unknown platform '" + text + "'";
        options.platform = *platform;
    } else if (name == "--paths") {
        if (text == "now") options.paths = HostOptions::PathDelivery::AtOnce;
        else if (text == "later") options.paths = HostOptions::PathDelivery::Later;
        else if (text == "never") options.paths = HostOptions::PathDelivery::Never;
        else return "--paths takes now, later or never";
        options.pathsGiven = true;
    } else if (name == "--frames" || name == "--startup-frames") {
        if (!ParseCount(text, name == "--frames" ? options.frames : options.startupFrameLimit))
            return name + " takes a whole number from 0 to " + std::to_string(kMaxHostFrames);
    } else if (name == "--sample") {
        options.sampleDir = text;
    } else if (name == "--persistent") {
        options.persistentDir = text;
    } else if (name == "--public-key") {
        options.publicKeyFile = text;
    } else if (name == "--lowest-build") {
        if (!ParseBuild(text, options.lowestBuild)) return "--lowest-build takes a whole number";
    } else if (name == "--ios-script") {
        options.iosScript = text;
    } else if (name == "--pointer-script") {
        options.pointerScript = text;
    } else {
        options.javaClassPath = text;
    }
    return std::nullopt;
}

// An option meant for one platform would be ignored on another, which hides
// a mistake in the command line.
std::optional<std::string> CheckPlatformOptions(const HostOptions& options) {
    if (!options.iosScript.empty() && options.platform != engine::Platform::IPhone)
        return "--ios-script applies to --platform ios only";
    if (!options.javaClassPath.empty() && options.platform != engine::Platform::Android)
        return "--class-path applies to --platform android only";
    if (!options.iosScript.empty() && options.pathsGiven)
        return "--paths does not apply with --ios-script: the script sends SetPath itself, if at all";
    return std::nullopt;
}

}  // namespace

std::string ProgramName(const char* argv0) {
    const std::string name = fs::path(argv0 ? argv0 : "").filename().string();
    return name.empty() ? "velmora-host" : name;
}

std::string HostUsage(const std::string& program) {
    return "usage: " + program +
           " [options]\n"
           "Plays the native host and the engine's player around the game-client core\n"
           "and starts the sample game, printing one transcript of the console, the\n"
           "platform log, what the host sends and the calls the host receives.\n"
           "An option's value is the next argument or follows '=' (--frames=30).\n"
           "\n"
           "  --platform P       android (default), ios, windows-editor, windows-player or\n"
           "                     other. With the sample's files, windows-player and other\n"
           "                     always end in a start-up failure: the desktop player reads\n"
           "                     every module metadata file from the streaming folder, which\n"
           "                     holds only the system's own, and other loads no module at\n"
           "                     all, so there is no module Main\n"
           "  --paths MODE       when the host delivers the resource paths: now (inside the\n"
           "                     request), later (from a host thread, default), never\n"
           "  --frames N         frames to run once start-up has ended, 0 to 1000000\n"
           "                     (default 120)\n"
           "  --startup-frames N frames start-up may take before it counts as stuck,\n"
           "                     0 to 1000000 (default 600)\n"
           "  --sample DIR       the packed sample game, an existing folder (default:\n"
           "                     ../sample from the program's folder, which is build/sample\n"
           "                     for build/bin/velmora-host)\n"
           "  --persistent DIR   the application's persistent data folder, made when missing\n"
           "                     (default: persistent inside the sample folder)\n"
           "  --public-key FILE  the trusted module-signing key, 64 hex digits (default:\n"
           "                     ../module-signing/module-signing.pub from the program's\n"
           "                     folder, the key the build signed the sample with)\n"
           "  --lowest-build N   the oldest module build accepted (default: this build's)\n"
           "  --ios-script FILE  iOS only: the host's messages, one per line: FRAME METHOD\n"
           "                     TEXT, sent once frame FRAME has run; TEXT runs to the end\n"
           "                     of the line; lines whose first non-blank is # are comments.\n"
           "                     The script replaces the messages the host sends during\n"
           "                     start-up (SetGameInfo, SetPath), so --paths does not apply\n"
           "                     with it; once start-up has ended the host still sends its\n"
           "                     own SetUserInfo, SetServerAddressInfo, SetClientInfo and\n"
           "                     event messages\n"
           "  --pointer-script FILE\n"
           "                     pointer events, one per line: FRAME down|move|up X Y, with\n"
           "                     X and Y in screen pixels (x right, y up from the lower-left\n"
           "                     corner, which is also the UI's space); the left button goes\n"
           "                     down, moves or comes up there once frame FRAME has run\n"
           "                     (frames counted as in the iOS script, 0 right after the\n"
           "                     first scene loads); lines in frame order; # starts a comment\n"
           "                     anywhere on a line, and lines of blanks are skipped\n"
           "                     (default: the sample's pointer-script.txt; /dev/null for none)\n"
           "  --class-path CP    Android only: the Java class path of the bridge and host jars\n"
           "  --debug            also print the resource lookup's search lines, a few per file\n"
           "  --no-debug         leave them out (the default)\n"
           "  --help             this text\n"
           "\n"
           "Scripts are UTF-8 text (a byte-order mark is ignored) in regular files, lines of\n"
           "at most 4096 bytes and no NUL. Frame numbers, times and angles in the transcript\n"
           "follow the measured clock and vary from run to run; the battle step digest does\n"
           "not.\n"
           "\n"
           "Exits 0 when the game started, 1 when start-up failed, stuck or started no game,\n"
           "2 on bad arguments or a missing or malformed file, before the run starts.\n";
}

std::optional<std::string> ParseHostOptions(int argc, char** argv, HostOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t equals = arg.find('=');
        const bool joined = arg.rfind("--", 0) == 0 && equals != std::string::npos;
        const std::string name = joined ? arg.substr(0, equals) : arg;
        if (name == "--help" || name == "-h" || name == "--debug" || name == "--no-debug") {
            if (joined) return name + " takes no value";
            if (name == "--debug") options.showDebug = true;
            else if (name == "--no-debug") options.showDebug = false;
            else options.help = true;
        } else if (TakesValue(name)) {
            std::string text;
            if (joined) {
                text = arg.substr(equals + 1);
            } else if (i + 1 < argc) {
                text = argv[++i];
            } else {
                return name + " needs a value";
            }
            if (text.empty()) return name + " needs a value";
            if (auto error = SetOption(name, text, options)) return error;
        } else {
            return "unknown argument '" + arg + "'";
        }
    }
    if (options.help) return std::nullopt;
    return CheckPlatformOptions(options);
}

std::optional<std::string> ReadHostFiles(const HostOptions& options, HostFiles& files) {
    std::error_code error;
    const fs::file_status sample = fs::status(options.sampleDir, error);
    if (!fs::exists(sample)) return "the sample folder " + options.sampleDir + " does not exist (--sample DIR)";
    if (!fs::is_directory(sample)) return "the sample " + options.sampleDir + " is not a folder (--sample DIR)";

    if (auto refused = ReadSmallFile(options.publicKeyFile, "module-signing key", kMaxKeyFileBytes, files.publicKey))
        return *refused + "; a key is 64 hex digits";
    if (!options.pointerScript.empty())
        if (auto refused = PointerScript::Load(options.pointerScript, files.pointer)) return refused;
    if (!options.iosScript.empty())
        if (auto refused = LoadIosScript(options.iosScript, files.iosMessages)) return refused;
    return std::nullopt;
}
