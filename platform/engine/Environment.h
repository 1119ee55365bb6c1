#pragma once

#include <string>
#include <string_view>

namespace engine {

// What the player is running as. Fixed at start by the host program or a test;
// it chooses the system's branches, never how files are named on disk.
enum class Platform { Android, IPhone, WindowsPlayer, WindowsEditor, Other };

const char* PlatformName(Platform platform);

class Environment {
public:
    static Platform CurrentPlatform();
    static void SetPlatform(Platform platform);

    // The application's writable folder and its read-only packaged folder.
    static std::string PersistentDataFolder();
    static void SetPersistentDataFolder(std::string folder);
    static std::string StreamingAssetsFolder();
    static void SetStreamingAssetsFolder(std::string folder);

    // Separators of the operating system the program actually runs on.
    static char DirectorySeparator();
    static char AltDirectorySeparator();

    // Joins two path texts: a rooted second part stands alone, an empty part
    // is skipped, and one separator goes between them unless the first part
    // already ends with one.
    static std::string JoinPath(std::string_view first, std::string_view second);

    // The calling thread's culture name ("" until set, which reads as invariant).
    static std::string ThreadCulture();
    static void SetThreadCulture(std::string name);

    // Seconds before the screen dims; -1 never sleeps.
    static int ScreenSleepTimeout();
    static void SetScreenSleepTimeout(int seconds);

    // Back to the defaults, for tests.
    static void Reset();
};

}  // namespace engine
