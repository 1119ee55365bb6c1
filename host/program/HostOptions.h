#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/engine/Environment.h"

// What the host program is asked to play.
struct HostOptions {
    engine::Platform platform = engine::Platform::Android;
    // The host answers the path request inside the call, or later from a
    // thread of its own; "never" leaves start-up waiting.
    enum class PathDelivery { AtOnce, Later, Never } paths = PathDelivery::Later;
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

// Parses the command line; an error text on bad arguments.
std::optional<std::string> ParseHostOptions(int argc, char** argv, HostOptions& options);
std::string HostUsage(const char* program);
