#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace Velmora {

// Whether a regular file is at `path`, links followed, as the lookup counts a
// hit: a folder, a FIFO, a device or a socket is absent just as a missing
// file is, and an empty path names nothing.
inline bool IsExistingFile(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// The whole content of the regular file at `path`, held to
// largestEntryBytes. Whatever else stands there when it is opened, a FIFO or
// a device put in the file's place after a test included, is a missing file:
// the file-not-found error, and nothing waited on or read.
std::vector<uint8_t> ReadLocalFile(const std::string& path);

}  // namespace Velmora
