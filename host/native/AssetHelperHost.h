#pragma once

// The reference host's helper library "libAssetHelper.so" for desktop hosts.
// Besides the four entries the client binds by name (Exists, ReadAssetsBytes,
// ReleaseBytes, Log), it exports these entries of its own, which the host
// program or the host's Java start-up call to say where things are.

#ifdef __cplusplus
extern "C" {
#endif

#define ASSET_HELPER_EXPORT __attribute__((visibility("default")))

// The environment setting that names the asset store while the host has named
// none itself, read at the first asset call that needs it.
#define ASSET_HELPER_STORE_VARIABLE "VELMORA_ASSET_STORE"

// Names the asset store: a folder, or a zip file whose entry names are the
// asset paths. "" leaves no store (every asset is missing); NULL hands the
// choice back to the environment setting. Returns 0, or -1 when the location
// is neither a folder nor a readable zip file, in which case no store is left.
ASSET_HELPER_EXPORT int AssetHelperSetAssetStore(const char* location);

// The largest asset ReadAssetsBytes hands out, in bytes; the host passes the
// client's largestEntryBytes, before start-up and whenever it changes it. A
// larger asset is refused from the size its store declares, before any memory
// is taken for it: a failed read (0, no buffer) and one line on the platform
// log. Until the host sets it, the bound is the largest length the entry can
// return.
ASSET_HELPER_EXPORT void AssetHelperSetLargestEntryBytes(unsigned long long bytes);

// Receives each platform-log line; called under the library's log lock, so it
// must not log through this library itself.
typedef void (*AssetHelperLogCallback)(int priority, const char* message, void* context);

// Log lines go to standard error until one of these chooses otherwise, each as
// "[<priority> <name>] <message>". Setting a file, which is appended to, also
// drops a callback; NULL goes back to standard error. Returns 0, or -1 when
// the file cannot be opened (standard error is used then).
ASSET_HELPER_EXPORT int AssetHelperSetLogFile(const char* path);
// A callback takes precedence over the file; NULL drops it again.
ASSET_HELPER_EXPORT void AssetHelperSetLogCallback(AssetHelperLogCallback callback, void* context);

// The entries the client binds.
ASSET_HELPER_EXPORT int Exists(const char* path);
ASSET_HELPER_EXPORT int ReadAssetsBytes(const char* path, void** ptr);
ASSET_HELPER_EXPORT void ReleaseBytes(void* ptr);
ASSET_HELPER_EXPORT void Log(int type, const char* msg);

#ifdef __cplusplus
}
#endif
