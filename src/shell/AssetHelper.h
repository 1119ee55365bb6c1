#pragma once

#include <cstdint>
#include <string>

namespace Velmora {

// The binding to the host's native helper library "libAssetHelper.so", which
// reads the application's packaged asset store and writes the platform log.
// Each operation binds its native entry by plain name at its first call and
// keeps the address; a failed bind raises the error and is tried again at the
// next call. Texts pass as NUL-terminated UTF-8 that the native side must not
// keep beyond the call.
class AssetHelper {
public:
    AssetHelper() = default;

    // Whether the asset store holds a file at `path`; any non-zero native
    // answer means yes.
    static bool Exists(const std::string& path);

    // Stores into `ptr` a buffer the native side allocated with the file's
    // bytes and returns their number, 0 when reading fails. Only ReleaseBytes
    // may free that buffer.
    static int32_t ReadAssetsBytes(const std::string& path, void*& ptr);
    static void ReleaseBytes(void* ptr);

    // One line of the platform log at the given priority.
    static void Log(int32_t type, const std::string& msg);
};

// Where the binding finds the host's library. The system asks for it by name,
// as a device does, so the dynamic loader's search path decides; tests point
// it at another file and make the operations bind afresh.
class AssetHelperBinding {
public:
    static constexpr const char* DEFAULT_LIBRARY_NAME = "libAssetHelper.so";

    static std::string LibraryName();
    static void SetLibraryName(std::string nameOrPath);

    // Forgets every stored entry address, so each operation binds again.
    static void Unbind();
};

}  // namespace Velmora
