// How long the start-up takes from the entry object's creation to the return
// of the game's "Start", with the sample set (29 metadata files and three
// modules read from zips through the lookup), and how much of that is the
// module runtime's own work: checking signatures, mapping modules and
// checking metadata.
//
// Loaded modules stay loaded, so the whole start-up runs once per process;
// the runtime's share is measured apart on fresh copies of the same bytes.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "AssetHelperHost.h"
#include "archives/FileSystemManager.h"
#include "archives/ZipResourcesManager.h"
#include "boot/GameManager.h"
#include "platform/engine/Console.h"
#include "platform/engine/Environment.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Scene.h"
#include "platform/modules/ModuleRuntime.h"
#include "shell/App.h"
#include "shell/AppLog.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSample = SAMPLE_DIR;
double startUpSeconds = 0.0;
double runtimeSeconds = 0.0;

std::string ReadText(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void PrepareProcess() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::Console::SetPrinter({});
    AssetHelperSetLogCallback([](int, const char*, void*) {}, nullptr);
    engine::Environment::SetPlatform(engine::Platform::IPhone);
    const fs::path persistent = fs::temp_directory_path() / "startup-bench";
    fs::create_directories(persistent);
    engine::Environment::SetPersistentDataFolder(persistent.string());
    AssetHelperSetAssetStore((kSample / "apk-assets.zip").c_str());
    auto& runtime = modules::ModuleRuntime::Instance();
    runtime.RegisterPrecompiledLibrary("Core", "libCore.so");
    runtime.RegisterPrecompiledLibrary("BattleCoreLibExt", "libBattleCoreLibExt.so");
#ifdef VELMORA_HAS_THIRD_PARTY
    runtime.RegisterPrecompiledLibrary("ThirdParty", "libThirdParty.so");
#endif
    runtime.RegisterPrecompiledProgram("StartupBench");
    runtime.TrustPublicKeyText(ReadText(MODULE_PUBLIC_KEY_FILE));
}

void BM_CreationToGameStart(benchmark::State& state) {
    PrepareProcess();
    for (auto _ : state) {
        App& app = App::Instance();
        const fs::path res = kSample / "res";
        app.RootResPath(res.string() + "/");
        app.CommonZIpPath((res / "common.zip").string());
        app.GameResPath((res / "game").string() + "/");
        app.GameZipPath((res / "game.zip").string());
        app.GameMapZipPath((res / "map.zip").string());
        app.isUpdatePath.store(true, std::memory_order_release);

        GameManager::InstallHooks();
        const auto begin = std::chrono::steady_clock::now();
        // The paths are there, so the whole sequence runs inside the creation call.
        engine::FrameLoop::LoadFirstScene(
            [] { engine::Scene::CreateObject("GameEntry")->AttachComponent<GameManager>(); });
        const auto end = std::chrono::steady_clock::now();
        startUpSeconds = std::chrono::duration<double>(end - begin).count();
        state.SetIterationTime(startUpSeconds);
        if (AppLog::isWrite.load()) state.SkipWithError("start-up did not reach the modules");
    }
}
BENCHMARK(BM_CreationToGameStart)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The runtime's work on the same files: three signed modules mapped from
// memory and the metadata checks. Each round maps fresh copies.
void BM_ModuleRuntimeShare(benchmark::State& state) {
    PrepareProcess();
    auto& lookup = Velmora::FileSystemManager::Instance();
    struct SignedModule {
        std::string name;
        std::vector<uint8_t> bytes;
        std::vector<uint8_t> signature;
    };
    std::vector<SignedModule> modulesToLoad;
    for (const char* name : {"BattleShareLib", "BattleCoreLib", "Main"}) {
        const std::string path = std::string("iOS/") + name + ".dll.bytes";
        auto bytes = lookup.LoadAsset(path);
        auto sig = lookup.LoadAsset(path + ".sig");
        if (!bytes || !sig) {
            state.SkipWithError("run after the start-up benchmark: the lookup is not mounted");
            return;
        }
        modulesToLoad.push_back({name, std::move(*bytes), std::move(*sig)});
    }
    auto metadata = lookup.LoadAsset("iOS/Aot/Core.dll.bytes");
    auto& runtime = modules::ModuleRuntime::Instance();
    for (auto _ : state) {
        // The runtime takes the bytes it loads over, so each round hands it
        // copies made before the clock starts.
        std::vector<std::vector<uint8_t>> copies;
        for (const auto& m : modulesToLoad) copies.push_back(m.bytes);
        const auto begin = std::chrono::steady_clock::now();
        for (size_t i = 0; i < modulesToLoad.size(); ++i) {
            runtime.LoadModule(modulesToLoad[i].name, std::move(copies[i]), modulesToLoad[i].signature);
        }
        if (metadata) benchmark::DoNotOptimize(runtime.SupplementMetadata(*metadata, modules::kSupersetMode));
        const auto end = std::chrono::steady_clock::now();
        runtimeSeconds = std::chrono::duration<double>(end - begin).count();
        state.SetIterationTime(runtimeSeconds);
    }
}
BENCHMARK(BM_ModuleRuntimeShare)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (startUpSeconds > 0 && runtimeSeconds > 0)
        std::printf("module runtime share of the start-up: %.1f%% (%.2f ms of %.2f ms)\n",
                    100.0 * runtimeSeconds / startUpSeconds, runtimeSeconds * 1e3, startUpSeconds * 1e3);
    engine::FrameLoop::Reset();
    return 0;
}
