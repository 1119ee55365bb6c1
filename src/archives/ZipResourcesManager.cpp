/*
 * Routes resource paths to the mounted archives. A lookup copies the archive's shared pointer out
 * of the table, has FormatZipPath turn the path into that archive's entry name, and then asks the
 * archive to check or read it. The shared pointer keeps an archive object alive for a lookup in
 * progress even if Dispose clears the table meanwhile. Init has to come before lookups by full
 * path, because it supplies the root folder that FormatZipPath strips.
 */
#include "archives/ZipResourcesManager.h"

#include <algorithm>

#include "archives/AndroidAssetsArchive.h"
#include "archives/LocalFiles.h"
#include "archives/ZipSystemArchive.h"
#include "platform/engine/Environment.h"
#include "shell/AppLog.h"
#include "shell/Log.h"

namespace Velmora {
struct ZipResourcesManager::Helper {
    static ZipResourcesManager& instance() {
        // Never destroyed: lookups may still run on other threads at exit.
        static ZipResourcesManager* const manager = new ZipResourcesManager();
        return *manager;
    }
};

ZipResourcesManager& ZipResourcesManager::Instance() { return Helper::instance(); }

void ZipResourcesManager::Init(const std::string& rootPath, const std::string& prefix) {
    if (isInit.load(std::memory_order_acquire)) return;
    {
        // Held only for the assignment: AddArchive below takes the same mutex, which is not
        // recursive, so keeping it would deadlock.
        std::lock_guard lock(lockObject);
        rootResPath = rootPath;
    }
    isInit.store(true, std::memory_order_release);
    AddArchive(ANDROID_ASSETS_ARCHIVE_NAME, std::make_shared<AndroidAssetsArchive>(ANDROID_ASSETS_ARCHIVE_NAME, prefix));
}

void ZipResourcesManager::AddArchive(const std::string& archiveName, const std::string& path,
                                     const std::string& prefix) {
    const std::string line = "ZipResourcesManager AddArchive name: [" + archiveName + "] path: [" + path + "] ";
    if (!IsExistingFile(path)) {
        Log::Debug(line + "not exists");
        return;
    }
    Log::Debug(line + "exists");
    // The zip is opened and indexed before the table lock is taken, so lookups on other threads go
    // on meanwhile. A name that is already mounted still costs this full opening, and the overload
    // then disposes the newcomer.
    AddArchive(archiveName, std::make_shared<ZipSystemArchive>(archiveName, path, prefix));
}

void ZipResourcesManager::AddArchive(const std::string& archiveName, std::shared_ptr<Archive> archive) {
    std::lock_guard lock(lockObject);
    if (archives.contains(archiveName)) {
        if (archive) archive->Dispose();
        return;
    }
    archives.emplace(archiveName, std::move(archive));
}

std::shared_ptr<Archive> ZipResourcesManager::GetArchiveByName(const std::string& archiveName) {
    std::lock_guard lock(lockObject);
    const auto found = archives.find(archiveName);
    return found != archives.end() ? found->second : nullptr;
}

std::string ZipResourcesManager::RootResPath() {
    std::lock_guard lock(lockObject);
    return rootResPath;
}

// Keeps the path from the first "Media/" on, or else what follows the root folder, and puts the
// archive's prefix in front. With root "/data/res" and prefix "p/", "/data/res/Media/a.png"
// becomes "p/Media/a.png" before ToRelativePath sees it. A path with neither part gets no prefix;
// an empty root matches at position 0, so the whole path is kept behind the prefix.
std::string ZipResourcesManager::FormatZipPath(const std::string& path, Archive& pArch) {
    std::string text = path;
    std::replace(text.begin(), text.end(), engine::Environment::DirectorySeparator(),
                 engine::Environment::AltDirectorySeparator());
    const std::string root = RootResPath();
    if (const size_t media = text.find(MEDIA); media != std::string::npos) {
        text = pArch.GetPrefix() + text.substr(media);
    } else if (const size_t at = text.find(root); at != std::string::npos) {
        text = pArch.GetPrefix() + text.substr(at + root.size());
    }
    return pArch.ToRelativePath(text);
}

bool ZipResourcesManager::ResourceExistsInZipArchive(const std::string& archiveName, const std::string& fileName) {
    const auto archive = GetArchiveByName(archiveName);
    if (!archive) return false;
    return archive->CheckFileExist(FormatZipPath(fileName, *archive));
}

bool ZipResourcesManager::CheckResourceExists(const std::string& fileName) {
    return std::any_of(ARCHIVE_NAMES.begin(), ARCHIVE_NAMES.end(),
                       [&](std::string_view name) { return ResourceExistsInZipArchive(std::string(name), fileName); });
}

std::optional<std::vector<uint8_t>> ZipResourcesManager::ReadAsBinaryInZip(const std::string& archiveName,
                                                                            const std::string& path) {
    const auto archive = GetArchiveByName(archiveName);
    if (!archive) return std::nullopt;
    const std::string entryName = FormatZipPath(path, *archive);
    // Passing this check does not promise bytes: a zip's index also holds folder keys and still
    // answers after its file is closed, so the read below can return nothing.
    if (!archive->CheckFileExist(entryName)) return std::nullopt;
    AppLog::Debug(archiveName + " : " + RootResPath() + " : " + entryName);
    return archive->ReadAsBinary(entryName);
}

std::optional<std::vector<uint8_t>> ZipResourcesManager::ReadAsBinaryInMapZip(const std::string& path) {
    return ReadAsBinaryInZip(MAP_ZIP_ARCHIVE_NAME, path);
}

std::optional<std::vector<uint8_t>> ZipResourcesManager::ReadAsBinaryInGameZip(const std::string& path) {
    return ReadAsBinaryInZip(GAME_ZIP_ARCHIVE_NAME, path);
}

std::optional<std::vector<uint8_t>> ZipResourcesManager::ReadAsBinaryInApkZip(const std::string& path) {
    return ReadAsBinaryInZip(APK_ZIP_ARCHIVE_NAME, path);
}

std::optional<std::vector<uint8_t>> ZipResourcesManager::ReadAsBinaryInCommonZip(const std::string& path) {
    for (const auto* name : {&COMMON_ZIP_ARCHIVE_NAME, &APK_ZIP_ARCHIVE_NAME, &ANDROID_ASSETS_ARCHIVE_NAME}) {
        // An archive that lists the entry but fails to read it yields nothing too, so the search
        // moves on to the next one.
        if (auto bytes = ReadAsBinaryInZip(*name, path)) return bytes;
    }
    return std::nullopt;
}

void ZipResourcesManager::Dispose() {
    std::lock_guard lock(lockObject);
    for (auto& [name, archive] : archives) {
        // The table lock is held while a zip archive takes its own, so a read in progress finishes
        // before its file closes, and mounts and lookups wait for that. Code that holds an
        // archive's lock must therefore not call into this table.
        if (archive) archive->Dispose();
    }
    archives.clear();
    isInit.store(false, std::memory_order_release);
}

}  // namespace Velmora
