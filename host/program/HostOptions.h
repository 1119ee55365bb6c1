#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "IosScript.h"
#include "PointerScript.h"
#include "platform/engine/Environment.h"

// What the host program is asked to play.
struct HostOptions {
    engine::Platform platform = engine::Platform::Android;
    // The host answers the path request inside the call, or later from a
    // thread of its own; "never" leaves start-up waiting.
    enum class PathDelivery { AtOnce, Later, Never } paths = PathDelivery::Later;
    bool pathsGiven = false;       // --paths was on the command line
    int frames = 120;              // frames to run after start-up has ended
    int startupFrameLimit = 600;   // frames start-up may take before it counts as stuck
    double frameSeconds = 1.0 / 60.0;
    std::string sampleDir;         // the packed sample game
    std::string persistentDir;     // the application's writable folder
    std::string publicKeyFile;     // the trusted module-signing key (hex text)
    std::optional<uint64_t> lowestBuild;  // the oldest module build accepted (default: this build's)
    std::string iosScript;         // iOS: a file of host messages, one per line
    std::string pointerScript;     // a file of pointer events, one per line
    std::string javaClassPath;     // Android: the bridge's and the host's jars
    bool showDebug = false;        // print the resource lookup's search lines too
    bool help = false;
};

// The largest --frames and --startup-frames.
inline constexpr int kMaxHostFrames = 1000000;
// A key is 64 hex digits; a file longer than this holds no key.
inline constexpr size_t kMaxKeyFileBytes = 1024;

// Parses the command line, each option's value as the next argument or after
// "=", and refuses an option that does not apply to the chosen platform; an
// error text on bad arguments.
std::optional<std::string> ParseHostOptions(int argc, char** argv, HostOptions& options);
// The program's name without the folders it was started from.
std::string ProgramName(const char* argv0);
std::string HostUsage(const std::string& program);

// What the run reads from files, read and checked before it starts.
struct HostFiles {
    std::string publicKey;                // the key file's text
    PointerScript pointer;                // empty without a pointer script
    std::vector<IosMessage> iosMessages;  // empty without --ios-script
};

// Checks the sample folder and reads the key and the scripts the options
// (defaults filled in) name; an error text when one is missing or unfit.
std::optional<std::string> ReadHostFiles(const HostOptions& options, HostFiles& files);
