#include "shell/AssetHelper.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

#include "platform/base/Errors.h"

namespace Velmora {
namespace {

enum Entry { kExists, kReadAssetsBytes, kReleaseBytes, kLog, kEntryCount };
constexpr const char* kEntryNames[kEntryCount] = {"Exists", "ReadAssetsBytes", "ReleaseBytes", "Log"};

using ExistsFn = int32_t (*)(const char*);
using ReadAssetsBytesFn = int32_t (*)(const char*, void**);
using ReleaseBytesFn = void (*)(void*);
using LogFn = void (*)(int32_t, const char*);

// Two threads that bind the same entry at once both find the same address;
// either store is right, so the binding needs no lock of its own.
std::atomic<void*> boundEntries[kEntryCount];

std::mutex nameMutex;
std::string& libraryName() {
    static std::string name = AssetHelperBinding::DEFAULT_LIBRARY_NAME;
    return name;
}

std::string dlErrorText() {
    const char* text = dlerror();
    return text ? text : "unknown error";
}

// Opens the library as dlopen does, searching the loader's paths and this
// library's own run path. On glibc it goes through dlmopen into the main
// namespace: the same load, but out of reach of wrappers interposed on dlopen
// (the sanitizers have one), which would otherwise stand in as the caller and
// hide this library's run path from the search.
void* openLibrary(const std::string& name) {
#if defined(__GLIBC__)
    return dlmopen(LM_ID_BASE, name.c_str(), RTLD_NOW | RTLD_LOCAL);
#else
    return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
}

void* bind(Entry entry) {
    if (void* address = boundEntries[entry].load(std::memory_order_acquire)) return address;
    const std::string name = AssetHelperBinding::LibraryName();
    // The library stays open for the rest of the process: its addresses are kept.
    void* handle = openLibrary(name);
    if (!handle) {
        throw FileNotFoundError("Unable to load shared library '" + name + "': " + dlErrorText(), name);
    }
    dlerror();
    void* address = dlsym(handle, kEntryNames[entry]);
    if (!address) {
        const std::string reason = dlErrorText();
        dlclose(handle);
        throw InvalidOperationError("Unable to find an entry point named '" + std::string(kEntryNames[entry]) +
                                    "' in shared library '" + name + "': " + reason);
    }
    boundEntries[entry].store(address, std::memory_order_release);
    return address;
}

template <typename Fn>
Fn entryFunction(Entry entry) {
    return reinterpret_cast<Fn>(bind(entry));
}

}  // namespace

bool AssetHelper::Exists(const std::string& path) {
    return entryFunction<ExistsFn>(kExists)(path.c_str()) != 0;
}

int32_t AssetHelper::ReadAssetsBytes(const std::string& path, void*& ptr) {
    return entryFunction<ReadAssetsBytesFn>(kReadAssetsBytes)(path.c_str(), &ptr);
}

void AssetHelper::ReleaseBytes(void* ptr) { entryFunction<ReleaseBytesFn>(kReleaseBytes)(ptr); }

void AssetHelper::Log(int32_t type, const std::string& msg) { entryFunction<LogFn>(kLog)(type, msg.c_str()); }

std::string AssetHelperBinding::LibraryName() {
    std::lock_guard lock(nameMutex);
    return libraryName();
}

void AssetHelperBinding::SetLibraryName(std::string nameOrPath) {
    std::lock_guard lock(nameMutex);
    libraryName() = std::move(nameOrPath);
}

void AssetHelperBinding::Unbind() {
    for (auto& entry : boundEntries) entry.store(nullptr, std::memory_order_release);
}

}  // namespace Velmora
