#pragma once

// Zip files written byte by byte, so that a test can make the directory say
// what it likes about an entry: sizes and checksums that the data does not
// bear out, the way a tampered download would.

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/archives/TestFiles.h"

namespace testfiles {

struct RawZipEntry {
    std::string name;
    uint16_t method = 8;     // 0 stored, 8 deflated
    std::string data;        // the bytes as the file holds them
    uint32_t declaredSize = 0;
    uint32_t crc = 0;
    // The compressed size the directory gives; the data's own length when unset.
    int64_t declaredCompressedSize = -1;
};

// Raw deflate data (no zlib wrapper) of `content`.
inline std::string DeflateRaw(const std::string& content) {
    z_stream zs{};
    if (deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflate");
    std::string out(deflateBound(&zs, content.size()), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    zs.avail_in = static_cast<uInt>(content.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

inline uint32_t Crc32(const std::string& content) {
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
}

// A deflated entry whose directory tells the truth about `content`.
inline RawZipEntry Deflated(const std::string& name, const std::string& content) {
    return {name, 8, DeflateRaw(content), static_cast<uint32_t>(content.size()), Crc32(content)};
}

inline void WriteRawZip(const std::string& path, const std::vector<RawZipEntry>& entries) {
    std::string file, directory;
    const auto u16 = [](std::string& out, uint32_t v) {
        out += static_cast<char>(v & 0xff);
        out += static_cast<char>((v >> 8) & 0xff);
    };
    const auto u32 = [&](std::string& out, uint32_t v) {
        u16(out, v & 0xffff);
        u16(out, v >> 16);
    };
    // Everything both headers share from the version needed on.
    const auto common = [&](std::string& out, const RawZipEntry& e) {
        const uint32_t compressed = e.declaredCompressedSize < 0 ? static_cast<uint32_t>(e.data.size())
                                                                 : static_cast<uint32_t>(e.declaredCompressedSize);
        u16(out, 20);  // version needed
        u16(out, 0);   // flags
        u16(out, e.method);
        u16(out, 0);       // time
        u16(out, 0x5021);  // date: 2020-01-01
        u32(out, e.crc);
        u32(out, compressed);
        u32(out, e.declaredSize);
        u16(out, static_cast<uint32_t>(e.name.size()));
        u16(out, 0);  // extra field
    };
    for (const auto& e : entries) {
        const auto offset = static_cast<uint32_t>(file.size());
        u32(file, 0x04034b50);
        common(file, e);
        file += e.name;
        file += e.data;

        u32(directory, 0x02014b50);
        u16(directory, 20);  // version made by
        common(directory, e);
        u16(directory, 0);  // comment
        u16(directory, 0);  // disk
        u16(directory, 0);  // internal attributes
        u32(directory, 0);  // external attributes
        u32(directory, offset);
        directory += e.name;
    }
    const auto directoryAt = static_cast<uint32_t>(file.size());
    file += directory;
    u32(file, 0x06054b50);
    u16(file, 0);
    u16(file, 0);
    u16(file, static_cast<uint32_t>(entries.size()));
    u16(file, static_cast<uint32_t>(entries.size()));
    u32(file, static_cast<uint32_t>(directory.size()));
    u32(file, directoryAt);
    u16(file, 0);
    WriteFile(path, file);
}

// Rewrites the uncompressed size that both headers of the entry declare; its
// data and checksum stay. The local header is the first place the name occurs
// in the file, the central directory's the next one.
inline void SetDeclaredSize(const std::string& zipPath, const std::string& entryName, uint32_t size) {
    std::string bytes = ReadFile(zipPath);
    const auto put = [&](size_t at) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((size >> (8 * i)) & 0xff);
    };
    const size_t local = bytes.find(entryName);
    const size_t central = bytes.find(entryName, local + entryName.size());
    if (local == std::string::npos || central == std::string::npos || local < 30 || central < 46 ||
        bytes.compare(local - 30, 4, "PK\x03\x04") != 0 || bytes.compare(central - 46, 4, "PK\x01\x02") != 0)
        throw std::runtime_error("no headers for " + entryName);
    put(local - 30 + 22);
    put(central - 46 + 24);
    WriteFile(zipPath, bytes);
}

}  // namespace testfiles
