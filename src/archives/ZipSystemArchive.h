#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "archives/Archive.h"

namespace Velmora {

class ZipReader;

// A zip file in the device's file system, indexed once when it is opened.
// Every operation holds the archive's own lock for its whole run, so reads of
// one zip are serialised while different archives are read in parallel.
class ZipSystemArchive : public Archive {
public:
    // Opens and indexes the zip at once. A missing or unreadable file, or one
    // that is no zip archive, raises the reader's error.
    ZipSystemArchive(const std::string& archiveName, const std::string& zipPath, const std::string& prefix);
    ~ZipSystemArchive() override;

    // Builds the index from the central directory; again adds nothing new.
    void Init();
    // The heap bytes the index holds.
    size_t IndexBytes();

    // Closes the file; the indexes stay and still answer.
    void Dispose() override;
    const NameSet& GetFileList(const std::string& path) override;
    // Whether the index holds the path as a full name or directory key.
    bool CheckFileExist(const std::string& path) override;
    std::string ToRelativePath(const std::string& key) override;
    // The entry of exactly that full name, decompressed; nothing when there is
    // none, the file is closed, or the entry is damaged (then a console warning).
    std::optional<std::vector<uint8_t>> ReadAsBinary(const std::string& entryName) override;
    std::optional<ArchiveEntry> GetEntry(const std::string& entryName) override;
    const NameSet& List(bool bDirs) override;
    bool Exists(const std::string& entryName) override;

private:
    std::mutex lockObject;
    std::unique_ptr<ZipReader> archive;
};

}  // namespace Velmora
