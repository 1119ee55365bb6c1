/*
 * Resolves a resource path by trying places one after another and returning at the first hit, a
 * loose file going before the archive of the same level. Init stores the folders and then raises
 * an atomic flag; lookups test that flag, take their own copy of the folders and search with the
 * copy.
 */
#include "archives/FileSystemManager.h"

#include "archives/LocalFiles.h"
#include "archives/ZipResourcesManager.h"
#include "platform/engine/Environment.h"
#include "shell/AppLog.h"
#include "shell/Log.h"

namespace Velmora {

struct FileSystemManager::Helper {
    // A nested type may call the private constructor, and the function-local static is initialised
    // once even when several threads make the first call together.
    static FileSystemManager& instance() {
        // Never destroyed: lookups may still run on other threads at exit.
        static FileSystemManager* const manager = new FileSystemManager();
        return *manager;
    }
};

FileSystemManager& FileSystemManager::Instance() { return Helper::instance(); }

void FileSystemManager::Init(const std::string& rootResPath, const std::string& gameResPath,
                             const std::string& gameMapPath) {
    {
        std::lock_guard lock(foldersLock);
        this->rootResPath = rootResPath;
        this->gameResPath = gameResPath;
        this->gameMapPath = gameMapPath;
    }
    // Raised after the folders are stored, so a lookup that sees true here finds them filled. On a
    // repeated Init the flag is already up, and the lock alone keeps a lookup from mixing old and
    // new folders.
    isInit.store(true, std::memory_order_release);
}

FileSystemManager::Folders FileSystemManager::folders() {
    std::lock_guard lock(foldersLock);
    // The values must follow the member order of Folders: all three are strings, so a swap would
    // compile and silently change the search order.
    return {gameMapPath, gameResPath, rootResPath};
}

bool FileSystemManager::IsLocalExistsFile(const std::string& basePath, const std::string& relativePath,
                                          std::string& value) {
    // Written on a miss too, so `value` means something to the caller only after a true result.
    value = engine::Environment::JoinPath(basePath, relativePath);
    return IsExistingFile(value);
}

std::optional<std::vector<uint8_t>> FileSystemManager::LoadAsset(const std::string& path) {
    Log::Debug("File is start search. path: " + path);
    if (!isInit.load(std::memory_order_acquire)) return std::nullopt;
    const Folders f = folders();
    auto& registry = ZipResourcesManager::Instance();
    std::string value;

    // Once a loose file tests as present the search is settled: if it vanishes before the read,
    // ReadLocalFile throws and no later place is tried.
    if (IsExistingFile(path)) {
        AppLog::Debug(path);
        Log::Debug("File is exists. path: " + path);
        return ReadLocalFile(path);
    }
    if (IsLocalExistsFile(f.gameMapPath, path, value)) {
        AppLog::Debug(value);
        Log::Debug("File In gameMapPath is exists. value " + value);
        return ReadLocalFile(value);
    }
    // The test is for a result, not for its size, so an empty one still ends the search. A path
    // held by both the map zip and the game folder comes from the zip.
    if (auto bytes = registry.ReadAsBinaryInMapZip(path)) {
        AppLog::Debug(f.gameMapPath + "->ReadAsBinaryInMapZip:" + path);
        Log::Debug("File In ReadAsBinaryInMapZip is exists. path: " + path);
        return bytes;
    }
    if (IsLocalExistsFile(f.gameResPath, path, value)) {
        AppLog::Debug(value);
        Log::Debug("File In gameResPath is exists. value: " + value);
        return ReadLocalFile(value);
    }
    if (auto bytes = registry.ReadAsBinaryInGameZip(path)) {
        AppLog::Debug(f.gameResPath + "->ReadAsBinaryInGameZip:" + path);
        Log::Debug("File In ReadAsBinaryInGameZip is exists. path: " + path);
        return bytes;
    }
    if (IsLocalExistsFile(f.rootResPath, path, value)) {
        AppLog::Debug(value);
        Log::Debug("File In rootResPath is exists. path: " + value);
        return ReadLocalFile(value);
    }
    if (auto bytes = registry.ReadAsBinaryInCommonZip(path)) {
        AppLog::Debug("ReadAsBinaryInCommonZip:" + path);
        Log::Debug("File In ReadAsBinaryInCommonZip is exists. path: " + path);
        return bytes;
    }
    Log::Debug("FileSystemManager LoadAsset path not exists : " + path);
    return std::nullopt;
}

bool FileSystemManager::CheckFileExists(const std::string& path) {
    if (!isInit.load(std::memory_order_acquire)) return false;
    const Folders f = folders();
    std::string value;
    if (IsLocalExistsFile(f.gameMapPath, path, value) || IsLocalExistsFile(f.gameResPath, path, value) ||
        IsLocalExistsFile(f.rootResPath, path, value) || ZipResourcesManager::Instance().CheckResourceExists(path)) {
        return true;
    }
    Log::Warning("CheckFileExists file is not exists. path: " + path);
    return false;
}

void FileSystemManager::Dispose() {
    // Lowered first, so lookups that begin during the disposal return early; one already past its
    // test still goes on to the registry.
    isInit.store(false, std::memory_order_release);
    ZipResourcesManager::Instance().Dispose();
}

}  // namespace Velmora
