/*
 * Answers for one zip from indexes built at construction, and goes to the ZipReader only for entry
 * details and bytes. Init walks the central directory once and files each accepted entry under its
 * full name, its bare name and its folder key. After Dispose the reader is gone, so reads and
 * GetEntry return nothing while CheckFileExist still answers from the index.
 */
#include "archives/ZipSystemArchive.h"

#include <exception>

#include "archives/ZipReader.h"
#include "platform/engine/Console.h"

namespace Velmora {
namespace {

// Every occurrence of `name` taken out of `full`: what is left is the key of
// the folder that holds the entry ("x/b/b" keeps "x//").
std::string directoryKey(const std::string& full, const std::string& name) {
    // An empty text is found at every position without moving `from`, so the loop below would
    // never end.
    if (name.empty()) return full;
    std::string key;
    key.reserve(full.size());
    size_t from = 0;
    for (size_t at = full.find(name); at != std::string::npos; at = full.find(name, from)) {
        key.append(full, from, at - from);
        from = at + name.size();
    }
    key.append(full, from, std::string::npos);
    return key;
}

}  // namespace

ZipSystemArchive::ZipSystemArchive(const std::string& archiveName, const std::string& zipPath,
                                   const std::string& prefix)
    : Archive(archiveName, prefix), archive(std::make_unique<ZipReader>(zipPath)) {
    Init();
}

// Defined here because deleting the reader needs the complete ZipReader type, which the header
// only declares.
ZipSystemArchive::~ZipSystemArchive() = default;

void ZipSystemArchive::Init() {
    std::lock_guard lock(lockObject);
    if (!archive) return;
    const uint64_t count = archive->EntryCount();
    // Sized once for the whole directory, so a large zip indexes without
    // rehashing. Only the first build may: later ones add nothing, and must not
    // move the sets that GetFileList and List have handed out.
    if (entriesPathSet.empty()) {
        entriesPathSet.reserve(count);
        // This set takes the full names and the folder keys, so it gets room for one folder per
        // eight entries: 800 entries reserve 900 places.
        entriesPathHasDirSet.reserve(count + count / 8);
        fileNameToFullNameMap.reserve(count);
    }
    for (uint64_t i = 0; i < count; ++i) {
        std::string full = archive->FullName(i);
        // Folder entries are skipped; a folder is known only through the files in it, so an empty
        // one is not indexed.
        if (full.ends_with('/')) continue;
        if (!prefixName.empty() && !full.starts_with(prefixName)) continue;
        std::string name = ZipReader::BareName(full);
        // "a/c.txt" gives the key "a/", and a file at the top level gives the empty key.
        std::string key = directoryKey(full, name);
        entriesPathSet.insert(full);
        entriesPathHasDirSet.insert(key);
        entriesPathHasDirSet.insert(full);
        // The last entry with a bare name wins: after "a/x.txt" and "b/x.txt", "x.txt" leads to
        // "b/x.txt".
        fileNameToFullNameMap.insert_or_assign(name, full);
        dirToFileListMap[std::move(key)].insert(std::move(name));
    }
}

void ZipSystemArchive::Dispose() {
    std::lock_guard lock(lockObject);
    // Under the lock, so no read loses its reader halfway.
    archive.reset();
}

const TextSet& ZipSystemArchive::GetFileList(const std::string& path) {
    std::lock_guard lock(lockObject);
    return Archive::GetFileList(path);
}

bool ZipSystemArchive::CheckFileExist(const std::string& path) {
    std::lock_guard lock(lockObject);
    return entriesPathHasDirSet.contains(path);
}

std::string ZipSystemArchive::ToRelativePath(const std::string& key) {
    std::lock_guard lock(lockObject);
    return Archive::ToRelativePath(key);
}

std::optional<std::vector<uint8_t>> ZipSystemArchive::ReadAsBinary(const std::string& entryName) {
    std::lock_guard lock(lockObject);
    if (!archive) return std::nullopt;
    try {
        const auto entry = archive->FindEntry(entryName);
        if (!entry) return std::nullopt;
        return archive->ReadAll(entry->index);
    } catch (const std::exception& e) {
        engine::Console::Warning("ReadAsBinary entryName [" + entryName + "] error: " + e.what());
        return std::nullopt;
    }
}

std::optional<ArchiveEntry> ZipSystemArchive::GetEntry(const std::string& entryName) {
    std::lock_guard lock(lockObject);
    if (!archive) return std::nullopt;
    return archive->FindEntry(entryName);
}

const TextSet& ZipSystemArchive::List(bool bDirs) {
    std::lock_guard lock(lockObject);
    return Archive::List(bDirs);
}

// Takes no lock itself, since GetEntry locks the same non-recursive mutex. It asks the zip and not
// the index, so it is false after Dispose.
bool ZipSystemArchive::Exists(const std::string& entryName) { return GetEntry(entryName).has_value(); }

}  // namespace Velmora
