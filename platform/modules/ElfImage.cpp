#include "platform/modules/ElfImage.h"

#include <elf.h>
#include <link.h>

#include <cstring>

#include "platform/modules/ModuleAuthoring.h"

namespace modules {
namespace {

#if defined(__x86_64__)
constexpr uint16_t kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kMachine = EM_AARCH64;
#else
#error "module images are only described for x86-64 and AArch64"
#endif

constexpr unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kByteOrder =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

using Header = ElfW(Ehdr);
using ProgramHeader = ElfW(Phdr);

// The headers are read by copy: the bytes come from anywhere and need not be
// aligned.
template <typename T>
bool ReadAt(std::span<const uint8_t> bytes, uint64_t offset, T& out) {
    // The first test keeps the subtraction from wrapping. With 64 bytes and an 8-byte T, offset 56
    // leaves exactly 8 and passes, while 57 leaves 7 and fails.
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
    std::memcpy(&out, bytes.data() + offset, sizeof(T));
    return true;
}

std::optional<std::string> HeaderProblem(std::span<const uint8_t> image, Header& header,
                                         bool allowProgram) {
    if (image.size() < EI_NIDENT || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0) {
        return "it does not start with the ELF signature";
    }
    if (!ReadAt(image, 0, header)) return "its ELF header is truncated";
    // Class and byte order come before the other fields, which this Header reads correctly only
    // when both match.
    if (header.e_ident[EI_CLASS] != kClass) return "it is built for another word size";
    if (header.e_ident[EI_DATA] != kByteOrder) return "it is built for another byte order";
    if (header.e_machine != kMachine) return "it is built for another processor";
    if (header.e_type != ET_DYN && !(allowProgram && header.e_type == ET_EXEC)) {
        return "it is not a shared object";
    }
    if (header.e_phentsize != sizeof(ProgramHeader) || header.e_phnum == 0) {
        return "it has no program headers";
    }
    const uint64_t tableSize = uint64_t{header.e_phnum} * sizeof(ProgramHeader);
    if (header.e_phoff > image.size() || image.size() - header.e_phoff < tableSize) {
        return "its program headers are truncated";
    }
    return std::nullopt;
}

// Call it only after HeaderProblem has passed and with i below e_phnum: the result of ReadAt is
// dropped, and a failed read would look like an unused PT_NULL entry.
ProgramHeader ProgramHeaderAt(std::span<const uint8_t> image, const Header& header, size_t i) {
    ProgramHeader ph{};
    ReadAt(image, header.e_phoff + i * sizeof(ProgramHeader), ph);
    return ph;
}

size_t Align4(size_t n) { return (n + 3) & ~size_t{3}; }

// The first note of that owner and type in the image's note segments.
std::optional<std::span<const uint8_t>> FindNoteInImageFile(std::span<const uint8_t> image, std::string_view owner,
                                                            uint32_t type, bool allowProgram) {
    Header header{};
    if (HeaderProblem(image, header, allowProgram)) return std::nullopt;
    for (size_t i = 0; i < header.e_phnum; ++i) {
        const ProgramHeader ph = ProgramHeaderAt(image, header, i);
        if (ph.p_type != PT_NOTE) continue;
        if (ph.p_offset > image.size() || image.size() - ph.p_offset < ph.p_filesz) continue;
        if (auto desc = FindNote(image.subspan(ph.p_offset, ph.p_filesz), owner, type)) return desc;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> ModuleImageProblem(std::span<const uint8_t> image) {
    Header header{};
    if (auto problem = HeaderProblem(image, header, false)) return problem;
    bool dynamic = false;
    for (size_t i = 0; i < header.e_phnum; ++i) {
        const ProgramHeader ph = ProgramHeaderAt(image, header, i);
        if (ph.p_type == PT_DYNAMIC) dynamic = true;
        if (ph.p_type != PT_LOAD) continue;
        // The system loader maps each loadable segment's file range from the
        // image: a range past its end maps pages that fault when touched,
        // and the process dies of the signal instead of refusing the module.
        if (ph.p_offset > image.size() || image.size() - ph.p_offset < ph.p_filesz) {
            return "its loadable segment " + std::to_string(i) + " runs past the end of the image";
        }
        if (ph.p_filesz > ph.p_memsz) {
            return "its loadable segment " + std::to_string(i) + " holds more bytes in the file than in memory";
        }
    }
    if (!dynamic) return "it has no dynamic section";
    return std::nullopt;
}

std::optional<std::vector<std::string>> NeededLibraries(std::span<const uint8_t> image) {
    Header header{};
    if (HeaderProblem(image, header, false)) return std::nullopt;
    std::optional<ProgramHeader> dynamic;
    std::vector<ProgramHeader> loads;
    for (size_t i = 0; i < header.e_phnum; ++i) {
        const ProgramHeader ph = ProgramHeaderAt(image, header, i);
        if (ph.p_type == PT_DYNAMIC) dynamic = ph;
        if (ph.p_type == PT_LOAD) loads.push_back(ph);
    }
    if (!dynamic || dynamic->p_offset > image.size() || image.size() - dynamic->p_offset < dynamic->p_filesz) {
        return std::nullopt;
    }
    // The string table is named by its address once loaded; find it in the file.
    auto fileOffset = [&](uint64_t address) -> std::optional<uint64_t> {
        // A segment with p_vaddr 0x2000, p_offset 0x1000 and p_filesz 0x800 turns address 0x2100
        // into offset 0x1100. Using p_filesz leaves out the zero-filled tail, which has no bytes
        // in the file.
        for (const auto& load : loads)
            if (address >= load.p_vaddr && address - load.p_vaddr < load.p_filesz)
                return address - load.p_vaddr + load.p_offset;
        return std::nullopt;
    };
    // Offsets are collected first and turned into text after the loop, because DT_NEEDED may stand
    // before the string table entries.
    std::vector<uint64_t> names;
    std::optional<uint64_t> stringTable;
    uint64_t stringTableSize = 0;
    // at moves in whole entries and cannot pass p_filesz, so the subtraction does not wrap and a
    // partial last entry is left out.
    for (uint64_t at = 0; dynamic->p_filesz - at >= sizeof(ElfW(Dyn)); at += sizeof(ElfW(Dyn))) {
        ElfW(Dyn) entry{};
        ReadAt(image, dynamic->p_offset + at, entry);
        if (entry.d_tag == DT_NULL) break;
        if (entry.d_tag == DT_NEEDED) names.push_back(entry.d_un.d_val);
        if (entry.d_tag == DT_STRTAB) stringTable = fileOffset(entry.d_un.d_ptr);
        if (entry.d_tag == DT_STRSZ) stringTableSize = entry.d_un.d_val;
    }
    if (names.empty()) return std::vector<std::string>{};
    if (!stringTable || *stringTable > image.size() || image.size() - *stringTable < stringTableSize) {
        return std::nullopt;
    }
    const auto* table = reinterpret_cast<const char*>(image.data() + *stringTable);
    std::vector<std::string> needed;
    for (const uint64_t name : names) {
        if (name >= stringTableSize) return std::nullopt;
        // The zero byte must lie inside the table, or the name would run on into unrelated bytes.
        const void* end = std::memchr(table + name, '\0', stringTableSize - name);
        if (end == nullptr) return std::nullopt;
        needed.emplace_back(table + name, static_cast<const char*>(end));
    }
    return needed;
}

std::optional<std::span<const uint8_t>> FindNote(std::span<const uint8_t> notes, std::string_view owner,
                                                 uint32_t type) {
    size_t at = 0;
    while (notes.size() - at >= sizeof(ElfW(Nhdr))) {
        ElfW(Nhdr) note{};
        std::memcpy(&note, notes.data() + at, sizeof note);
        at += sizeof note;
        const size_t nameSize = Align4(note.n_namesz);
        const size_t descSize = Align4(note.n_descsz);
        if (nameSize > notes.size() - at || descSize > notes.size() - at - nameSize) break;
        const uint8_t* name = notes.data() + at;
        const uint8_t* desc = name + nameSize;
        // The owner is stored with its terminating zero.
        if (note.n_type == type && note.n_namesz == owner.size() + 1 &&
            std::memcmp(name, owner.data(), owner.size()) == 0 && name[owner.size()] == '\0') {
            return std::span<const uint8_t>(desc, note.n_descsz);
        }
        at += nameSize + descSize;
    }
    return std::nullopt;
}

std::vector<uint8_t> FindGnuBuildId(std::span<const uint8_t> notes) {
    const auto desc = FindNote(notes, "GNU", NT_GNU_BUILD_ID);
    if (!desc) return {};
    return {desc->begin(), desc->end()};
}

std::vector<uint8_t> BuildIdOfImageFile(std::span<const uint8_t> image) {
    const auto desc = FindNoteInImageFile(image, "GNU", NT_GNU_BUILD_ID, true);
    if (!desc) return {};
    return {desc->begin(), desc->end()};
}

std::optional<std::string> ModuleNameOfImageFile(std::span<const uint8_t> image) {
    const auto desc = FindNoteInImageFile(image, kNameNoteOwner, kNameNoteType, false);
    if (!desc) return std::nullopt;
    return std::string(desc->begin(), desc->end());
}

}  // namespace modules
