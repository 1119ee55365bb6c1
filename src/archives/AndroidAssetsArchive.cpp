#include "archives/AndroidAssetsArchive.h"

#include "platform/base/Errors.h"
#include "platform/base/ResourceLimits.h"
#include "platform/engine/Console.h"
#include "shell/AssetHelper.h"

namespace Velmora {

AndroidAssetsArchive::AndroidAssetsArchive(const std::string& name, const std::string& prefixName)
    : Archive(name, prefixName) {}

bool AndroidAssetsArchive::CheckFileExist(const std::string& path) { return Exists(path); }

bool AndroidAssetsArchive::Exists(const std::string& entryName) { return AssetHelper::Exists(entryName); }

std::optional<std::vector<uint8_t>> AndroidAssetsArchive::ReadAsBinary(const std::string& entryName) {
    void* buffer = nullptr;
    const int32_t length = AssetHelper::ReadAssetsBytes(entryName, buffer);
    // A negative length is as much a failure as none: no array can have it.
    if (length <= 0 || buffer == nullptr) {
        engine::Console::Error("ReadAsBinary  failed, entryName :" + entryName);
        return std::nullopt;
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    std::vector<uint8_t> copy;
    try {
        // A helper the host has told the limit refuses an oversized entry
        // before reading it; one that was not told has read it already, and
        // the limit still keeps a second copy out of memory.
        ResourceLimits::Check(static_cast<uint64_t>(length), ResourceLimits::Current().largestEntryBytes,
                              "largestEntryBytes", "Asset store entry '" + entryName + "'");
        copy.assign(bytes, bytes + length);
    } catch (const InvalidDataError& error) {
        AssetHelper::ReleaseBytes(buffer);
        engine::Console::Error("ReadAsBinary  failed, entryName :" + entryName + ": " + error.what());
        return std::nullopt;
    } catch (...) {
        AssetHelper::ReleaseBytes(buffer);
        throw;
    }
    AssetHelper::ReleaseBytes(buffer);
    return copy;
}

}  // namespace Velmora
