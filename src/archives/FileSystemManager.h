#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Velmora {

// The one place where a resource path becomes bytes: loose files in the host's
// map, game and root folders and the registry's archives, searched in a fixed
// order, the first hit winning. Lookups may come from the main thread and the
// I/O worker at once.
class FileSystemManager {
public:
    static FileSystemManager& Instance();

    // Stores the folders and starts answering; may be called again.
    void Init(const std::string& rootResPath, const std::string& gameResPath, const std::string& gameMapPath);
    // The whole resource, or nothing when no place holds it or the lookup is
    // not initialised. Seven places in order: the path itself as a file, the map
    // folder, the map zip, the game folder, the game zip, the root folder, then
    // the common zip, the APK zip and the asset store. A loose file larger
    // than ResourceLimits::largestEntryBytes raises an invalid-data error
    // before it is read; an archive entry that large is a failed read there.
    std::optional<std::vector<uint8_t>> LoadAsset(const std::string& path);
    // Whether a host folder or any archive holds the resource.
    bool CheckFileExists(const std::string& path);
    // Stops answering and disposes the registry's archives; the folders stay.
    void Dispose();

private:
    struct Helper;
    struct Folders {
        std::string gameMapPath;
        std::string gameResPath;
        std::string rootResPath;
    };
    FileSystemManager() = default;

    bool IsLocalExistsFile(const std::string& basePath, const std::string& relativePath, std::string& value);
    Folders folders();

    std::string gameMapPath;
    std::string gameResPath;
    std::string rootResPath;
    std::atomic<bool> isInit{false};
    // Lookups copy the folders under this lock, so an Init on the main thread
    // never tears a text a worker is reading; the searches run outside it.
    std::mutex foldersLock;
};

}  // namespace Velmora
