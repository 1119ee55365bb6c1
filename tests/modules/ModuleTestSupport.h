#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/modules/ModuleRuntime.h"

namespace modules {

// The runtime is one per process, and gtest runs every test of a program in
// the same one, again under --gtest_repeat. The precompiled modules stay: they
// stand for what the program was linked with and are registered once, as the
// entry program does.
class ModuleRuntimeTestAccess {
public:
    struct State {
        std::optional<std::array<uint8_t, kPublicKeySize>> trustedKey;
        uint64_t lowestBuild = 0;
        size_t loadedCount = 0;
        std::vector<std::string> supplemented;
    };

    static State Save() {
        ModuleRuntime& runtime = ModuleRuntime::Instance();
        std::lock_guard lock(runtime.mutex_);
        return {runtime.trustedKey_, runtime.lowestBuild_, runtime.loaded_.size(), runtime.supplemented_};
    }

    // A loaded module's image stays mapped for good, so its record is kept
    // too, only out of the list: nothing handed out of it dangles.
    static void Restore(const State& state) {
        ModuleRuntime& runtime = ModuleRuntime::Instance();
        std::lock_guard lock(runtime.mutex_);
        runtime.trustedKey_ = state.trustedKey;
        runtime.lowestBuild_ = state.lowestBuild;
        runtime.supplemented_ = state.supplemented;
        static std::vector<std::unique_ptr<Module>> unlisted;
        while (runtime.loaded_.size() > state.loadedCount) {
            unlisted.push_back(std::move(runtime.loaded_.back()));
            runtime.loaded_.pop_back();
        }
    }
};

}  // namespace modules

namespace moduletest {

// Each test leaves the runtime as it found it.
class KeepsRuntimeState : public ::testing::Test {
protected:
    void TearDown() override { modules::ModuleRuntimeTestAccess::Restore(saved_); }

private:
    modules::ModuleRuntimeTestAccess::State saved_ = modules::ModuleRuntimeTestAccess::Save();
};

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
