#pragma once

// Loading of the game's code: supplements the module runtime with the
// metadata of the precompiled modules, loads the three updatable modules from
// the platform's module files, and finds a loaded module by its simple name.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/modules/ModuleRuntime.h"

class HotUpdate {
public:
    HotUpdate() = default;

    // The whole file of that name from the platform's module files, or none.
    // On the Windows desktop player a missing file is a file-not-found error.
    static std::optional<std::vector<uint8_t>> LoadStreamingAssetsFile(const std::string& name);

    // The 29 metadata supplements, then "BattleShareLib", "BattleCoreLib" and
    // "Main". Updatable modules are loaded only with a valid signature beside
    // them (name + ".dll.bytes.sig").
    static void InitHotUpdate();

    // The first loaded module of exactly that simple name; an
    // invalid-operation error when there is none.
    static const modules::Module& GetAssembly(std::string_view name);

private:
    static void LoadAOTAssembly(const std::string& name);
    static const modules::Module* LoadAssembly(const std::string& name);

    static const std::vector<std::string> AOT_DLL_LIST;
    static const std::vector<std::string> HOT_UPDATE_DLL_LIST;
};
