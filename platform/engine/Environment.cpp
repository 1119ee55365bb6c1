/*
 * Holds process-wide settings that the host sets and the rest of the program reads, together with
 * a helper for joining paths. The settings share one State behind a mutex, and strings are
 * returned by value so no caller keeps a reference past the lock. The culture name is separate: it
 * belongs to each thread and needs no lock.
 */
#include "platform/engine/Environment.h"

#include <mutex>

namespace engine {
namespace {

struct State {
    std::mutex mutex;
    Platform platform = Platform::Other;
    std::string persistentData;
    std::string streamingAssets;
    int sleepTimeout = -2;  // the system default: dim after the device's setting
};

State& state() {
    static State s;
    return s;
}

// Each thread starts with its own empty string, so setting a culture on one thread is not seen by
// another.
thread_local std::string threadCulture;

}  // namespace

const char* PlatformName(Platform platform) {
    switch (platform) {
        case Platform::Android: return "Android";
        case Platform::IPhone: return "iOS";
        case Platform::WindowsPlayer: return "WindowsPlayer";
        case Platform::WindowsEditor: return "WindowsEditor";
        case Platform::Other: return "Other";
    }
    return "Other";
}

Platform Environment::CurrentPlatform() {
    std::lock_guard lock(state().mutex);
    return state().platform;
}

void Environment::SetPlatform(Platform platform) {
    std::lock_guard lock(state().mutex);
    state().platform = platform;
}

std::string Environment::PersistentDataFolder() {
    std::lock_guard lock(state().mutex);
    return state().persistentData;
}

void Environment::SetPersistentDataFolder(std::string folder) {
    std::lock_guard lock(state().mutex);
    state().persistentData = std::move(folder);
}

std::string Environment::StreamingAssetsFolder() {
    std::lock_guard lock(state().mutex);
    return state().streamingAssets;
}

void Environment::SetStreamingAssetsFolder(std::string folder) {
    std::lock_guard lock(state().mutex);
    state().streamingAssets = std::move(folder);
}

#if defined(_WIN32)
char Environment::DirectorySeparator() { return '\\'; }
char Environment::AltDirectorySeparator() { return '/'; }
#else
char Environment::DirectorySeparator() { return '/'; }
char Environment::AltDirectorySeparator() { return '/'; }
#endif

// With '/' as separator, "a" and "b" give "a/b", "a/" and "b" also give "a/b", and "a" and "/b"
// give "/b". The empty checks must come first, because front() and back() are undefined on empty
// text.
std::string Environment::JoinPath(std::string_view first, std::string_view second) {
    if (second.empty()) return std::string(first);
    if (first.empty()) return std::string(second);
    const char sep = DirectorySeparator();
    const char alt = AltDirectorySeparator();
    if (second.front() == sep || second.front() == alt) return std::string(second);
    std::string joined(first);
    const char last = joined.back();
    if (last != sep && last != alt) joined.push_back(sep);
    joined.append(second);
    return joined;
}

std::string Environment::ThreadCulture() { return threadCulture; }

void Environment::SetThreadCulture(std::string name) { threadCulture = std::move(name); }

int Environment::ScreenSleepTimeout() {
    std::lock_guard lock(state().mutex);
    return state().sleepTimeout;
}

void Environment::SetScreenSleepTimeout(int seconds) {
    std::lock_guard lock(state().mutex);
    state().sleepTimeout = seconds;
}

// Restores the shared settings for the whole process, but clears the culture of the calling thread
// only; other threads keep theirs.
void Environment::Reset() {
    std::lock_guard lock(state().mutex);
    state().platform = Platform::Other;
    state().persistentData.clear();
    state().streamingAssets.clear();
    state().sleepTimeout = -2;
    threadCulture.clear();
}

}  // namespace engine
