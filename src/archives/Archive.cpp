#include "archives/Archive.h"

#include <utility>

#include "shell/Log.h"

namespace Velmora {

Archive::Archive(std::string strName, std::string prefix)
    : prefixName(std::move(prefix)), archiveName(std::move(strName)) {}

Archive::~Archive() = default;

void Archive::Dispose() {}

const NameSet& Archive::GetFileList(const std::string& path) { return index.FilesUnder(path); }

bool Archive::CheckFileExist(const std::string& path) {
    Log::Debug(" CheckFileExist:[" + prefixName + "] [" + archiveName + "] " + path);
    return index.HasPathOrKey(path);
}

std::string Archive::ToRelativePath(const std::string& key) {
    if (index.HasPathOrKey(key)) return key;
    const auto full = index.FullNameOf(key);
    return full ? std::string(*full) : key;
}

std::optional<std::vector<uint8_t>> Archive::ReadAsBinary(const std::string&) { return std::nullopt; }

std::optional<ArchiveEntry> Archive::GetEntry(const std::string&) { return std::nullopt; }

const NameSet& Archive::List(bool bDirs) { return bDirs ? index.FilesAndKeys() : index.Files(); }

bool Archive::Exists(const std::string&) { return false; }

const std::string& Archive::GetPrefix() { return prefixName; }

}  // namespace Velmora
