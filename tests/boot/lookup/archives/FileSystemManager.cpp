/*
 * Reads loose files under one root folder into byte vectors through a single shared instance; Init
 * has to run before LoadAsset, which returns nullopt until then and again after Dispose.
 */
#include "archives/FileSystemManager.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace Velmora {

FileSystemManager& FileSystemManager::Instance() {
    static FileSystemManager instance;
    return instance;
}

void FileSystemManager::Init(const std::string& root, const std::string&, const std::string&) {
    rootResPath = root;
    isInit = true;
}

std::optional<std::vector<uint8_t>> FileSystemManager::LoadAsset(const std::string& path) {
    if (!isInit) return std::nullopt;
    const auto full = std::filesystem::path(rootResPath) / path;
    // A directory or a missing path yields nullopt, while an empty file yields an empty vector.
    if (!std::filesystem::is_regular_file(full)) return std::nullopt;
    std::ifstream in(full, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void FileSystemManager::Dispose() { isInit = false; }

}  // namespace Velmora
