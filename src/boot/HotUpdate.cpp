#include "boot/HotUpdate.h"

#include <filesystem>
#include <fstream>
#include <utility>

#include "archives/FileSystemManager.h"
#include "platform/base/Errors.h"
#include "platform/base/ResourceLimits.h"
#include "platform/engine/Console.h"
#include "platform/engine/Environment.h"

namespace {

using engine::Platform;

// Compares the exact name, letter case included; if two loaded modules share it, the first in the
// runtime's list wins.
const modules::Module* FirstLoaded(std::string_view name) {
    for (const modules::Module* module : modules::ModuleRuntime::Instance().LoadedModules()) {
        if (module->SimpleName() == name) return module;
    }
    return nullptr;
}

// Read into one buffer of the file's size: a module is held once, never
// grown into a larger copy on the way.
std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FileNotFoundError("Could not find file '" + path + "'.", path);
    // A folder opens like a file but has no size to read.
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (!error) {
        // The same bound as a module read through the lookup.
        Velmora::ResourceLimits::Check(size, Velmora::ResourceLimits::Current().largestEntryBytes,
                                       "largestEntryBytes", "File '" + path + "'");
        std::vector<uint8_t> bytes(size);
        if (in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)) &&
            in.peek() == std::char_traits<char>::eof()) {
            return bytes;
        }
    }
    throw InvalidOperationError("Could not read file '" + path + "'.");
}

}  // namespace

// Alphabetical with letter case ignored. The system's own modules, then our
// runtime library, JSON library and five base libraries, the engine's math,
// render-pipeline and timeline packages and fifteen engine modules.
const std::vector<std::string> HotUpdate::AOT_DLL_LIST = {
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

// Loaded in this order, so the other two have had their turn when "Main" is loaded.
const std::vector<std::string> HotUpdate::HOT_UPDATE_DLL_LIST = {"BattleShareLib", "BattleCoreLib", "Main"};

std::optional<std::vector<uint8_t>> HotUpdate::LoadStreamingAssetsFile(const std::string& name) {
    switch (engine::Environment::CurrentPlatform()) {
        case Platform::Android:
            return Velmora::FileSystemManager::Instance().LoadAsset("Android/" + name);
        case Platform::IPhone:
            return Velmora::FileSystemManager::Instance().LoadAsset("iOS/" + name);
        case Platform::WindowsPlayer:
            return ReadWholeFile(engine::Environment::StreamingAssetsFolder() + "/" + name);
        case Platform::WindowsEditor:
        case Platform::Other:
            break;
    }
    return std::nullopt;
}

void HotUpdate::InitHotUpdate() {
    // Metadata goes in before the first module is loaded, so it is in place by the time module
    // code can run.
    for (const std::string& name : AOT_DLL_LIST) LoadAOTAssembly(name);
    for (const std::string& name : HOT_UPDATE_DLL_LIST) {
        // Null means that no bytes were found; the loop warns and goes on, while an exception from
        // loading ends it.
        if (LoadAssembly(name) == nullptr) {
            engine::Console::Warning("InitHotUpdate Assembly " + name + " is null.");
        }
    }
}

const modules::Module& HotUpdate::GetAssembly(std::string_view name) {
    if (const modules::Module* module = FirstLoaded(name)) return *module;
    // A module that InitHotUpdate only warned about shows up here as an error once somebody asks
    // for it.
    throw InvalidOperationError("No loaded module is named " + std::string(name) + ".");
}

void HotUpdate::LoadAOTAssembly(const std::string& name) {
    const auto bytes = LoadStreamingAssetsFile("Aot/" + name + ".dll.bytes");
    // In the editor nothing ever comes back, so the step has no effect there; on phones a missing
    // file is passed over without a message.
    if (!bytes) return;
    const int32_t result =
        static_cast<int32_t>(modules::ModuleRuntime::Instance().SupplementMetadata(*bytes, modules::kSupersetMode));
    // A refusal is only logged and the caller goes on to the next name; a code that has no name is
    // printed as its number.
    if (result != 0) {
        const char* resultName = modules::MetadataResultName(result);
        engine::Console::Info("LoadMetadataForAOTAssembly:" + name +
                              ". ret:" + (resultName != nullptr ? resultName : std::to_string(result)));
    }
}

const modules::Module* HotUpdate::LoadAssembly(const std::string& name) {
    if (engine::Environment::CurrentPlatform() == Platform::WindowsEditor) {
        if (const modules::Module* module = FirstLoaded(name)) return module;
        throw InvalidOperationError("Module " + name + " is not loaded in the editor.");
    }
    const std::string fileName = name + ".dll.bytes";
    auto bytes = LoadStreamingAssetsFile(fileName);
    if (!bytes) return nullptr;
    // The module came with the downloaded resources: its signature travels
    // beside it, and a module without one is refused by the runtime like one
    // with a wrong one. The signature names the module the file is meant to
    // be, so a module moved to another's file name is refused too.
    std::optional<std::vector<uint8_t>> signature;
    try {
        signature = LoadStreamingAssetsFile(fileName + ".sig");
    } catch (const FileNotFoundError&) {
    }
    // The runtime checks the bytes it is handed, without a copy of its own.
    return &modules::ModuleRuntime::Instance().LoadModule(name, std::move(*bytes), signature);
}
