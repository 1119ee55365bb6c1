/*
 * Runs the game's start-up from the first scene to shutdown and checks what it leaves behind in
 * the scene, the console, the settings and the list of probe events that the fixture modules and
 * hooks record. The fixture stages the files in a folder of its own, and a test changes them
 * before it loads the scene. DeliverPaths and LoadFirstScene may come in either order: paths
 * delivered first let the whole sequence run inside the scene load, paths delivered later leave it
 * waiting until frames are run. The facade, the lookup, the worker and the loaded modules belong
 * to the process, not to a test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "archives/FileSystemManager.h"
#include "boot/GameManager.h"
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
#include "shell/HostListeners.h"
#include "shell/Log.h"
#include "shell/ThreadManager.h"
#include "tests/boot/BootTestSupport.h"
#include "tests/modules/fixtures/ModuleProbe.h"

namespace fs = std::filesystem;
using engine::Console;
using engine::ConsoleKind;
using engine::Environment;
using engine::FrameLoop;
using engine::Platform;
using engine::Scene;
using modules::ModuleRuntime;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using boot_test::kMetadataModules;
using boot_test::ReadFile;
using boot_test::WriteFile;


// A 3 x 2 red picture.
const std::vector<uint8_t> kPicture = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x9d, 0x74, 0x66, 0x1a, 0x00, 0x00, 0x00, 0x11, 0x49,
    0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x86, 0x19, 0x90, 0x39, 0x00, 0x9b, 0x7e, 0x0b,
    0xf5, 0x72, 0xb0, 0xb9, 0x3c, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};


void WriteText(const fs::path& path, const std::string& text) { WriteFile(path, {text.begin(), text.end()}); }

// Matches the whole event text. The list is taken once, so that both iterators belong to the same
// container.
bool Recorded(const std::string& event) {
    const auto events = ProbeEvents();
    return std::find(events.begin(), events.end(), event) != events.end();
}

// True once a start-up in this process got as far as loading the game's own module; one that ended
// earlier leaves it false, and another test can still run.
bool MainAlreadyLoaded() {
    for (const auto* module : ModuleRuntime::Instance().LoadedModules())
        if (module->SimpleName() == "Main") return true;
    return false;
}

std::vector<std::string> UnobservedErrors() {
    std::vector<std::string> errors;
    // Looks at position 0 only, so it is a prefix test. Other errors, such as "gameHotfixClass is
    // null", are left out.
    for (const auto& text : Console::Texts(ConsoleKind::Error))
        if (text.rfind("Unobserved task exception", 0) == 0) errors.push_back(text);
    return errors;
}

// Keeps each result as "type/result/product", for example "2/1/after". A missing product and an
// empty one look the same.
class RechargeRecorder final : public IRechargeListener {
public:
    void OnRechargeResult(int32_t type, int32_t result, const std::optional<std::string>& productId) override {
        received.push_back(std::to_string(type) + "/" + std::to_string(result) + "/" + productId.value_or(""));
    }
    std::vector<std::string> received;
};

// Start-up on the Windows desktop player: the module files come from the
// streaming-assets folder, and there is no host bridge, so the test plays the
// host by storing the paths in the facade and raising its flag.
class StartUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Loaded modules cannot be unloaded: every start-up needs a process
        // of its own, as ctest gives each test.
        if (MainAlreadyLoaded()) GTEST_SKIP() << "a start-up needs a process of its own";
        // Tests that end before Main is loaded can share a process, so SetUp may get here more
        // than once, while the library is registered a single time.
        static std::once_flag once;
        std::call_once(once, [] { ModuleRuntime::Instance().RegisterPrecompiledLibrary("Core", "libCore.so"); });
        const auto key = ReadFile(MODULE_PUBLIC_KEY_FILE);
        ModuleRuntime::Instance().TrustPublicKeyText(std::string(key.begin(), key.end()));

        // The process id and the test's name keep tests that run side by side out of each other's
        // folders.
        root_ = fs::temp_directory_path() / ("startup-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same process id may have left. The streaming
        // folder is not made below, because StageModules writes into it.
        fs::remove_all(root_);
        fs::create_directories(root_ / "persistent");
        fs::create_directories(root_ / "res");
        Environment::Reset();
        Environment::SetPlatform(Platform::WindowsPlayer);
        Environment::SetPersistentDataFolder((root_ / "persistent").string());
        Environment::SetStreamingAssetsFolder((root_ / "streaming").string());
        Console::SetPrinter({});
        Console::Clear();
        ProbeClear();
        FrameLoop::Reset();
        // The usual game module. A test that wants another one stages again before loading the
        // scene.
        StageModules("BootFixtureMain");
    }

    // Also runs after SetUp has skipped the test, when root_ is still empty.
    void TearDown() override {
        FrameLoop::Reset();
        // The hook a test sets refers to that test's local variables, so it must not stay set for
        // a later test.
        Velmora::Log::onDebug = nullptr;
        fs::remove_all(root_);
    }

    // The 29 metadata files (only Core's is real: the others are no metadata
    // of any module) and the three signed modules.
    void StageModules(const std::string& mainFile) {
        const fs::path from = MODULE_FILES_DIR;
        const fs::path to = root_ / "streaming";
        WriteFile(to / "Aot" / "Core.dll.bytes", ReadFile(from / "Aot" / "Core.dll.bytes"));
        for (const auto& name : kMetadataModules)
            if (name != "Core") WriteText(to / "Aot" / (name + ".dll.bytes"), "no metadata");
        // The first pair spells out its type, and the bare braces of the other two take theirs
        // from it. Left is the fixture's file name, right the name start-up looks for.
        for (const auto& [file, name] : {std::pair<std::string, std::string>{"BootFixtureBattleShareLib", "BattleShareLib"},
                                         {"BootFixtureBattleCoreLib", "BattleCoreLib"},
                                         {mainFile, "Main"}}) {
            WriteFile(to / (name + ".dll.bytes"), ReadFile(from / (file + ".dll.bytes")));
            // The signature is renamed along with its module; both must come from the same fixture
            // file to fit each other.
            WriteFile(to / (name + ".dll.bytes.sig"), ReadFile(from / (file + ".dll.bytes.sig")));
        }
    }

    void DeliverPaths(const std::string& commonZip = "") {
        App& app = App::Instance();
        app.RootResPath((root_ / "res").string() + "/");
        app.CommonZIpPath(commonZip);
        // The flag goes last and with release order, so that a reader that sees it set through an
        // acquire load also sees both paths.
        app.isUpdatePath.store(true, std::memory_order_release);
    }

    // The first scene: the entry object and the built-in loading screen.
    void LoadFirstScene(bool withLoadingScreen = true) {
        // The hooks have to be in place before the scene is loaded, since they act on that load.
        GameManager::InstallHooks();
        // Marks in the event list the moment when the scene has been created, to compare with the
        // game's start.
        FrameLoop::AddAfterFirstSceneHook([] { ProbeRecord("after-scene hook"); });
        FrameLoop::LoadFirstScene([&] {
            // Attaching the component is what sets start-up going; nothing else in these tests
            // calls it.
            Scene::CreateObject("GameEntry")->AttachComponent<GameManager>();
            if (withLoadingScreen) {
                engine::SceneObject* loading = Scene::CreateObject("Loading");
                Scene::CreateObject("RawImage", loading)->AttachComponent<engine::UiImage>();
            }
        });
    }

    // Null when the object or its image is missing. It goes by names alone, so it finds a screen
    // from a bundle as well as the one built above.
    engine::UiImage* LoadingImage() const {
        engine::SceneObject* holder = Scene::FindPath("Loading/RawImage");
        return holder ? holder->FindComponent<engine::UiImage>() : nullptr;
    }

    fs::path root_;
};

// No frame is run here: everything checked below has happened by the time LoadFirstScene returns.
TEST_F(StartUpTest, PathsStoredBeforehandRunTheWholeSequenceInsideTheCreationCall) {
    DeliverPaths();
    LoadFirstScene();

    const auto events = ProbeEvents();
    const auto start = std::find(events.begin(), events.end(), "GameHotfix.Start");
    const auto hook = std::find(events.begin(), events.end(), "after-scene hook");
    // Both events must be found before they are compared, because a missing hook event would give
    // end() and let the comparison pass.
    ASSERT_NE(start, events.end());
    ASSERT_NE(hook, events.end());
    EXPECT_LT(start, hook) << "the game starts before the after-scene hook runs";
    EXPECT_FALSE(AppLog::isWrite.load());
    EXPECT_EQ(Environment::ScreenSleepTimeout(), -1);
    EXPECT_EQ(Environment::ThreadCulture(), "en-US");
    EXPECT_TRUE(Scene::FindByName("GameEntry")->KeptAcrossScenes());
    EXPECT_TRUE(UnobservedErrors().empty());
}

TEST_F(StartUpTest, WaitingForThePathsKeepsFramesAndThePumpRunning) {
    LoadFirstScene();
    // A host event that arrives before the game listens is pumped during the
    // wait and reaches no one, not even a listener registered afterwards.
    App::Instance().SetRechargeResult(1, 0, std::string("early"));
    // Without paths the frames go by and the after-scene hook runs, but the game does not start.
    FrameLoop::RunFrames(5);
    EXPECT_FALSE(Recorded("GameHotfix.Start"));
    EXPECT_TRUE(Recorded("after-scene hook"));

    RechargeRecorder recorder;
    App::Instance().AddRechargeListener(&recorder);
    DeliverPaths();
    // The waiting sequence notices the flag only when frames run, unlike in the test above, where
    // it was already set.
    FrameLoop::RunFrames(2);
    EXPECT_TRUE(Recorded("GameHotfix.Start"));
    EXPECT_TRUE(recorder.received.empty());
    // The recorder is a local object, so it has to leave the facade's listener set before it is
    // destroyed.
    App::Instance().RemoveRechargeListener(&recorder);
}

TEST_F(StartUpTest, AMainWithoutTheEntryClassEndsStartUpNormally) {
    // Puts another file in Main's place; the two battle modules are written again unchanged.
    StageModules("BootFixtureMainWithoutEntry");
    DeliverPaths();
    LoadFirstScene();

    // The whole error list is compared, so this also shows that no unobserved task error was
    // raised.
    EXPECT_EQ(Console::Texts(ConsoleKind::Error), std::vector<std::string>{"gameHotfixClass is null"});
    EXPECT_TRUE(Recorded("Main initialised"));
    // The entry object was kept before the game was looked for.
    Scene::Change([] {});
    // The change to an empty scene removes what was not marked as kept, so finding the object
    // proves the mark.
    EXPECT_NE(Scene::FindByName("GameEntry"), nullptr);
}

TEST_F(StartUpTest, AZipThatIsNoArchiveEndsStartUpWithTheEarlierStepsKept) {
    WriteText(root_ / "res" / "common.zip", "this is not a zip archive");
    std::vector<std::string> debug;
    Velmora::Log::onDebug = [&debug](const std::string& line, bool) { debug.push_back(line); };
    DeliverPaths((root_ / "res" / "common.zip").string());
    LoadFirstScene();

    ASSERT_EQ(UnobservedErrors().size(), 1u);
    // The asset store and the empty APK path came before the broken zip.
    EXPECT_THAT(debug, Contains(HasSubstr("[ApkZipArchive] path: [] not exists")));
    // The modules come after the archives in the sequence, so a broken zip keeps the first of them
    // from being initialised.
    EXPECT_FALSE(Recorded("BattleShareLib initialised"));
    EXPECT_TRUE(AppLog::isWrite.load()) << "the start-up log stops only after the modules are loaded";
    // The object is marked as kept only at a later step than the archives, which this start-up
    // never reached.
    EXPECT_EQ(Scene::FindByName("GameEntry")->KeptAcrossScenes(), false);
}

TEST_F(StartUpTest, AStaleStartUpLogIsDeletedBeforeAnythingElse) {
    const fs::path log = root_ / "persistent" / "app.log";
    WriteText(log, "a line of the start-up before\n");
    // No paths are delivered yet, so the sequence stops at its wait and the state after its first
    // step can be looked at.
    LoadFirstScene();
    // The sequence now waits for the paths, its first step done.
    EXPECT_FALSE(fs::exists(log));
    EXPECT_TRUE(AppLog::isWrite.load());

    DeliverPaths();
    FrameLoop::RunFrames(2);
    ASSERT_TRUE(Recorded("GameHotfix.Start"));
    // Start-up may write a new log under the same name, so the old text is ruled out, not the
    // file.
    if (fs::exists(log)) {
        const auto bytes = ReadFile(log);
        EXPECT_THAT(std::string(bytes.begin(), bytes.end()), Not(HasSubstr("before")));
    }
}

TEST_F(StartUpTest, AGameStartThatRaisesEndsStartUpAsAnUnobservedTaskError) {
    // Recorded by the test, this event is the switch that makes the fixture's game raise. It must
    // be there before the scene loads, because the game starts inside that call.
    ProbeRecord("GameHotfix.Start raises");
    DeliverPaths();
    LoadFirstScene();

    // The start is recorded before the error is raised, so the game was entered and did not merely
    // fail to be found.
    EXPECT_TRUE(Recorded("GameHotfix.Start"));
    EXPECT_EQ(UnobservedErrors(), std::vector<std::string>{"Unobserved task exception: the game refused to start"});
    // Everything before the game's start stays done.
    EXPECT_FALSE(AppLog::isWrite.load());
    EXPECT_TRUE(Scene::FindByName("GameEntry")->KeptAcrossScenes());
    // The failure ended the sequence, not the frames.
    FrameLoop::RunFrames(2);
    EXPECT_EQ(UnobservedErrors().size(), 1u);
}

TEST_F(StartUpTest, TheDesktopPlayerStopsAtTheFirstMissingFile) {
    // The content of a metadata file does not matter, as most staged ones hold only "no metadata"
    // and start-up still succeeds. A file that is missing does end it, before the first module is
    // initialised.
    fs::remove(root_ / "streaming" / "Aot" / "Runtime.Json.dll.bytes");
    DeliverPaths();
    LoadFirstScene();

    const auto errors = UnobservedErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("Runtime.Json.dll.bytes"));
    EXPECT_FALSE(Recorded("BattleShareLib initialised"));
}

TEST_F(StartUpTest, TheEditorStartsTheModulesItAlreadyHas) {
    // Must come before the scene load, as SetUp has chosen the desktop player.
    Environment::SetPlatform(Platform::WindowsEditor);
    for (const char* name : {"BattleShareLib", "BattleCoreLib", "Main"}) {
        const fs::path file = root_ / "streaming" / (std::string(name) + ".dll.bytes");
        // Loaded under the names that start-up looks for. As Main now counts as loaded, any later
        // test of this fixture in the same process is skipped.
        ModuleRuntime::Instance().LoadModule(name, ReadFile(file), ReadFile(file.string() + ".sig"));
    }
    // Nothing is read in the editor: the module files may as well be gone.
    fs::remove_all(root_ / "streaming");
    DeliverPaths();
    LoadFirstScene();

    EXPECT_TRUE(Recorded("GameHotfix.Start"));
    EXPECT_TRUE(UnobservedErrors().empty());
}

TEST_F(StartUpTest, TheEditorWithoutAModuleEndsStartUp) {
    Environment::SetPlatform(Platform::WindowsEditor);
    DeliverPaths();
    LoadFirstScene();

    const auto errors = UnobservedErrors();
    ASSERT_EQ(errors.size(), 1u);
    // BattleShareLib is the first module looked for, so it is the one the error names.
    EXPECT_THAT(errors[0], HasSubstr("BattleShareLib"));
}

// The paths are never delivered, so start-up stays at its wait and loads no module. That is why
// one process can load the first scene three times here.
TEST_F(StartUpTest, TheLoadingBackgroundFollowsThePictureFile) {
    struct Case {
        const char* name;
        std::optional<std::vector<uint8_t>> file;
        bool shown;
        int width;
        int height;
    };
    const std::string notAPicture = "not a picture";
    const Case cases[] = {
        {"missing", std::nullopt, false, 0, 0},
        {"a picture", kPicture, true, 3, 2},
        // The decoder's failure is ignored: the blank texture is shown.
        {"no picture", std::vector<uint8_t>(notAPicture.begin(), notAPicture.end()), true, 100, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameLoop::Reset();
        // The picture of the case before would otherwise still be there.
        fs::remove(root_ / "persistent" / "loadbg.png");
        if (c.file) WriteFile(root_ / "persistent" / "loadbg.png", *c.file);
        LoadFirstScene();
        engine::UiImage* image = LoadingImage();
        ASSERT_NE(image, nullptr);
        // The image component exists in every case; only its picture is absent when there is no
        // file.
        ASSERT_EQ(image->Picture() != nullptr, c.shown);
        if (!c.shown) continue;
        const auto& sprite = *image->Picture();
        EXPECT_EQ(sprite.Texture()->Width(), c.width);
        EXPECT_EQ(sprite.Texture()->Height(), c.height);
        // The sprite covers the whole texture, 3 x 2 for the real picture and 100 x 100 for the
        // blank one, with its pivot in the middle.
        EXPECT_EQ(sprite.Area(), (engine::PixelRect{0, 0, float(c.width), float(c.height)}));
        EXPECT_EQ(sprite.Pivot(), (engine::Vec2{0.5f, 0.5f}));
    }
}

TEST_F(StartUpTest, ABundleWithItsOwnLoadingScreenReplacesTheScenes) {
    engine::TemplateBundle bundle;
    engine::ObjectTemplate loading;
    loading.name = "Loading";
    // The scene builds a "Loading" object of its own without this tag, so the tag tells which of
    // the two was found.
    loading.tag = "from-bundle";
    engine::ObjectTemplate raw;
    raw.name = "RawImage";
    raw.components.push_back(engine::ComponentTemplate{"UiImage"});
    // The child is completed before it is added to its parent, and the parent before it goes into
    // the bundle.
    loading.children.push_back(raw);
    bundle.AddTemplate(loading);
    ASSERT_TRUE(bundle.SaveToFile((root_ / "persistent" / "app.pellum3d").string()));
    WriteFile(root_ / "persistent" / "loadbg.png", kPicture);

    LoadFirstScene();

    engine::SceneObject* placed = Scene::FindByName("Loading");
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->Tag(), "from-bundle");
    ASSERT_NE(LoadingImage(), nullptr);
    ASSERT_NE(LoadingImage()->Picture(), nullptr);
    // The width of the real picture: the background is put on the bundle's screen just as on the
    // built-in one.
    EXPECT_EQ(LoadingImage()->Picture()->Texture()->Width(), 3);
}

// A worker task that reads what start-up set up: a host delivery to a
// listener the game registered, and a file through the lookup.
class LookupTask final : public Velmora::ILoadListener {
public:
    // The flags are atomic because the main thread reads them while the worker runs. The file
    // below is a plain value, which the test reads only after the worker has been joined.
    std::atomic<bool> begun{false};
    std::atomic<bool> ended{false};
    std::atomic<bool> responded{false};
    std::optional<std::vector<uint8_t>> file;

    bool OnProcess() override {
        begun = true;
        // Time for the main thread to reach the shutdown; a shutdown that
        // disposed the facade or the lookup before joining the worker would
        // have done so by now.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        App::Instance().SetServerAddressInfo(std::string("from the worker"));
        file = Velmora::FileSystemManager::Instance().LoadAsset("note.txt");
        // Set last, so that a true value means both the delivery and the lookup are done.
        ended = true;
        return true;
    }
    // The assignment's value is also the result, so this notes the call and returns true.
    bool OnRespond() override { return responded = true; }
    void OnFinally() override {}
};

class AddressRecorder final : public IServerAddressInfoListener {
public:
    void SetServerAddressInfo(const std::optional<std::string>& result) override {
        std::lock_guard lock(mutex);
        received.push_back(result.value_or(""));
    }
    // The delivery can come from the worker thread that runs LookupTask, so the list is written
    // under a lock.
    std::mutex mutex;
    std::vector<std::string> received;
};

TEST_F(StartUpTest, ShutdownStopsTheWorkerDisposesTheFacadeAndTheLookup) {
    WriteText(root_ / "res" / "note.txt", "kept in the root folder");
    DeliverPaths();
    LoadFirstScene();
    ASSERT_TRUE(Recorded("GameHotfix.Start"));
    // Shows that the lookup finds the file before shutdown, so that finding nothing at the end is
    // due to the shutdown.
    ASSERT_TRUE(Velmora::FileSystemManager::Instance().LoadAsset("note.txt").has_value());
    RechargeRecorder recorder;
    App::Instance().AddRechargeListener(&recorder);
    AddressRecorder addresses;
    App::Instance().AddServerAddressInfoListener(&addresses);
    auto task = std::make_shared<LookupTask>();
    // The loop below waits until the worker has begun. Without it the shutdown could drop the task
    // from the queue unrun, and joining a busy worker would not be tested.
    Velmora::ThreadManager::Instance().AddTask(task);
    while (!task->begun) std::this_thread::yield();

    // Destroying the entry object runs the shutdown inside this call, so its effects can be
    // checked straight away.
    Scene::DestroyNow(Scene::FindByName("GameEntry"));

    // The worker was joined first: the task in progress ended inside the
    // shutdown, and still found the listener registered and the lookup up.
    EXPECT_TRUE(task->ended);
    // Read without the lock, as the worker has ended by now.
    EXPECT_EQ(addresses.received, std::vector<std::string>{"from the worker"});
    ASSERT_TRUE(task->file.has_value());
    EXPECT_EQ(std::string(task->file->begin(), task->file->end()), "kept in the root folder");
    // Its result was dropped with the queues, and no worker is left to run
    // a task queued afterwards.
    auto late = std::make_shared<LookupTask>();
    Velmora::ThreadManager::Instance().AddTask(late);
    // Gives a worker that was still alive time to take the late task; without the pause, begun
    // could be false merely because it was too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Would hand the finished task its response if the result were still queued.
    Velmora::ThreadManager::Instance().OnUpdate();
    EXPECT_FALSE(task->responded);
    EXPECT_FALSE(late->begun);

    App::Instance().SetRechargeResult(2, 1, std::string("after"));
    App::Instance().SetServerAddressInfo(std::string("after"));
    // Pumps the events raised above, so an empty list means that no listener is left, not that an
    // event is still waiting.
    App::Instance().OnUpdate();
    EXPECT_TRUE(recorder.received.empty()) << "the listener sets were emptied";
    EXPECT_EQ(addresses.received.size(), 1u);
    EXPECT_FALSE(Velmora::FileSystemManager::Instance().LoadAsset("note.txt").has_value());
}

}  // namespace
