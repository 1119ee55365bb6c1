#pragma once

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archives/Archive.h"

namespace Velmora {

// The process-wide table of mounted archives, keyed by archive name. It
// rewrites a resource path into each archive's entry name, answers whether
// any archive holds a resource, and reads from one archive or from the chain
// of common archives. The table has one lock; a read takes its archive out of
// the table under it and works on the archive outside it.
class ZipResourcesManager {
public:
    static inline const std::string MAP_ZIP_ARCHIVE_NAME = "MapZipArchive";
    static inline const std::string GAME_ZIP_ARCHIVE_NAME = "GameZipArchive";
    static inline const std::string COMMON_ZIP_ARCHIVE_NAME = "CommonZipArchive";
    static inline const std::string APK_ZIP_ARCHIVE_NAME = "ApkZipArchive";
    static inline const std::string ANDROID_ASSETS_ARCHIVE_NAME = "AndroidAssetsArchive";

    static ZipResourcesManager& Instance();

    // Stores the root folder and mounts the asset store under `prefix`; only
    // the first call after start or after Dispose has an effect.
    void Init(const std::string& rootPath, const std::string& prefix);
    // Mounts the zip file at `path` under the name, unless the path is empty
    // or names no file (then only a debug line). A file that is no zip archive
    // raises the reader's error and nothing is mounted. The first archive
    // mounted under a name stays.
    void AddArchive(const std::string& archiveName, const std::string& path, const std::string& prefix);

    bool ResourceExistsInZipArchive(const std::string& archiveName, const std::string& fileName);
    // Map, game, common and APK zips, then the asset store; the first that holds it.
    bool CheckResourceExists(const std::string& fileName);

    std::optional<std::vector<uint8_t>> ReadAsBinaryInZip(const std::string& archiveName, const std::string& path);
    std::optional<std::vector<uint8_t>> ReadAsBinaryInMapZip(const std::string& path);
    std::optional<std::vector<uint8_t>> ReadAsBinaryInGameZip(const std::string& path);
    std::optional<std::vector<uint8_t>> ReadAsBinaryInApkZip(const std::string& path);
    // The common zip, then the APK zip, then the asset store.
    std::optional<std::vector<uint8_t>> ReadAsBinaryInCommonZip(const std::string& path);

    // Disposes and forgets every archive; Init works again afterwards.
    void Dispose();

private:
    struct Helper;
    ZipResourcesManager() = default;

    // Plain views, never destroyed: a worker may still search while the
    // process ends.
    static constexpr std::array<std::string_view, 5> ARCHIVE_NAMES = {
        "MapZipArchive", "GameZipArchive", "CommonZipArchive", "ApkZipArchive", "AndroidAssetsArchive"};
    static constexpr std::string_view MEDIA = "Media/";

    void AddArchive(const std::string& archiveName, std::shared_ptr<Archive> archive);
    std::shared_ptr<Archive> GetArchiveByName(const std::string& archiveName);
    std::string FormatZipPath(const std::string& path, Archive& pArch);
    std::string RootResPath();

    std::map<std::string, std::shared_ptr<Archive>> archives;
    // Read by lookups on any thread while Init may set it after a Dispose, so
    // it is kept under the table's lock too.
    std::string rootResPath;
    std::atomic<bool> isInit{false};
    std::mutex lockObject;
};

}  // namespace Velmora
