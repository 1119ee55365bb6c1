#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/modules/ModuleRuntime.h"

namespace moduletest {

inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("test file missing: " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The build's signed fixture module "Fixture" + name.
inline std::vector<uint8_t> FixtureBytes(const std::string& name) {
    return ReadFile(std::string(MODULE_FILES_DIR) + "/Fixture" + name + ".dll.bytes");
}
inline std::vector<uint8_t> FixtureSignature(const std::string& name) {
    return ReadFile(std::string(MODULE_FILES_DIR) + "/Fixture" + name + ".dll.bytes.sig");
}
inline std::vector<uint8_t> MetadataBytes(const std::string& name) {
    return ReadFile(std::string(MODULE_FILES_DIR) + "/Aot/" + name + ".dll.bytes");
}

// The key the build signs with, given the way a host gives it: as text.
inline void TrustBuildKey() {
    const auto text = ReadFile(MODULE_PUBLIC_KEY_FILE);
    modules::ModuleRuntime::Instance().TrustPublicKeyText(std::string(text.begin(), text.end()));
}

inline const modules::Module& LoadFixture(const std::string& name) {
    TrustBuildKey();
    return modules::ModuleRuntime::Instance().LoadModule(name, FixtureBytes(name), FixtureSignature(name));
}

// The precompiled stand-ins, registered once per process the way the entry
// program registers the system's libraries and then itself.
inline void RegisterPrecompiled() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto& runtime = modules::ModuleRuntime::Instance();
        runtime.RegisterPrecompiledLibrary("Alpha", "libPrecompiledAlpha.so");
        runtime.RegisterPrecompiledLibrary("Beta", "libPrecompiledBeta.so");
        runtime.RegisterPrecompiledLibrary("Anonymous", "libPrecompiledAnonymous.so");
        runtime.RegisterPrecompiledProgram("ModulesTests");
    });
}

}  // namespace moduletest
