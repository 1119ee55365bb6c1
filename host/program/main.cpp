// The reference host program: plays the native host app and the engine's
// player around the game-client core, starts the sample game on the chosen
// platform, and prints the run as one transcript.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "AssetHelperHost.h"
#include "HostOptions.h"
#include "HostSides.h"
#include "PointerScript.h"
#include "Transcript.h"
#include "boot/GameManager.h"
#include "platform/base/Errors.h"
#include "platform/base/ResourceLimits.h"
#include "platform/engine/Console.h"
#include "platform/engine/Environment.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Scene.h"
#include "platform/engine/TemplateBundle.h"
#include "platform/modules/ModuleRuntime.h"
#include "shell/AppLog.h"
#include "shell/IOSProxy.h"

namespace fs = std::filesystem;

namespace {

// The name under which the entry program lists itself among the precompiled modules.
constexpr const char* kEntryModuleName = "VelmoraPlayer";
// CheckStart compares this as a prefix, so whatever text follows it in the console line does not
// matter.
constexpr const char* kUnobservedTaskError = "Unobserved task exception";

// Resolves the running executable through /proc, so the default paths do not depend on where the
// program was launched from; if the link cannot be read, the working folder stands in.
fs::path ProgramFolder() {
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::current_path() : self.parent_path();
}

void FillDefaults(HostOptions& options) {
    const fs::path here = ProgramFolder();
    if (options.sampleDir.empty()) options.sampleDir = (here / ".." / "sample").lexically_normal().string();
    if (options.publicKeyFile.empty())
        options.publicKeyFile = (here / ".." / "module-signing" / "module-signing.pub").lexically_normal().string();
    if (options.persistentDir.empty()) options.persistentDir = (fs::path(options.sampleDir) / "persistent").string();
    if (options.javaClassPath.empty()) options.javaClassPath = VELMORA_HOST_CLASS_PATH;
    if (!options.lowestBuild) options.lowestBuild = VELMORA_MODULE_BUILD;
    // The sample's own script plays its showcase the way a player would.
    if (options.pointerScript.empty()) {
        const fs::path sampleScript = fs::path(options.sampleDir) / "pointer-script.txt";
        std::error_code error;
        if (fs::exists(sampleScript, error)) options.pointerScript = sampleScript.string();
    }
}

// Folders end in a slash and archives do not: sampleDir "/s" gives root "/s/res/", mapRes
// "/s/res/map/" and mapZip "/s/res/map.zip".
SamplePaths PathsOf(const HostOptions& options) {
    const fs::path res = fs::path(options.sampleDir) / "res";
    return SamplePaths{
        .root = res.string() + "/",
        .commonZip = (res / "common.zip").string(),
        .gameRes = (res / "game").string() + "/",
        .gameZip = (res / "game.zip").string(),
        .mapRes = (res / "map").string() + "/",
        .mapZip = (res / "map.zip").string(),
        .zipPrefix = "",
    };
}

// Ties the component names used in scene templates to native types; Run calls this before it loads
// and builds the first scene.
void RegisterSceneComponents() {
    engine::TemplateBundle::RegisterComponent(
        "GameManager", [](engine::SceneObject& object, const nlohmann::json&, const engine::TemplateContext&) {
            object.AttachComponent<GameManager>();
        });
    engine::TemplateBundle::RegisterComponent(
        "IOSProxy", [](engine::SceneObject& object, const nlohmann::json&, const engine::TemplateContext&) {
            object.AttachComponent<IOSProxy>();
        });
}

// The editor has the game's modules compiled in; here they are loaded from
// the player's files before start-up, as an editor session would have them.
void LoadModulesAsEditor(const HostOptions& options, Transcript& transcript) {
    for (const char* name : {"BattleShareLib", "BattleCoreLib", "Main"}) {
        const fs::path file = fs::path(options.sampleDir) / "streaming" / (std::string(name) + ".dll.bytes");
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ifstream sigIn(file.string() + ".sig", std::ios::binary);
        std::vector<uint8_t> sig((std::istreambuf_iterator<char>(sigIn)), std::istreambuf_iterator<char>());
        modules::ModuleRuntime::Instance().LoadModule(name, std::move(bytes), sig);
        transcript.Note(std::string("editor session has module ") + name);
    }
}

// Waiting keeps the start-up loop going. Started and NoGame both lead on to the host's events and
// the requested frames, while Failed goes straight to shutdown. Only Started ends in exit status
// 0.
enum class StartState { Waiting, Started, NoGame, Failed };

// Scans the whole console record again on each call. An unobserved task error decides at once,
// even while AppLog::isWrite is still set. The missing class is only remembered: with that line
// present the result stays Waiting until isWrite turns false, and then becomes NoGame.
StartState CheckStart() {
    bool noGame = false;
    for (const auto& line : engine::Console::Lines()) {
        if (line.kind != engine::ConsoleKind::Error) continue;
        if (line.text.rfind(kUnobservedTaskError, 0) == 0) return StartState::Failed;
        // This must equal the logged text exactly; if the wording changes where it is logged, such
        // a run would be reported as Started.
        if (line.text == "gameHotfixClass is null") noGame = true;
    }
    if (AppLog::isWrite.load()) return StartState::Waiting;
    return noGame ? StartState::NoGame : StartState::Started;
}

// Routes the console and the platform log back to their defaults however the
// run ends, so nothing writes to a transcript that is gone.
struct AttachedTranscript {
    explicit AttachedTranscript(Transcript& transcript) : transcript(transcript) { transcript.Attach(); }
    ~AttachedTranscript() { transcript.Detach(); }
    // A copy would call Detach a second time, and the first of those calls could come while the
    // run is still printing.
    AttachedTranscript(const AttachedTranscript&) = delete;
    AttachedTranscript& operator=(const AttachedTranscript&) = delete;
    Transcript& transcript;
};

// The options come with their defaults filled in, the files read and the
// key trusted.
int Run(HostOptions& options, HostFiles& files) {
    PointerScript& pointer = files.pointer;
    Transcript transcript(options.showDebug);
    const AttachedTranscript attached(transcript);

    const SamplePaths paths = PathsOf(options);
    fs::create_directories(options.persistentDir);
    engine::Environment::SetPlatform(options.platform);
    engine::Environment::SetPersistentDataFolder(options.persistentDir);
    engine::Environment::SetStreamingAssetsFolder((fs::path(options.sampleDir) / "streaming").string());
    transcript.Note(std::string("platform ") + engine::PlatformName(options.platform) + ", sample " + options.sampleDir);

    const std::string store = (fs::path(options.sampleDir) / "apk-assets.zip").string();
    if (AssetHelperSetAssetStore(store.c_str()) != 0) transcript.Note("the asset store cannot be opened: " + store);
    // So an oversized asset is refused before the helper takes its memory.
    AssetHelperSetLargestEntryBytes(Velmora::ResourceLimits::Current().largestEntryBytes);

    auto& runtime = modules::ModuleRuntime::Instance();
    runtime.RegisterPrecompiledLibrary("Core", "libCore.so");
    runtime.RegisterPrecompiledLibrary("BattleCoreLibExt", "libBattleCoreLibExt.so");
#ifdef VELMORA_HAS_THIRD_PARTY
    runtime.RegisterPrecompiledLibrary("ThirdParty", "libThirdParty.so");
#endif
    runtime.RegisterPrecompiledProgram(kEntryModuleName);
    runtime.SetLowestModuleBuild(*options.lowestBuild);

    auto host = MakeHostSide(options, paths, files.iosMessages, transcript);
    host->Prepare();
    if (options.platform == engine::Platform::WindowsEditor) LoadModulesAsEditor(options, transcript);

    RegisterSceneComponents();
    const fs::path scenePath = ProgramFolder() / "first-scene.json";
    auto scene = engine::TemplateBundle::LoadFromFile(scenePath.string());
    if (!scene) throw InvalidDataError("the first scene cannot be read: " + scenePath.string());

    GameManager::InstallHooks();
    engine::FrameLoop::UseMeasuredTime(options.frameSeconds);
    engine::FrameLoop::LoadFirstScene([&] { scene->BuildScene(); });
    host->OnFrame(0);
    pointer.Feed(0, transcript);

    int frame = 0;
    StartState state = CheckStart();
    while (state == StartState::Waiting && frame < options.startupFrameLimit) {
        engine::FrameLoop::RunFrame();
        host->OnFrame(++frame);
        pointer.Feed(frame, transcript);
        state = CheckStart();
    }
    const int startFrame = frame;
    const bool gameRan = state == StartState::Started || state == StartState::NoGame;

    if (gameRan) {
        host->SendEvents();
        for (int i = 0; i < options.frames; ++i) {
            engine::FrameLoop::RunFrame();
            host->OnFrame(++frame);
            pointer.Feed(frame, transcript);
        }
    }
    // Events are due only in a run whose start-up ended; a failed or stuck
    // one says so by itself.
    if (gameRan && pointer.Unfed() > 0)
        transcript.Note(std::to_string(pointer.Unfed()) + " pointer event(s) never given: the run ended at frame " +
                        std::to_string(frame));

    transcript.Note("the entry object goes: shutdown");
    if (engine::SceneObject* entry = engine::Scene::FindByName("GameEntry")) engine::Scene::DestroyNow(entry);
    host->Finish();
    engine::FrameLoop::Reset();

    std::printf("\nsummary: platform %s; start-up %s after %d frame(s); %d frames in all; "
                "host sent %d call(s), received %d call(s); %d platform log line(s), %d shown; "
                "%d console error(s)\n",
                engine::PlatformName(options.platform),
                state == StartState::Started  ? "ended and the game started"
                : state == StartState::NoGame ? "ended without a game"
                : state == StartState::Failed ? "FAILED"
                                              : "did not end",
                startFrame, frame, transcript.HostSentCalls(), transcript.HostCalls(), transcript.PlatformLines(),
                transcript.PlatformLinesShown(), transcript.ConsoleErrors());
    if (state == StartState::NoGame) {
        std::fprintf(stderr, "start-up ended, but module Main has no class GameHotfix: no game started\n");
        return 1;
    }
    if (state == StartState::Failed) {
        std::fprintf(stderr, "start-up failed: see the console error above\n");
        return 1;
    }
    if (state == StartState::Waiting) {
        std::fprintf(stderr, "start-up did not end within %d frames (were the paths delivered?)\n",
                     options.startupFrameLimit);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string program = ProgramName(argc > 0 ? argv[0] : nullptr);
    HostOptions options;
    if (auto error = ParseHostOptions(argc, argv, options)) {
        std::fprintf(stderr, "%s\n\n%s", error->c_str(), HostUsage(program).c_str());
        return 2;
    }
    if (options.help) {
        std::printf("%s", HostUsage(program).c_str());
        return 0;
    }
    FillDefaults(options);
    // A missing or unfit file stops the run before it starts, as a bad
    // argument does, and before anything is made on disk.
    HostFiles files;
    if (auto error = ReadHostFiles(options, files)) {
        std::fprintf(stderr, "%s\n", error->c_str());
        return 2;
    }
    try {
        modules::ModuleRuntime::Instance().TrustPublicKeyText(files.publicKey);
    } catch (const CoreError& error) {
        std::fprintf(stderr, "the module-signing key %s: %s\n", options.publicKeyFile.c_str(), error.what());
        return 2;
    }
    try {
        return Run(options, files);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "host program failed: %s\n", error.what());
        return 1;
    }
}
