/*
 * Runs HotUpdate::InitHotUpdate against module files laid out in a temporary folder and checks
 * what it asked for, wrote to the console, loaded and ran. A test picks a platform, writes files
 * with WriteModuleFiles, mounts the lookup for the mobile platforms or names a streaming folder
 * for the desktop player, and then starts loading. Results come back through Console, ProbeEvents
 * and the list of loaded modules. ModuleRuntime is shared by the whole process and keeps its
 * modules from test to test, so the checks look at the end of that list or at how much it grew,
 * not at its full content.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>

#include "archives/FileSystemManager.h"
#include "boot/HotUpdate.h"
#include "platform/base/Errors.h"
#include "platform/base/ResourceLimits.h"
#include "platform/engine/Console.h"
#include "platform/engine/Environment.h"
#include "platform/modules/MetadataFile.h"
#include "platform/modules/ModuleRuntime.h"
#include "shell/AppLog.h"
#include "shell/Log.h"
#include "tests/boot/BootTestSupport.h"
#include "tests/modules/TestSigner.h"
#include "tests/modules/fixtures/ModuleProbe.h"

namespace fs = std::filesystem;
using engine::Console;
using engine::ConsoleKind;
using engine::Environment;
using engine::Platform;
using modules::ModuleRuntime;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

using boot_test::kMetadataModules;
using boot_test::ReadFile;
using boot_test::WriteFile;

// The order is the load order that the tests expect. "Main" comes last, so a fault in it shows up
// after the other two have loaded and run.
const std::vector<std::string> kUpdatable = {"BattleShareLib", "BattleCoreLib", "Main"};


// The system's "Core" is in this process, and the build wrote its metadata
// file; the other 28 names are not in this process.
std::vector<uint8_t> CoreMetadata() { return ReadFile(fs::path(MODULE_FILES_DIR) / "Aot" / "Core.dll.bytes"); }

// SetUp calls this for each test, but the runtime outlives a test, so the flag keeps the
// registration to one per process.
void RegisterCoreOnce() {
    static std::once_flag once;
    std::call_once(once, [] { ModuleRuntime::Instance().RegisterPrecompiledLibrary("Core", "libCore.so"); });
}

// MetadataLine("Core", "OK") gives "LoadMetadataForAOTAssembly:Core. ret:OK". The tests compare
// whole lines, so the punctuation counts.
std::string MetadataLine(const std::string& name, const char* result) {
    return "LoadMetadataForAOTAssembly:" + name + ". ret:" + result;
}

// Names come in the runtime's own order, and repeats are kept: a process that has run several
// tests can list "Main" more than once.
std::vector<std::string> LoadedNames() {
    std::vector<std::string> names;
    for (const auto* m : ModuleRuntime::Instance().LoadedModules()) names.push_back(m->SimpleName());
    return names;
}

// Reads the end of the list, where the newest modules are, so that modules left by earlier tests
// do not matter.
std::vector<std::string> LastLoaded(size_t count) {
    const auto names = LoadedNames();
    // The std::min keeps the start iterator inside the vector: asking for 3 of 2 names returns
    // both instead of stepping before begin().
    return {names.end() - static_cast<std::ptrdiff_t>(std::min(count, names.size())), names.end()};
}

// The information lines other than Core's "already supplemented", which
// depends on whether an earlier test in this process supplemented it.
std::vector<std::string> FailureLines() {
    std::vector<std::string> lines;
    for (const auto& line : Console::Texts(ConsoleKind::Info)) {
        // Just this one line is dropped. Any other result for Core stays in the list and breaks
        // the expected lines or counts.
        if (line != MetadataLine("Core", "HOMOLOGOUS_ASSEMBLY_HAS_LOADED")) lines.push_back(line);
    }
    return lines;
}

// Compares the full name, case included. It tells a test whether an earlier one in the same
// process has already loaded a module.
bool IsLoaded(const std::string& name) {
    const auto names = LoadedNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Gives each test its own folder and resets the process-wide console, probe, environment and
// lookup around it. Loaded modules, the registered Core and the public key stay in the runtime
// afterwards.
class HotUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterCoreOnce();
        // The fixtures' .sig files are checked against this key, so it has to be in place before a
        // test loads a module. The file is read as bytes and handed over as text.
        const auto key = ReadFile(MODULE_PUBLIC_KEY_FILE);
        ModuleRuntime::Instance().TrustPublicKeyText(std::string(key.begin(), key.end()));
        // The process id and the test's name keep test processes that run side by side out of each
        // other's folders.
        root_ = fs::temp_directory_path() /
                ("hotupdate-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again, so a folder left by an earlier run that broke off is
        // cleared first.
        fs::remove_all(root_);
        Environment::Reset();
        // The start-up log echoes every lookup hit to the console; these tests
        // read only what module loading itself writes there.
        AppLog::isWrite = false;
        Console::Clear();
        // An empty printer keeps the warnings that tests provoke off standard error. The console
        // still records them, and Lines() and Texts() read that record.
        Console::SetPrinter({});
        ProbeClear();
    }
    // Also runs after a failed assertion, so the next test finds the usual settings. The desktop
    // tests get here without having mounted the lookup, so Dispose must cope with that.
    void TearDown() override {
        Velmora::FileSystemManager::Instance().Dispose();
        AppLog::isWrite = true;
        Environment::Reset();
        Console::SetPrinter(&Console::PrintToStandardError);
        fs::remove_all(root_);
    }

    // Module files as the platform's folder holds them: metadata under Aot/
    // (Core's matching the process, the rest naming modules it lacks), and
    // the three signed updatable modules.
    void WriteModuleFiles(const fs::path& folder, const std::vector<std::string>& metadata,
                          const std::vector<std::string>& updatable) {
        // Metadata for a name other than Core gets the same four bytes of content. Only the name
        // in it matters, since the runtime finds no such module and reports AOT_ASSEMBLY_NOT_FIND.
        for (const auto& name : metadata) {
            WriteFile(folder / "Aot" / (name + ".dll.bytes"),
                      name == "Core" ? CoreMetadata() : modules::WriteMetadataFile({name, {1, 2, 3, 4}}));
        }
        for (const auto& name : updatable) {
            // The built file is called BootFixtureMain.dll.bytes, but the module inside names
            // itself "Main". Copying it under the plain name therefore makes the file name, the
            // module's own name and the name in the signature agree.
            const fs::path built = fs::path(MODULE_FILES_DIR) / ("BootFixture" + name + ".dll.bytes");
            WriteFile(folder / (name + ".dll.bytes"), ReadFile(built));
            WriteFile(folder / (name + ".dll.bytes.sig"), ReadFile(built.string() + ".sig"));
        }
    }

    // Requests start with the platform's folder, such as "Android/Main.dll.bytes", so the mounted
    // root is the folder above it. Call this after Environment and the files are set up and before
    // InitHotUpdate.
    void MountLookup() { Velmora::FileSystemManager::Instance().Init(root_.string() + "/", "", ""); }

    fs::path root_;
};

}  // namespace

TEST(HotUpdateLists, TheMetadataModulesAreInAlphabeticalOrderIgnoringCase) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold.
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    // An ASSERT, because the fixed indexes further down would read past the end of a shorter list.
    ASSERT_EQ(kMetadataModules.size(), 29u);
    for (size_t i = 1; i < kMetadataModules.size(); ++i) {
        // Strictly less, so two names that differ only in case fail as well as names out of order.
        EXPECT_LT(lower(kMetadataModules[i - 1]), lower(kMetadataModules[i])) << i;
    }
    EXPECT_EQ(kMetadataModules[0], "BattleCoreLibExt");
    EXPECT_EQ(kMetadataModules[1], "Core");
    EXPECT_EQ(kMetadataModules[9], "ThirdParty");
}

// The lookup's first debug line of each request shows what was asked, in
// order; each metadata file that reaches the runtime and fails writes one
// line with its name.
TEST_F(HotUpdateTest, MobilePlatformsAskTheLookupForEveryFileInListOrder) {
    const std::string searchLine = "File is start search. path: ";
    std::mutex requestsLock;
    std::vector<std::string> requests;
    // The hook gets the lookup's lines even though SetUp turned AppLog::isWrite off. It captures
    // local variables by reference and must be removed before the test returns.
    Velmora::Log::onDebug = [&](const std::string& line, bool) {
        std::lock_guard lock(requestsLock);
        // rfind with position 0 is a prefix test. "File is start search. path: iOS/Main.dll.bytes"
        // is stored as "iOS/Main.dll.bytes", and other debug lines are ignored.
        if (line.rfind(searchLine, 0) == 0) requests.push_back(line.substr(searchLine.size()));
    };
    const struct {
        Platform platform;
        const char* folder;
    } platforms[] = {{Platform::Android, "Android"}, {Platform::IPhone, "iOS"}};
    for (const auto& p : platforms) {
        // The second platform runs in the same test, so everything the first one recorded is
        // cleared. The modules it loaded remain.
        Console::Clear();
        ProbeClear();
        requests.clear();
        Environment::SetPlatform(p.platform);
        WriteModuleFiles(root_ / p.folder, kMetadataModules, kUpdatable);
        MountLookup();

        HotUpdate::InitHotUpdate();

        // Each module's signature is asked for right after the module.
        std::vector<std::string> asked;
        // The expected list has 29 metadata files and then 3 modules with a signature each, 29 + 3
        // x 2 = 35 requests.
        for (const auto& name : kMetadataModules) asked.push_back(std::string(p.folder) + "/Aot/" + name + ".dll.bytes");
        for (const auto& name : kUpdatable) {
            asked.push_back(std::string(p.folder) + "/" + name + ".dll.bytes");
            asked.push_back(std::string(p.folder) + "/" + name + ".dll.bytes.sig");
        }
        EXPECT_THAT(requests, ElementsAreArray(asked)) << p.folder;

        std::vector<std::string> expected;
        for (const auto& name : kMetadataModules) {
            // Leaves 28 lines, one for each name that this process has no module for.
            if (name != "Core") expected.push_back(MetadataLine(name, "AOT_ASSEMBLY_NOT_FIND"));
        }
        // Core's metadata matches the process: a success writes nothing.
        EXPECT_THAT(FailureLines(), ElementsAreArray(expected)) << p.folder;
        EXPECT_THAT(Console::Texts(ConsoleKind::Warning), IsEmpty()) << p.folder;
        // The second pass loads the same three names again, so only the last three entries belong
        // to it.
        EXPECT_THAT(LastLoaded(3), ElementsAreArray(kUpdatable)) << p.folder;
        EXPECT_THAT(ProbeEvents(), ElementsAre("BattleShareLib initialised", "BattleCoreLib initialised",
                                               "Main initialised"));
        // The first module of the name counts, also when a later one has it.
        const modules::Module* firstMain = nullptr;
        for (const auto* m : ModuleRuntime::Instance().LoadedModules()) {
            if (m->SimpleName() == "Main" && firstMain == nullptr) firstMain = m;
        }
        // Compares addresses, not names. In the iOS pass the Android pass has already loaded a
        // "Main", and GetAssembly must return that earlier object.
        EXPECT_EQ(&HotUpdate::GetAssembly("Main"), firstMain);
        fs::remove_all(root_);
    }
    // The hook refers to requests and requestsLock, which end with this test. Left in place, the
    // next debug line would write to dead objects.
    Velmora::Log::onDebug = nullptr;
}

TEST_F(HotUpdateTest, AFailedSupplementOnlyWritesItsInformationLine) {
    Environment::SetPlatform(Platform::Android);
    WriteModuleFiles(root_ / "Android", {"Core"}, kUpdatable);
    MountLookup();
    // Supplementing Core here first fixes the result of the attempt inside InitHotUpdate,
    // whichever tests ran before. This call itself may return either of the two accepted results.
    const auto first = ModuleRuntime::Instance().SupplementMetadata(CoreMetadata(), modules::kSupersetMode);
    ASSERT_TRUE(first == modules::MetadataResult::OK ||
                first == modules::MetadataResult::HOMOLOGOUS_ASSEMBLY_HAS_LOADED);

    HotUpdate::InitHotUpdate();

    // Lines() covers every kind of line, so this one entry also shows that the 28 absent metadata
    // files were passed over in silence on a mobile platform.
    EXPECT_THAT(Console::Lines(),
                ElementsAre(engine::ConsoleLine{ConsoleKind::Info,
                                                "LoadMetadataForAOTAssembly:Core. ret:HOMOLOGOUS_ASSEMBLY_HAS_LOADED"}));
    EXPECT_THAT(LastLoaded(3), ElementsAreArray(kUpdatable));
}

// On a mobile platform an absent module costs one warning and the next module is still loaded. The
// desktop player ends with an error in the same situation.
TEST_F(HotUpdateTest, AMissingModuleWarnsAndLoadingGoesOn) {
    Environment::SetPlatform(Platform::Android);
    WriteModuleFiles(root_ / "Android", {}, {"BattleShareLib", "Main"});
    MountLookup();

    HotUpdate::InitHotUpdate();

    EXPECT_THAT(Console::Lines(), ElementsAre(engine::ConsoleLine{ConsoleKind::Warning,
                                                                  "InitHotUpdate Assembly BattleCoreLib is null."}));
    EXPECT_THAT(LastLoaded(2), ElementsAre("BattleShareLib", "Main"));
    EXPECT_THAT(ProbeEvents(), ElementsAre("BattleShareLib initialised", "Main initialised"));
}

TEST_F(HotUpdateTest, GetAssemblyMatchesTheSimpleNameExactly) {
    Environment::SetPlatform(Platform::Android);
    WriteModuleFiles(root_ / "Android", {}, kUpdatable);
    MountLookup();
    HotUpdate::InitHotUpdate();

    const auto& main = HotUpdate::GetAssembly("Main");
    EXPECT_EQ(main.SimpleName(), "Main");
    // SetUp registers Core before a test loads anything, so Core is the first entry, and
    // GetAssembly finds precompiled modules too.
    EXPECT_EQ(&HotUpdate::GetAssembly("Core"), ModuleRuntime::Instance().LoadedModules().front());
    // A different case, a trailing space and a file extension each make a different name, and an
    // unknown name throws instead of returning a null.
    for (const char* other : {"main", "MAIN", "Main ", "Main.dll", ""}) {
        EXPECT_THROW(HotUpdate::GetAssembly(other), InvalidOperationError) << other;
    }

    // The start-up's use of it: the entry class of "Main" and its "Start".
    const auto* hotfix = main.FindClass("GameHotfix");
    ASSERT_NE(hotfix, nullptr);
    // The instance needs a name of its own because Invoke takes its address.
    auto game = hotfix->CreateInstance();
    hotfix->FindMethod("Start")->Invoke(&game);
    // Loading has already recorded the three initialiser events, so only the last event belongs to
    // Start.
    EXPECT_EQ(ProbeEvents().back(), "GameHotfix.Start");
}

TEST_F(HotUpdateTest, AModuleWithoutAValidSignatureEndsLoadingBeforeItRuns) {
    const struct {
        const char* what;
        // A plain function pointer is enough because these lambdas capture nothing.
        void (*spoil)(const fs::path& folder);
        const char* reason;
    } cases[] = {
        {"missing signature", [](const fs::path& f) { fs::remove(f / "Main.dll.bytes.sig"); }, "has no signature"},
        {"tampered module",
         [](const fs::path& f) {
             auto bytes = ReadFile(f / "Main.dll.bytes");
             // Flips a single bit a third of the way into the file. The length stays the same, so
             // only the content differs from what was signed.
             bytes[bytes.size() / 3] ^= 0x40;
             WriteFile(f / "Main.dll.bytes", bytes);
         },
         "signature does not match"},
        {"signature of another module",
         [](const fs::path& f) { fs::copy_file(f / "BattleShareLib.dll.bytes.sig", f / "Main.dll.bytes.sig",
                                               fs::copy_options::overwrite_existing); },
         "signature does not match"},
    };
    const struct {
        Platform platform;
        fs::path folder;
    } platforms[] = {{Platform::Android, "Android"}, {Platform::WindowsPlayer, "streaming"}};
    for (const auto& p : platforms) {
        for (const auto& c : cases) {
            Console::Clear();
            ProbeClear();
            fs::remove_all(root_);
            Environment::SetPlatform(p.platform);
            // Matters for the desktop player, whose folder entry above is also "streaming". The
            // Android pass reads through the lookup instead.
            Environment::SetStreamingAssetsFolder((root_ / "streaming").string());
            WriteModuleFiles(root_ / p.folder, kMetadataModules, kUpdatable);
            c.spoil(root_ / p.folder);
            MountLookup();
            // InitHotUpdate has to throw. ADD_FAILURE records a wrong success and lets the
            // remaining cases run, while an exception of another type ends the test.
            try {
                HotUpdate::InitHotUpdate();
                ADD_FAILURE() << c.what << ": loaded";
            } catch (const InvalidDataError& e) {
                EXPECT_THAT(e.what(), HasSubstr("Module \"Main\" is not loaded")) << c.what;
                EXPECT_THAT(e.what(), HasSubstr(c.reason)) << c.what;
            }
            // "Main" is third in the load order, so the two modules before it have run their
            // load-time code by then. They stay loaded, as the next check shows: a refusal undoes
            // nothing.
            EXPECT_THAT(ProbeEvents(), ElementsAre("BattleShareLib initialised", "BattleCoreLib initialised"))
                << c.what;
            EXPECT_THAT(LastLoaded(2), ElementsAre("BattleShareLib", "BattleCoreLib")) << c.what;
        }
    }
}

// Each module file and its signature, moved or signed as a tampered download
// would have them; the build's key signs the self-misnamed one, as a build
// signing the wrong file would.
TEST_F(HotUpdateTest, AModuleInAnotherModulesPlaceOrOfAnOlderBuildEndsLoadingBeforeItRuns) {
    // Moves the module together with its signature, so the bytes still match what was signed and
    // only the name is wrong.
    auto placeAs = [](const fs::path& f, const std::string& from, const std::string& to) {
        for (const char* suffix : {".dll.bytes", ".dll.bytes.sig"}) {
            fs::copy_file(f / (from + suffix), f / (to + suffix), fs::copy_options::overwrite_existing);
        }
    };
    const std::string build = std::to_string(MODULE_BUILD);
    const std::string next = std::to_string(MODULE_BUILD + 1);
    const struct {
        const char* what;
        // std::function rather than a function pointer, since some of these lambdas capture
        // placeAs.
        std::function<void(const fs::path&)> spoil;
        uint64_t lowestBuild;
        std::string error;
        std::vector<std::string> ran;  // load-time code that ran before the refusal
    } cases[] = {
        {"BattleCoreLib placed as Main", [&](const fs::path& f) { placeAs(f, "BattleCoreLib", "Main"); }, 0,
         "Module \"Main\" is not loaded: its signature is for module \"BattleCoreLib\".",
         {"BattleShareLib initialised", "BattleCoreLib initialised"}},
        {"Main placed as BattleShareLib", [&](const fs::path& f) { placeAs(f, "Main", "BattleShareLib"); }, 0,
         "Module \"BattleShareLib\" is not loaded: its signature is for module \"Main\".",
         {}},
        {"BattleShareLib signed as Main",
         [](const fs::path& f) {
             const auto bytes = ReadFile(fs::path(MODULE_FILES_DIR) / "BootFixtureBattleShareLib.dll.bytes");
             const moduletest::TestSigner buildKey(ReadFile(MODULE_SECRET_KEY_FILE));
             WriteFile(f / "Main.dll.bytes", bytes);
             // This signature is valid for these bytes and for the name "Main". Only the name
             // inside the module, "BattleShareLib", is left to give it away.
             WriteFile(f / "Main.dll.bytes.sig", buildKey.Sign(bytes, "Main", MODULE_BUILD));
         },
         0, "Module \"Main\" is not loaded: it names itself \"BattleShareLib\".",
         {"BattleShareLib initialised", "BattleCoreLib initialised"}},
        {"signed for an older build", [](const fs::path&) {}, MODULE_BUILD + 1,
         "Module \"BattleShareLib\" is not loaded: it is signed for build " + build + ", older than build " + next +
             ", the lowest the host accepts.",
         {}},
    };
    for (const auto& c : cases) {
        Console::Clear();
        ProbeClear();
        fs::remove_all(root_);
        Environment::SetPlatform(Platform::Android);
        WriteModuleFiles(root_ / "Android", {}, kUpdatable);
        c.spoil(root_ / "Android");
        MountLookup();
        // With MODULE_BUILD + 1 as the lowest build, untouched files are refused at the first
        // module. The other cases use 0, so the build number cannot be what stops them.
        ModuleRuntime::Instance().SetLowestModuleBuild(c.lowestBuild);
        const auto before = LoadedNames().size();
        try {
            HotUpdate::InitHotUpdate();
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const InvalidDataError& e) {
            // The whole message is compared, which also fixes which check reports first.
            EXPECT_EQ(e.what(), c.error) << c.what;
        }
        // The limit lives in the shared runtime and would make later tests refuse their modules.
        ModuleRuntime::Instance().SetLowestModuleBuild(0);
        Velmora::FileSystemManager::Instance().Dispose();
        EXPECT_THAT(ProbeEvents(), ElementsAreArray(c.ran)) << c.what;
        // Each module that ran is one more loaded module. For "Main placed as BattleShareLib" the
        // list of runs is empty, so the count must not change.
        EXPECT_EQ(LoadedNames().size(), before + c.ran.size()) << c.what;
    }
}

// Both possible folders are filled, so the warnings come from the platform and not from absent
// files.
TEST_F(HotUpdateTest, OtherPlatformsReadNoFile) {
    Environment::SetPlatform(Platform::Other);
    Environment::SetStreamingAssetsFolder((root_ / "streaming").string());
    WriteModuleFiles(root_ / "streaming", kMetadataModules, kUpdatable);
    WriteModuleFiles(root_ / "Android", kMetadataModules, kUpdatable);
    MountLookup();
    const auto before = LoadedNames().size();

    HotUpdate::InitHotUpdate();

    EXPECT_THAT(Console::Texts(ConsoleKind::Info), IsEmpty());
    EXPECT_THAT(Console::Texts(ConsoleKind::Warning),
                ElementsAre("InitHotUpdate Assembly BattleShareLib is null.",
                            "InitHotUpdate Assembly BattleCoreLib is null.", "InitHotUpdate Assembly Main is null."));
    EXPECT_EQ(LoadedNames().size(), before);
    // An unsupported platform yields no value, not an exception.
    EXPECT_EQ(HotUpdate::LoadStreamingAssetsFile("Main.dll.bytes"), std::nullopt);
}

// The lookup is not mounted here: the desktop player reads straight from the streaming folder.
TEST_F(HotUpdateTest, TheDesktopPlayerReadsTheStreamingAssetsFolder) {
    Environment::SetPlatform(Platform::WindowsPlayer);
    Environment::SetStreamingAssetsFolder((root_ / "streaming").string());
    WriteModuleFiles(root_ / "streaming", kMetadataModules, kUpdatable);

    HotUpdate::InitHotUpdate();

    // 29 metadata files less Core, whose line is either not written or filtered out.
    EXPECT_EQ(FailureLines().size(), 28u);
    EXPECT_THAT(Console::Texts(ConsoleKind::Warning), IsEmpty());
    EXPECT_THAT(LastLoaded(3), ElementsAreArray(kUpdatable));
}

TEST_F(HotUpdateTest, TheDesktopPlayerReadsNoModuleFilePastTheEntryLimit) {
    Environment::SetPlatform(Platform::WindowsPlayer);
    Environment::SetStreamingAssetsFolder((root_ / "streaming").string());
    WriteModuleFiles(root_ / "streaming", kMetadataModules, kUpdatable);
    const auto before = LoadedNames().size();
    // The limits are process-wide, so the old ones are kept and put back below.
    const Velmora::ResourceLimits saved = Velmora::ResourceLimits::Current();
    Velmora::ResourceLimits low = saved;
    low.largestEntryBytes = 64;
    Velmora::ResourceLimits::Set(low);

    try {
        HotUpdate::InitHotUpdate();
        ADD_FAILURE() << "a module file past the limit was read";
    } catch (const InvalidDataError& error) {
        EXPECT_THAT(error.what(), HasSubstr("more than the limit largestEntryBytes of 64"));
    }
    Velmora::ResourceLimits::Set(saved);
    // The error ends InitHotUpdate before the first updatable module is loaded.
    EXPECT_EQ(LoadedNames().size(), before);
}

TEST_F(HotUpdateTest, TheDesktopPlayerStopsAtTheFirstMissingFile) {
    const struct {
        const char* missing;
        // Removing Runtime.Json leaves 2 lines although three files come before it: Core is one of
        // them and adds no line here. The other cases get through all the metadata, hence 28.
        size_t infoLines;          // metadata failures written before the error
        std::vector<std::string> loaded;  // updatable modules loaded before it
    } cases[] = {
        {"Aot/Runtime.Json.dll.bytes", 2, {}},
        {"BattleCoreLib.dll.bytes", 28, {"BattleShareLib"}},
        {"Main.dll.bytes", 28, {"BattleShareLib", "BattleCoreLib"}},
    };
    for (const auto& c : cases) {
        Console::Clear();
        ProbeClear();
        fs::remove_all(root_);
        Environment::SetPlatform(Platform::WindowsPlayer);
        Environment::SetStreamingAssetsFolder((root_ / "streaming").string());
        WriteModuleFiles(root_ / "streaming", kMetadataModules, kUpdatable);
        fs::remove(root_ / "streaming" / c.missing);
        // Taken inside the loop because modules loaded by one case are still there in the next.
        const auto before = LoadedNames().size();

        try {
            HotUpdate::InitHotUpdate();
            ADD_FAILURE() << c.missing << ": no error";
        } catch (const FileNotFoundError& e) {
            // The name in the error is the folder, a slash and the requested name, so for metadata
            // it includes the "Aot/" part.
            EXPECT_EQ(e.FileName(), (root_ / "streaming").string() + "/" + c.missing);
            EXPECT_THAT(e.what(), HasSubstr(c.missing));
        }
        EXPECT_EQ(FailureLines().size(), c.infoLines) << c.missing;
        // The desktop player reports an absent file by throwing, without the "is null" warning of
        // the mobile platforms.
        EXPECT_THAT(Console::Texts(ConsoleKind::Warning), IsEmpty()) << c.missing;
        EXPECT_EQ(LoadedNames().size(), before + c.loaded.size()) << c.missing;
        if (!c.loaded.empty()) {
            EXPECT_THAT(LastLoaded(c.loaded.size()), ElementsAreArray(c.loaded)) << c.missing;
        }
    }
}

// The path exists but is a directory, and that must be told apart from FileNotFoundError.
TEST_F(HotUpdateTest, TheDesktopPlayerRefusesAFolderInPlaceOfAFile) {
    Environment::SetPlatform(Platform::WindowsPlayer);
    Environment::SetStreamingAssetsFolder((root_ / "streaming").string());
    fs::create_directories(root_ / "streaming" / "Main.dll.bytes");
    EXPECT_THROW(HotUpdate::LoadStreamingAssetsFile("Main.dll.bytes"), InvalidOperationError);
}

TEST_F(HotUpdateTest, TheEditorUsesTheModulesAlreadyLoaded) {
    // The editor has the game's modules in its process already.
    Environment::SetPlatform(Platform::Android);
    WriteModuleFiles(root_ / "Android", {}, kUpdatable);
    MountLookup();
    HotUpdate::InitHotUpdate();
    Console::Clear();
    ProbeClear();

    Environment::SetPlatform(Platform::WindowsEditor);
    // The full list is compared, since the editor should look modules up and not load second
    // copies.
    const auto before = LoadedNames();
    HotUpdate::InitHotUpdate();

    EXPECT_THAT(Console::Lines(), IsEmpty());
    EXPECT_EQ(LoadedNames(), before);
    EXPECT_THAT(ProbeEvents(), IsEmpty());
    // In the editor the loader returns no value, so neither metadata nor modules are read from
    // disk.
    EXPECT_EQ(HotUpdate::LoadStreamingAssetsFile("Aot/Core.dll.bytes"), std::nullopt);
}

TEST_F(HotUpdateTest, TheEditorFailsOnAModuleThatIsNotLoaded) {
    // BattleShareLib is the first module looked up. If an earlier test in this process loaded it,
    // the lookup would succeed and the expected exception would not come.
    if (IsLoaded("BattleShareLib")) GTEST_SKIP() << "needs a process that has loaded no updatable module";
    Environment::SetPlatform(Platform::WindowsEditor);
    EXPECT_THROW(HotUpdate::InitHotUpdate(), InvalidOperationError);
    EXPECT_THAT(Console::Lines(), IsEmpty());
}
