#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archives/Archive.h"

struct zip;
struct libdeflate_decompressor;

namespace Velmora {

// A read-only zip file: its central directory in order, entries by exact full
// name, and each entry's decompressed bytes. Not safe to share between
// threads; its owner serialises the calls.
class ZipReader {
public:
    // Opens the file; a missing file raises a file-not-found error, a file
    // that is no zip archive an invalid-data error, any other failure to read
    // it the base error. A directory whose end record claims more entries or
    // name bytes than the resource limits allow raises an invalid-data error
    // before any of it is read.
    explicit ZipReader(const std::string& path);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // What the central directory claims of itself in its end record: the
    // largest of any record libzip may have read, zero for none.
    struct DirectoryClaim {
        uint64_t entries = 0;
        uint64_t bytes = 0;
        // The bytes past the fixed 46 of each record: the names, with the
        // extra fields and comments stored beside them.
        uint64_t NameBytes() const { return entries > bytes / 46 ? 0 : bytes - entries * 46; }
    };
    DirectoryClaim Directory() const { return directory_; }

    uint64_t EntryCount() const;
    // The full name of the entry at that place of the central directory,
    // valid while the reader is.
    std::string_view FullName(uint64_t index) const;
    std::optional<ArchiveEntry> FindEntry(const std::string& fullName) const;
    // The whole entry, decompressed and checked against its checksum. It is
    // exactly as long as the directory declares: more or fewer bytes, a bad
    // checksum or an entry larger than the resource limits allow raise an
    // invalid-data error, the last before any memory is taken for it.
    std::vector<uint8_t> ReadAll(uint64_t index) const;

    // The bare file name of a full entry name: its tail.
    static std::string_view BareName(std::string_view fullName);

private:
    struct DecompressorFree {
        void operator()(libdeflate_decompressor* decompressor) const;
    };

    std::vector<uint8_t> ReadRaw(uint64_t index, uint64_t compressedSize, const std::string& what) const;
    std::vector<uint8_t> ReadThroughLibzip(uint64_t index, uint64_t size, const std::string& what) const;

    std::string path_;
    uint64_t fileSize_ = 0;
    DirectoryClaim directory_;
    zip* zip_;
    // Made at the first deflated read and kept: the reader's owner serialises
    // its calls, so one is enough.
    mutable std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor_;
};

}  // namespace Velmora
