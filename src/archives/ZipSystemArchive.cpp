#include "archives/ZipSystemArchive.h"

#include <exception>
#include <string_view>

#include "archives/ZipReader.h"
#include "platform/engine/Console.h"

namespace Velmora {
namespace {

// Every occurrence of `name` taken out of `full`: what is left is the key of
// the folder that holds the entry ("x/b/b" keeps "x//"). Mostly that is the
// front of the full name, which is given back without a copy; `spare` holds
// the key when it is not.
std::string_view directoryKey(std::string_view full, std::string_view name, std::string& spare) {
    if (name.empty()) return full;
    const std::string_view front = full.substr(0, full.size() - name.size());
    if (front.find(name) == std::string_view::npos) return front;
    std::string& key = spare;
    key.clear();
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
    // growing; the names take at most what the directory holds past its
    // fixed records. Only the first build reserves: later ones add nothing.
    index.Reserve(static_cast<size_t>(count), static_cast<size_t>(archive->Directory().NameBytes()));
    std::string spare;
    for (uint64_t i = 0; i < count; ++i) {
        const std::string_view full = archive->FullName(i);
        if (full.ends_with('/')) continue;
        if (!prefixName.empty() && !full.starts_with(prefixName)) continue;
        const std::string_view name = ZipReader::BareName(full);
        index.Add(full, name, directoryKey(full, name, spare));
    }
}

size_t ZipSystemArchive::IndexBytes() {
    std::lock_guard lock(lockObject);
    return index.Bytes();
}

void ZipSystemArchive::Dispose() {
    std::lock_guard lock(lockObject);
    // Under the lock, so no read loses its reader halfway.
    archive.reset();
}

const NameSet& ZipSystemArchive::GetFileList(const std::string& path) {
    std::lock_guard lock(lockObject);
    return Archive::GetFileList(path);
}

bool ZipSystemArchive::CheckFileExist(const std::string& path) {
    std::lock_guard lock(lockObject);
    return index.HasPathOrKey(path);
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

const NameSet& ZipSystemArchive::List(bool bDirs) {
    std::lock_guard lock(lockObject);
    return Archive::List(bDirs);
}

// Takes no lock itself, since GetEntry locks the same non-recursive mutex. It asks the zip and not
// the index, so it is false after Dispose.
bool ZipSystemArchive::Exists(const std::string& entryName) { return GetEntry(entryName).has_value(); }

}  // namespace Velmora
