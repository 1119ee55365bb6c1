/*
 * Takes the program from the first scene to the running game. BeforeSceneLoad keeps an optional
 * loading-screen template, OnCreated launches the StartUp coroutine, and Run then dresses the
 * loading screen while StartUp waits for the update flag. After the wait the order is fixed:
 * archives are mounted, the file lookup gets its folders, and only then are modules loaded,
 * because on phones their bytes come through that lookup. StartGame comes last, since it needs the
 * loaded "Main" module.
 */
#include "boot/GameManager.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "archives/FileSystemManager.h"
#include "archives/ZipResourcesManager.h"
#include "boot/HotUpdate.h"
#include "platform/engine/Console.h"
#include "platform/engine/Environment.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Graphics.h"
#include "platform/engine/Scene.h"
#include "platform/engine/TemplateBundle.h"
#include "platform/engine/Ui.h"
#include "platform/modules/ModuleRuntime.h"
#include "shell/App.h"
#include "shell/AppLog.h"
#include "shell/ThreadManager.h"

namespace {

constexpr const char* kLoadingBundleFile = "app.pellum3d";
constexpr const char* kLoadingBackgroundFile = "loadbg.png";
constexpr const char* kLoadingObject = "Loading";
constexpr const char* kLoadingImagePath = "Loading/RawImage";

std::string PersistentFile(const char* name) {
    return engine::Environment::JoinPath(engine::Environment::PersistentDataFolder(), name);
}

bool IsFile(const std::string& path) {
    std::error_code error;
    // With the error argument, a path that is missing or cannot be queried gives false instead of
    // an exception; a folder gives false as well.
    return std::filesystem::is_regular_file(path, error);
}

// Nothing means that the file could not be opened or read; an empty file gives an empty vector.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// Turns a path the host did not supply into an empty one, which AddArchive treats as no file, so
// that archive is simply not mounted.
std::string TextOrEmpty(const std::optional<std::string>& text) { return text.value_or(std::string()); }

// The game's entry instance lives for the rest of the process, like the
// modules it came from.
std::vector<modules::ModuleObject>& GameInstances() {
    static std::vector<modules::ModuleObject> instances;
    return instances;
}

}  // namespace

std::shared_ptr<engine::TemplateBundle>& GameManager::loadingBundle() {
    static std::shared_ptr<engine::TemplateBundle> bundle;
    return bundle;
}

std::shared_ptr<const engine::ObjectTemplate>& GameManager::keptTemplate() {
    static std::shared_ptr<const engine::ObjectTemplate> kept;
    return kept;
}

void GameManager::InstallHooks() {
    engine::FrameLoop::AddBeforeFirstSceneHook(&GameManager::BeforeSceneLoad);
    engine::FrameLoop::AddAfterFirstSceneHook(&GameManager::Run);
}

void GameManager::BeforeSceneLoad() {
    // Set ahead of the early returns, so it applies with or without a loading bundle.
    engine::Environment::SetThreadCulture("en-US");
    const std::string bundlePath = PersistentFile(kLoadingBundleFile);
    if (!IsFile(bundlePath)) return;
    auto bundle = engine::TemplateBundle::LoadFromFile(bundlePath);
    if (!bundle) return;
    loadingBundle() = bundle;
    keptTemplate() = bundle->LoadTemplate(kLoadingObject);
}

void GameManager::Run() {
    if (IsFile(PersistentFile(kLoadingBundleFile))) {
        // A bundle that brought its own loading screen replaces the scene's,
        // and the background then goes under the replacement.
        PlaceKeptTemplate();
        return;
    }
    ApplyLoadingBackground();
}

void GameManager::PlaceKeptTemplate() {
    const auto& kept = keptTemplate();
    // Nothing was kept if the bundle did not load or gave no template; the scene's own loading
    // screen then stays as it is.
    if (!kept) return;
    // The old object goes before the new one takes its name, so the path search in
    // ApplyLoadingBackground cannot meet the old one.
    if (engine::SceneObject* old = engine::Scene::FindByName(kLoadingObject)) engine::Scene::DestroyNow(old);
    engine::SceneObject* placed = engine::TemplateBundle::CreateFromTemplate(*kept);
    // Needed for the background: kLoadingImagePath starts with this name, and FindPath would miss
    // the replacement under another one.
    placed->SetName(kLoadingObject);
    ApplyLoadingBackground();
}

