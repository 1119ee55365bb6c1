// Metadata files arrive with the downloaded resources unsigned, and module
// images are read for their headers and notes: neither reader may step
// outside the bytes it is given.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/modules/ElfImage.h"
#include "platform/modules/MetadataFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    modules::MetadataFile file;
    if (modules::ParseMetadataFile(bytes, file) == modules::MetadataParse::Ok) {
        // What parses must write back to the same bytes.
        if (modules::WriteMetadataFile(file) != std::vector<uint8_t>(bytes.begin(), bytes.end())) __builtin_trap();
    }
    if (!modules::ModuleImageProblem(bytes)) (void)modules::NeededLibraries(bytes);
    (void)modules::BuildIdOfImageFile(bytes);
    (void)modules::FindGnuBuildId(bytes);
    return 0;
}
