#pragma once

// The native host around the client, one kind per platform: the Android host
// speaks through its Java classes in an embedded VM, the iOS host sends
// messages to the proxy object, and on the desktop platforms the program
// stores the paths itself, as a desktop shell would.

#include <memory>
#include <string>
#include <vector>

#include "HostOptions.h"
#include "IosScript.h"
#include "Transcript.h"

// Where the sample game's resources lie, as a host delivers them.
struct SamplePaths {
    std::string root;       // the resource root folder
    std::string commonZip;
    std::string gameRes;    // the game's loose resource folder
    std::string gameZip;
    std::string mapRes;
    std::string mapZip;
    std::string zipPrefix;  // the asset store's entry prefix
};

class HostSide {
public:
    virtual ~HostSide() = default;
    // Before the first scene loads.
    virtual void Prepare() = 0;
    // After every frame (and once after the first scene has loaded); the
    // Android host reports the calls it received since the last time here,
    // the iOS host sends the messages due by `frame`.
    virtual void OnFrame(int frame) = 0;
    // Once the game has started: what a live host sends on its own.
    virtual void SendEvents() = 0;
    // After the last frame: waits for the host's own threads.
    virtual void Finish() = 0;
};

// `iosMessages`: the --ios-script's messages, which replace the iOS host's
// own start-up messages when there are any.
std::unique_ptr<HostSide> MakeHostSide(const HostOptions& options, const SamplePaths& paths,
                                       const std::vector<IosMessage>& iosMessages, Transcript& transcript);
