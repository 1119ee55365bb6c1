#pragma once

// Reading just enough of an ELF image to tell a loadable module from other
// bytes, to find the GNU build-id note that identifies one build, and to read
// the note in which a module names itself.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace modules {

// Why the bytes cannot be a shared object for this process (wrong magic,
// class, byte order, machine or type, truncated headers, a loadable segment
// whose file range lies outside the bytes or exceeds its size in memory), or
// none when they can.
std::optional<std::string> ModuleImageProblem(std::span<const uint8_t> image);

// The libraries a shared object names as needed (its DT_NEEDED entries), in
// order; none when its dynamic section cannot be read. The image must pass
// ModuleImageProblem.
std::optional<std::vector<std::string>> NeededLibraries(std::span<const uint8_t> image);

// The descriptor of the first note of that owner and type in a run of ELF
// notes, or none. Malformed notes end the search.
std::optional<std::span<const uint8_t>> FindNote(std::span<const uint8_t> notes, std::string_view owner,
                                                 uint32_t type);

// The descriptor of the first NT_GNU_BUILD_ID note in a run of ELF notes, or
// empty.
std::vector<uint8_t> FindGnuBuildId(std::span<const uint8_t> notes);

// The build-id of a shared object or program read whole from its file, or
// empty when it carries none. The image must pass ModuleImageProblem or be a
// program of this process's kind.
std::vector<uint8_t> BuildIdOfImageFile(std::span<const uint8_t> image);

// The simple name a module image carries in its name note (ModuleAuthoring.h),
// read from the file without loading it; none when it carries no such note.
// The image must pass ModuleImageProblem.
std::optional<std::string> ModuleNameOfImageFile(std::span<const uint8_t> image);

}  // namespace modules
