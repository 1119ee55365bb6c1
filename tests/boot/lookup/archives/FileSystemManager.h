#pragma once

// Stands in for the layered resource lookup while it is not part of this
// build: the same calls, reading loose files under the root folder only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Velmora {

class FileSystemManager {
public:
    static FileSystemManager& Instance();
    void Init(const std::string& rootResPath, const std::string& gameResPath, const std::string& gameMapPath);
    std::optional<std::vector<uint8_t>> LoadAsset(const std::string& path);
    void Dispose();

private:
    FileSystemManager() = default;
    std::string rootResPath;
    bool isInit = false;
};

}  // namespace Velmora
