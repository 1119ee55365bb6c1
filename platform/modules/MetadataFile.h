#pragma once

// The metadata file of a precompiled module, shipped as "Aot/" + name +
// ".dll.bytes". The build writes one from each precompiled library; the
// runtime checks it against the library that is actually in the process.
//
// Layout, integers little-endian, nothing after the last field:
//   8 bytes   magic "VLMDMETA"
//   uint32    format version (1)
//   uint16    length of the module's simple name, 1..255
//   bytes     the simple name, UTF-8
//   uint16    length of the build identity, 1..64
//   bytes     the build identity: the library's GNU build-id

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace modules {

inline constexpr uint32_t kMetadataFormatVersion = 1;

struct MetadataFile {
    std::string moduleName;
    std::vector<uint8_t> buildId;
};

enum class MetadataParse {
    Ok,
    Malformed,     // no metadata file at all
    LaterVersion,  // our magic, but a format this runtime does not know
};

MetadataParse ParseMetadataFile(std::span<const uint8_t> bytes, MetadataFile& out);

// Raises an invalid-argument error for a name or identity outside the limits.
std::vector<uint8_t> WriteMetadataFile(const MetadataFile& file);

}  // namespace modules
