#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archives/ArchiveIndex.h"

namespace Velmora {

// One entry of a zip file's central directory, as the zip reader gives it.
struct ArchiveEntry {
    uint64_t index = 0;  // position in the central directory
    std::string fullName;
    std::string name;  // the bare file name: what follows the last "/"
    uint64_t size = 0;
    uint64_t compressedSize = 0;
};

// One named container of resource entries. The registry works with archives
// only through this class. The index lookups (CheckFileExist, ToRelativePath,
// GetFileList) know directory keys and bare names; reading (ReadAsBinary,
// GetEntry, Exists) needs the exact full entry name.
class Archive {
public:
    Archive(std::string strName, std::string prefix);
    virtual ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    virtual void Dispose();
    // The bare names directly under a directory key: the stored set itself, or
    // an empty set when the key is unknown.
    virtual const NameSet& GetFileList(const std::string& path);
    virtual bool CheckFileExist(const std::string& path);
    // A full name or directory key stays; a bare file name becomes the full
    // name of the last entry with that name; anything else stays unchanged.
    virtual std::string ToRelativePath(const std::string& key);
    virtual std::optional<std::vector<uint8_t>> ReadAsBinary(const std::string& entryName);
    virtual std::optional<ArchiveEntry> GetEntry(const std::string& entryName);
    // The full names of the indexed files, with the directory keys too when
    // `bDirs` is true: the stored sets themselves.
    virtual const NameSet& List(bool bDirs);
    virtual bool Exists(const std::string& entryName);
    virtual const std::string& GetPrefix();

protected:
    // Set at construction; the index changes only while an archive builds it.
    // It answers for the four collections an archive keeps (the full names,
    // those with the directory keys, the full name of each bare name and the
    // bare names under each key) while holding each name once.
    const std::string prefixName;
    const std::string archiveName;
    ArchiveIndex index;
};

}  // namespace Velmora