// The picture is optional: if the image object, its component or the file is missing, the loading
// screen is left unchanged.
void GameManager::ApplyLoadingBackground() {
    engine::SceneObject* holder = engine::Scene::FindPath(kLoadingImagePath);
    if (!holder) return;
    auto* image = holder->FindComponent<engine::UiImage>();
    if (!image) return;
    const std::string picturePath = PersistentFile(kLoadingBackgroundFile);
    if (!IsFile(picturePath)) return;
    auto bytes = ReadWholeFile(picturePath);
    if (!bytes) return;

    auto texture = std::make_shared<engine::TextureBuffer>(100, 100);
    // A picture that does not decode still shows, over whatever the texture holds.
    (void)texture->Decode(*bytes);
    // Read after decoding, so the rectangle covers the size the texture has by then and not
    // necessarily the initial 100 by 100.
    const engine::PixelRect whole{0.0f, 0.0f, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
    image->SetPicture(engine::SpriteRegion::Create(texture, whole, engine::Vec2{0.5f, 0.5f}));
}

void GameManager::OnCreated() {
    // Fire and forget: nothing holds the sequence, and destroying the entry
    // object does not stop it.
    StartUp(engine::Ref<engine::SceneObject>(Owner()), Owner()->Name());
}

// Both parameters are taken by value because the coroutine outlives the call that starts it;
// references to the caller's temporaries would dangle after the first wait.
engine::Task GameManager::StartUp(engine::Ref<engine::SceneObject> entry, std::string entryName) {
    AppLog::Clear();

    App& app = App::Instance();
    app.ShellInit(entryName);

    Velmora::ThreadManager::Instance().Start();

    // The paths read from App below count as ready only once this flag is set. The acquire load
    // makes what a thread wrote before its release store of the flag visible here.
    while (!app.isUpdatePath.load(std::memory_order_acquire)) {
        co_await engine::Delay(1);
    }

    Velmora::ZipResourcesManager& archives = Velmora::ZipResourcesManager::Instance();
    archives.Init(app.RootResPath(), TextOrEmpty(app.ZipPrefix()));
    // The order of these four calls does not affect lookups, which ask for archives by name in
    // their own fixed order. The zips get an empty prefix; the host's prefix applies to the asset
    // store alone.
    archives.AddArchive(Velmora::ZipResourcesManager::APK_ZIP_ARCHIVE_NAME, TextOrEmpty(app.BaseZipPath()), "");
    archives.AddArchive(Velmora::ZipResourcesManager::COMMON_ZIP_ARCHIVE_NAME, TextOrEmpty(app.CommonZIpPath()), "");
    archives.AddArchive(Velmora::ZipResourcesManager::GAME_ZIP_ARCHIVE_NAME, TextOrEmpty(app.GameZipPath()), "");
    archives.AddArchive(Velmora::ZipResourcesManager::MAP_ZIP_ARCHIVE_NAME, TextOrEmpty(app.GameMapZipPath()), "");

    // Must precede InitHotUpdate: until this call LoadAsset returns nothing, and on phones no
    // module would be found.
    Velmora::FileSystemManager::Instance().Init(app.RootResPath(), TextOrEmpty(app.GameResPath()),
                                                 TextOrEmpty(app.GameMapResPath()));

    engine::Environment::SetScreenSleepTimeout(-1);

    HotUpdate::InitHotUpdate();

    AppLog::isWrite.store(false);

    // The entry object may have been destroyed during the wait, so the reference is tested before
    // use.
    if (engine::SceneObject* object = entry.Get()) engine::Scene::KeepAcrossScenes(object);

    StartGame();
}

void GameManager::StartGame() {
    // Raises an error when "Main" is not loaded, whereas a missing class below is only logged.
    const modules::Module& main = HotUpdate::GetAssembly("Main");
    const modules::ModuleClass* gameHotfixClass = main.FindClass("GameHotfix");
    if (!gameHotfixClass) {
        engine::Console::Error("gameHotfixClass is null");
        return;
    }
    // Stored before Start is invoked, so the object outlives this call; without a Start method it
    // is kept all the same.
    modules::ModuleObject& instance = GameInstances().emplace_back(gameHotfixClass->CreateInstance());
    if (const modules::ModuleMethod* start = gameHotfixClass->FindMethod("Start")) start->Invoke(&instance);
}

// Also runs while StartUp is still waiting, so App and the worker are pumped before any archive is
// mounted.
void GameManager::OnFrame() {
    App::Instance().OnUpdate();
    Velmora::ThreadManager::Instance().OnUpdate();
}

void GameManager::OnDestroyed() {
    // The worker is shut down first, since its lookups use the archives that the last call
    // disposes.
    Velmora::ThreadManager::Instance().Shutdown();
    App::Instance().Dispose();
    Velmora::FileSystemManager::Instance().Dispose();
}
