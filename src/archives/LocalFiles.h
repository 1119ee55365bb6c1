#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace Velmora {

// Whether something other than a folder is at `path`, as the lookup counts a
// hit: only files count, and an empty path names nothing.
inline bool IsExistingFile(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    return std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

}  // namespace Velmora
