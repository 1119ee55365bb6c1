/*
 * Supplies the default behaviour of an archive: lookups over index containers that start empty,
 * and reads and exact-name queries that report nothing found until a derived class overrides them.
 */
#include "archives/Archive.h"

#include <utility>

#include "shell/Log.h"

namespace Velmora {

Archive::Archive(std::string strName, std::string prefix)
    : prefixName(std::move(prefix)), archiveName(std::move(strName)) {}

Archive::~Archive() = default;

void Archive::Dispose() {}

// Callers receive a reference, so the empty result must outlive the call; one shared static set
// serves every archive.
const TextSet& Archive::emptySet() {
    static const TextSet empty;
    return empty;
}

const TextSet& Archive::GetFileList(const std::string& path) {
    const auto found = dirToFileListMap.find(path);
    return found != dirToFileListMap.end() ? found->second : emptySet();
}

bool Archive::CheckFileExist(const std::string& path) {
    Log::Debug(" CheckFileExist:[" + prefixName + "] [" + archiveName + "] " + path);
    return entriesPathHasDirSet.contains(path);
}

// Exact keys win over bare names: with "b.png" and "a/b.png" both indexed, "b.png" stays itself;
// with only the latter, it becomes "a/b.png".
std::string Archive::ToRelativePath(const std::string& key) {
    if (entriesPathHasDirSet.contains(key)) return key;
    const auto found = fileNameToFullNameMap.find(key);
    return found != fileNameToFullNameMap.end() ? found->second : key;
}

std::optional<std::vector<uint8_t>> Archive::ReadAsBinary(const std::string&) { return std::nullopt; }

std::optional<ArchiveEntry> Archive::GetEntry(const std::string&) { return std::nullopt; }

const TextSet& Archive::List(bool bDirs) { return bDirs ? entriesPathHasDirSet : entriesPathSet; }

bool Archive::Exists(const std::string&) { return false; }

const std::string& Archive::GetPrefix() { return prefixName; }

}  // namespace Velmora
