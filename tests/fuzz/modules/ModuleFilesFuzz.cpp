// Metadata files arrive with the downloaded resources unsigned, module images
// are read for their headers and notes, and signature files are parsed before
// their signature is checked: none of these readers may step outside the
// bytes it is given.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/modules/ElfImage.h"
#include "platform/modules/MetadataFile.h"
#include "platform/modules/ModuleSignature.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    modules::MetadataFile file;
    if (modules::ParseMetadataFile(bytes, file) == modules::MetadataParse::Ok) {
        // What parses must write back to the same bytes.
        if (modules::WriteMetadataFile(file) != std::vector<uint8_t>(bytes.begin(), bytes.end())) __builtin_trap();
    }
    if (!modules::ModuleImageProblem(bytes)) {
        (void)modules::NeededLibraries(bytes);
        (void)modules::ModuleNameOfImageFile(bytes);
    }
    (void)modules::BuildIdOfImageFile(bytes);
    (void)modules::FindGnuBuildId(bytes);
    // No key signs with all zeros, so nothing passes: the parse before the
    // check is what is read here.
    static const std::array<uint8_t, modules::kPublicKeySize> key{};
    modules::ModuleStatement statement;
    if (modules::CheckSignatureFile(bytes, key, statement) == modules::SignatureCheck::Ok) __builtin_trap();
    return 0;
}
