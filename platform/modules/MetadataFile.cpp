#include "platform/modules/MetadataFile.h"

#include <cstring>

#include "platform/base/Errors.h"
#include "platform/modules/ByteFields.h"

namespace modules {
namespace {

using fields::PutUint;
using fields::Reader;

constexpr char kMagic[8] = {'V', 'L', 'M', 'D', 'M', 'E', 'T', 'A'};
constexpr size_t kMaxName = 255;
constexpr size_t kMaxBuildId = 64;

}  // namespace

MetadataParse ParseMetadataFile(std::span<const uint8_t> bytes, MetadataFile& out) {
    Reader reader(bytes);
    std::span<const uint8_t> magic, name, id;
    uint32_t version = 0, nameSize = 0, idSize = 0;
    if (!reader.Take(sizeof kMagic, magic) || std::memcmp(magic.data(), kMagic, sizeof kMagic) != 0 ||
        !reader.Uint(4, version) || version == 0) {
        return MetadataParse::Malformed;
    }
    // A later version is reported before the remaining fields are read, since their layout may
    // differ.
    if (version > kMetadataFormatVersion) return MetadataParse::LaterVersion;
    // Each length is tested before Take uses it, and AtEnd refuses trailing bytes.
    if (!reader.Uint(2, nameSize) || nameSize == 0 || nameSize > kMaxName ||
        !reader.Take(nameSize, name) || !reader.Uint(2, idSize) || idSize == 0 ||
        idSize > kMaxBuildId || !reader.Take(idSize, id) || !reader.AtEnd()) {
        return MetadataParse::Malformed;
    }
    // out is written only here, so a failed parse leaves it as it was.
    out.moduleName.assign(name.begin(), name.end());
    out.buildId.assign(id.begin(), id.end());
    return MetadataParse::Ok;
}

std::vector<uint8_t> WriteMetadataFile(const MetadataFile& file) {
    if (file.moduleName.empty() || file.moduleName.size() > kMaxName) {
        throw InvalidArgumentError("moduleName", "A module name must have 1 to 255 bytes.");
    }
    if (file.buildId.empty() || file.buildId.size() > kMaxBuildId) {
        throw InvalidArgumentError("buildId", "A build identity must have 1 to 64 bytes.");
    }
    std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
    PutUint(out, kMetadataFormatVersion, 4);
    PutUint(out, static_cast<uint32_t>(file.moduleName.size()), 2);
    out.insert(out.end(), file.moduleName.begin(), file.moduleName.end());
    PutUint(out, static_cast<uint32_t>(file.buildId.size()), 2);
    out.insert(out.end(), file.buildId.begin(), file.buildId.end());
    return out;
}

}  // namespace modules
