#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archives/Archive.h"

struct zip;

namespace Velmora {

// A read-only zip file: its central directory in order, entries by exact full
// name, and each entry's decompressed bytes. Not safe to share between
// threads; its owner serialises the calls.
class ZipReader {
public:
    // Opens the file; a missing file raises a file-not-found error, a file
    // that is no zip archive an invalid-data error, any other failure to read
    // it the base error.
    explicit ZipReader(const std::string& path);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    uint64_t EntryCount() const;
    // The full name of the entry at that place of the central directory.
    std::string FullName(uint64_t index) const;
    std::optional<ArchiveEntry> FindEntry(const std::string& fullName) const;
    // The whole entry, decompressed and checked against its checksum; a
    // damaged entry raises an invalid-data error.
    std::vector<uint8_t> ReadAll(uint64_t index) const;

    // The bare file name of a full entry name.
    static std::string BareName(const std::string& fullName);

private:
    zip* zip_;
};

}  // namespace Velmora
