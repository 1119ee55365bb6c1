/*
 * Holds the ordered metadata module list that staging and the expected results are both built
 * from, together with whole-file binary reading and writing.
 */
#pragma once

// What the start-up tests share: the module files of a start-up and small
// file helpers.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace boot_test {

namespace fs = std::filesystem;

// The 29 precompiled modules whose metadata start-up supplements, in order.
inline const std::vector<std::string> kMetadataModules = {
    "BattleCoreLibExt",
    "Core",
    "Runtime",
    "Runtime.Json",
    "Runtime.Std",
    "Runtime.Std.Extensions",
    "Runtime.Std.Net",
    "Runtime.Std.Serialization",
    "Runtime.Std.Xml",
    "ThirdParty",
    "Velmora.Kit.Math",
    "Velmora.Kit.Render.Core",
    "Velmora.Kit.Render.Pipeline",
    "Velmora.Kit.Timeline",
    "Velmora.Module.AI",
    "Velmora.Module.AndroidBridge",
    "Velmora.Module.Animation",
    "Velmora.Module.AssetBundles",
    "Velmora.Module.Audio",
    "Velmora.Module.Core",
    "Velmora.Module.Director",
    "Velmora.Module.ImmediateGui",
    "Velmora.Module.LegacyInput",
    "Velmora.Module.Particles",
    "Velmora.Module.Physics",
    "Velmora.Module.TextRendering",
    "Velmora.Module.Ui",
    "Velmora.Module.UiModule",
    "Velmora.Module.WebRequest",
};

// Binary mode keeps the bytes as they are, which signature checks depend on. An empty file gives
// an empty vector, while a file that cannot be opened throws, so a wrong build path shows up with
// its name instead of as empty content.
inline std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("test file missing: " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates the parent folders and replaces an existing file. The stream is a temporary that closes
// at the end of the statement, so the caller can read the file straight away.
inline void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

}  // namespace boot_test
