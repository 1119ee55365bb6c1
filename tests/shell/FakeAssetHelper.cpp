// A stand-in for the host's helper library whose answers a test chooses and
// whose calls it can read back. Built twice: whole, and with only its Log
// entry (FAKE_LOG_ONLY), to show entries binding one by one.

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::mutex mutex;
int existsResult = 1;
std::string lastPath;
std::string lastLog;
int lastPriority = 0;
int logCount = 0;
int releaseCount = 0;
}  // namespace

FAKE_EXPORT void FakeSetExistsResult(int result) {
    std::lock_guard lock(mutex);
    existsResult = result;
}
FAKE_EXPORT int FakeLogCount() {
    std::lock_guard lock(mutex);
    return logCount;
}
FAKE_EXPORT int FakeLastPriority() {
    std::lock_guard lock(mutex);
    return lastPriority;
}
FAKE_EXPORT const char* FakeLastLog() {
    std::lock_guard lock(mutex);
    return lastLog.c_str();
}
FAKE_EXPORT const char* FakeLastPath() {
    std::lock_guard lock(mutex);
    return lastPath.c_str();
}
FAKE_EXPORT int FakeReleaseCount() {
    std::lock_guard lock(mutex);
    return releaseCount;
}

FAKE_EXPORT void Log(int type, const char* msg) {
    std::lock_guard lock(mutex);
    lastPriority = type;
    lastLog = msg ? msg : "(null)";
    ++logCount;
}

#ifndef FAKE_LOG_ONLY
FAKE_EXPORT int Exists(const char* path) {
    std::lock_guard lock(mutex);
    lastPath = path;
    return existsResult;
}

// Hands out "<path>" as the asset's bytes, without a terminating NUL.
FAKE_EXPORT int ReadAssetsBytes(const char* path, void** ptr) {
    std::lock_guard lock(mutex);
    lastPath = path;
    const size_t length = std::strlen(path);
    void* buffer = std::malloc(length);
    std::memcpy(buffer, path, length);
    *ptr = buffer;
    return static_cast<int>(length);
}

FAKE_EXPORT void ReleaseBytes(void* ptr) {
    std::lock_guard lock(mutex);
    std::free(ptr);
    ++releaseCount;
}
#endif
