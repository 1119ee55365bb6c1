#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "HostProgramRun.h"
#include "SampleTranscript.h"

namespace fs = std::filesystem;

namespace {

// A file of the running test's own holding `text`.
// A pointer script in the test's folder.
fs::path ScriptFile(const TestFolder& folder, const std::string& text) {
    const fs::path file = folder.Path() / "pointer.txt";
    std::ofstream(file) << text;
    return file;
}

TEST(HostProgram, TheIosHostStartsTheGameThroughItsMessages) {
    const TestFolder folder;
    const HostRun run = RunHost("--platform ios --frames 10" + folder.PersistentOption());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.Has("\nhost sends      SetGameInfo {")) << run.output;
    EXPECT_TRUE(run.Has("\nhost sends      SetPath {")) << run.output;
    EXPECT_TRUE(run.Has("GameHotfix: Start"));
    EXPECT_TRUE(run.Has("\nhost sends      SetUserInfo {"));
    EXPECT_TRUE(run.Has("GameHotfix: user 880012 \"Ayla\""));
    EXPECT_TRUE(run.Has("GameHotfix: payment \"gem_pack_small\" of type 1 ended with 0"));
    EXPECT_TRUE(run.Has("GameHotfix: tuning load finished"));
    EXPECT_LT(run.Position("SetPath"), run.Position("GameHotfix: Start"));
    // iOS has no outbound bridge: the game's requests, which it writes down,
    // reach no host, and the host receives nothing.
    for (const char* request : {"GameHotfix: asks the host: init done",
                                "GameHotfix: asks the host: data report game_start hotfix_ready",
                                "GameHotfix: asks the host: check resources",
                                "GameHotfix: asks the host: payment \"gem_pack_small\" of type 1"})
        EXPECT_TRUE(run.Has(request)) << request << "\n" << run.output;
    EXPECT_TRUE(run.Has("takes no calls: iOS has no outbound bridge")) << run.output;
    EXPECT_FALSE(run.Has("onRecharge"));
    EXPECT_FALSE(run.Has("host got")) << run.output;
    EXPECT_TRUE(run.Has("host sent 9 call(s), received 0 call(s);")) << run.output;
}

// A script replaces the start-up messages; the host's later messages still come.
TEST(HostProgram, AnIosScriptSendsItsMessagesAtTheirFrames) {
    const TestFolder folder;
    const fs::path res = fs::path(HOST_PROGRAM).parent_path().parent_path() / "sample" / "res";
    const fs::path script = folder.Path() / "messages.txt";
    std::ofstream(script) << "\xEF\xBB\xBF# the paths, a little late\n"
                          << "  # an indented comment, then a blank line\n"
                          << "   \n"
                          << "2 SetGameInfo {\"engineVersion\": 7, \"gameType\": \"moba#2\"}\n"
                          << "5 SetPath {\"rootResPaht\": \"" << res.string() << "/\", \"commonZipPath\": \""
                          << (res / "common.zip").string() << "\", \"gameZipPath\": \"" << (res / "game.zip").string()
                          << "\", \"gameResPath\": \"" << (res / "game").string() << "/\"}\r\n";
    const HostRun run =
        RunHost("--platform=ios --frames=5 --ios-script=" + script.string() + folder.PersistentOption());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.Has("host sends      SetGameInfo {\"engineVersion\": 7, \"gameType\": \"moba#2\"}\n"))
        << run.output;
    // Start-up waits for the script's SetPath at frame 5.
    const auto started = NumbersOf(run, R"(start-up ended and the game started after (\d+) frame)");
    ASSERT_EQ(started.size(), 1u) << run.output;
    EXPECT_GE(started[0][0], 5.0) << run.output;
    EXPECT_LT(run.Position("host sends      SetPath {"), run.Position("GameHotfix: Start"));
    EXPECT_EQ(run.output.find("host sends      SetGameInfo"), run.output.rfind("host sends      SetGameInfo"));
    EXPECT_TRUE(run.Has("GameHotfix: server address \"battle-3:7001\"")) << run.output;
    EXPECT_TRUE(run.Has("host sent 9 call(s)")) << run.output;
}

TEST(HostProgram, TheIosRunShowsEverySubsystemAtWork) {
    const TestFolder folder;
    const HostRun run = RunHost("--platform ios" + folder.PersistentOption());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ExpectEverySubsystem(run);
}

// The lookup writes a few search lines per file it finds; a default run
// leaves them out so the transcript stays readable.
TEST(HostProgram, TheLookupsSearchLinesShowOnlyWhenAskedFor) {
    const TestFolder folder;
    struct Case {
        const char* arguments;
        bool searchLines;
    };
    for (const Case& c : {Case{"", false}, Case{" --debug", true}, Case{" --debug --no-debug", false}}) {
        const HostRun run = RunHost(std::string("--platform ios --frames 1") + c.arguments + folder.PersistentOption());
        ASSERT_EQ(run.exitCode, 0) << c.arguments << "\n" << run.output;
        EXPECT_EQ(run.Has("File is start search. path: iOS/Main.dll.bytes"), c.searchLines) << c.arguments;
        EXPECT_TRUE(run.Has("GameHotfix: Start")) << c.arguments;
    }
}

// Without --pointer-script the host plays the sample's own script; a script
// given replaces it.
TEST(HostProgram, TheSamplesPointerScriptPlaysUnlessAnotherIsGiven) {
    const TestFolder folder;
    const fs::path oneClick = folder.Path() / "one-click.txt";
    std::ofstream(oneClick) << "# next once\n30 down 400 60\n31 up 400 60\n";
    struct Case {
        std::string option;
        bool page1;
        bool page2;
    };
    const Case cases[] = {
        {"", true, true},
        {" --pointer-script /dev/null", false, false},
        {" --pointer-script " + oneClick.string(), true, false},
    };
    for (const auto& c : cases) {
        const HostRun run = RunHost("--platform ios --frames 60" + c.option + folder.PersistentOption());
        ASSERT_EQ(run.exitCode, 0) << c.option << "\n" << run.output;
        EXPECT_TRUE(run.Has("Showcase: Shop shows page 0 of 3")) << c.option;
        EXPECT_EQ(run.Has("Showcase: Shop shows page 1 of 3"), c.page1) << c.option << "\n" << run.output;
        EXPECT_EQ(run.Has("Showcase: Shop shows page 2 of 3"), c.page2) << c.option << "\n" << run.output;
    }
}

TEST(HostProgram, ExitCodesTellAFailedOrStuckStartUp) {
    struct Case {
        const char* arguments;
        int exitCode;
        const char* says;
    };
    const Case cases[] = {
        {"--help", 0, "--platform P"},
        {"--platform nowhere", 2, "unknown platform 'nowhere'"},
        {"--frames", 2, "--frames needs a value"},
        {"--lowest-build soon", 2, "--lowest-build takes a whole number"},
        {"--platform ios --paths never --startup-frames 5", 1, "start-up did not end within 5 frames"},
        // Without a module "Main" there is no game to start.
        {"--platform other --paths now", 1, "No loaded module is named Main"},
        // The desktop player needs every metadata file in its folder.
        {"--platform windows-player --paths now", 1, "Could not find file"},
    };
    const TestFolder folder;
    for (const auto& c : cases) {
        const HostRun run = RunHost(std::string(c.arguments) + (c.exitCode == 2 ? "" : folder.PersistentOption()));
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
        EXPECT_TRUE(run.Has(c.says)) << c.arguments << "\n" << run.output;
        // The sample's pointer events were never due in a run without a game.
        EXPECT_FALSE(run.Has("pointer event(s) never given")) << c.arguments << "\n" << run.output;
    }
}

// Every refusal comes before the run starts, with exit 2 and a message that
// names the file or the option.
TEST(HostProgram, UnfitFilesAndOptionsAreRefusedBeforeTheRun) {
    const TestFolder folder;
    const fs::path badIos = folder.Path() / "bad-ios.txt";
    std::ofstream(badIos) << "# messages\n1 SetGameInfo {}\nsoon SetPath {}\n";
    const fs::path notAKey = folder.Path() / "not-a-key.pub";
    std::ofstream(notAKey) << "0123 is no key\n";
    const std::string missingSample = (folder.Path() / "no-sample").string();
    struct Case {
        std::string arguments;
        std::string says;
    };
    const Case cases[] = {
        {"--public-key /dev/zero", "the module-signing key /dev/zero is not a regular file; a key is 64 hex digits"},
        {"--public-key " + folder.Path().string(), "is a folder, not a file"},
        {"--public-key=" + notAKey.string(),
         "the module-signing key " + notAKey.string() + ": A module key must be 64 hexadecimal digits."},
        {"--pointer-script /dev/zero", "the pointer script /dev/zero is not a regular file"},
        {"--pointer-script=" + folder.Path().string(), "the pointer script " + folder.Path().string() + " is a folder"},
        {"--sample " + missingSample, "the sample folder " + missingSample + " does not exist"},
        {"--platform ios --ios-script " + folder.Path().string(), "the iOS message script " + folder.Path().string() +
                                                                       " is a folder, not a file"},
        {"--platform ios --ios-script " + badIos.string(),
         "iOS message script " + badIos.string() +
             " line 3: the frame is no whole number from 0 to 100000000 in 'soon SetPath {}' (each line is FRAME "
             "METHOD TEXT)"},
        {"--ios-script " + badIos.string(), "--ios-script applies to --platform ios only"},
        {"--platform ios --class-path x.jar", "--class-path applies to --platform android only"},
        {"--platform=ios --pointer-script=", "--pointer-script needs a value"},
    };
    for (const auto& c : cases) {
        const HostRun run = RunHost(c.arguments + folder.PersistentOption());
        EXPECT_EQ(run.exitCode, 2) << c.arguments << "\n" << run.output;
        EXPECT_TRUE(run.Has(c.says)) << c.arguments << "\n" << run.output;
        EXPECT_FALSE(run.Has("summary:")) << "the run started:\n" << run.output;
    }
    EXPECT_FALSE(fs::exists(missingSample));
    EXPECT_FALSE(fs::exists(folder.Path() / "persistent"));

    const HostRun help = RunHost("--help");
    EXPECT_TRUE(help.Has("usage: velmora-host [options]\n")) << help.output;
}

TEST(HostProgram, AModuleSignedWithAnotherKeyIsNeverRun) {
    const TestFolder folder;
    const fs::path key = folder.Path() / "wrong-key.pub";
    std::ofstream(key) << std::string(64, 'a') << "\n";
    const HostRun run = RunHost("--platform ios --frames 5 --public-key " + key.string() + folder.PersistentOption());
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(run.Has("BattleShareLib")) << run.output;
    EXPECT_TRUE(run.Has("signature")) << run.output;
    EXPECT_FALSE(run.Has("BattleShareLib: battle protocol version"));
    EXPECT_FALSE(run.Has("GameHotfix: Start"));
}

TEST(HostProgram, APointerScriptFeedsThePointerAtItsFrames) {
    const TestFolder folder;
    const fs::path script = ScriptFile(folder,
        "# a press held over two frames, then a drag\n"
        "\n"
        "0 down 10 20\n"
        "2 move 30.5 20\n"
        "2 up 30.5 20\n"
        "6 move 700 -4\n"
        "9999 down 1 1\n");
    const HostRun run = RunHost("--platform ios --frames 10 --pointer-script " + script.string() + folder.PersistentOption());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const char* expected[] = {"pointer down at 10, 20 (frame 0)", "pointer move at 30.5, 20 (frame 2)",
                              "pointer up at 30.5, 20 (frame 2)", "pointer move at 700, -4 (frame 6)",
                              "1 pointer event(s) never given: the run ended at frame"};
    size_t previous = 0;
    for (const char* text : expected) {
        ASSERT_TRUE(run.Has(text)) << text << "\n" << run.output;
        EXPECT_GT(run.Position(text), previous) << text;
        previous = run.Position(text);
    }
    EXPECT_TRUE(run.Has("GameHotfix: Start"));
}

TEST(HostProgram, AMalformedPointerScriptLineStopsTheRunBeforeItStarts) {
    struct Case {
        const char* script;
        const char* says;
    };
    const Case cases[] = {
        {"0 press 1 2\n", "line 1: 'press' is none of down, move, up in '0 press 1 2'"},
        {"# comment\n\n3 down 1\n", "line 3: too few fields in '3 down 1'"},
        {"1 down 1 2 3\n", "line 1: more than four fields"},
        {"x down 1 2\n", "line 1: the frame is no whole number"},
        {"-1 down 1 2\n", "line 1: the frame is no whole number"},
        {"1 down 1 y\n", "line 1: a position is no number in '1 down 1 y'"},
        {"1 down nan 2\n", "line 1: a position is no number"},
        {"5 down 1 2\n4 up 1 2\n", "line 2: frame 4 comes before the frame of the line above in '4 up 1 2'"},
        {" 1 down 1 2\n\t\n  # a comment\n2 up 1 # and no y\n", "line 4: too few fields in '2 up 1 # and no y'"},
    };
    const TestFolder folder;
    for (const auto& c : cases) {
        const fs::path script = ScriptFile(folder, c.script);
        const HostRun run =
            RunHost("--platform ios --frames 5 --pointer-script " + script.string() + folder.PersistentOption());
        EXPECT_EQ(run.exitCode, 2) << c.script << "\n" << run.output;
        EXPECT_TRUE(run.Has("pointer script " + script.string() + " " + c.says)) << c.script << "\n" << run.output;
        EXPECT_TRUE(run.Has("(each line is FRAME down|move|up X Y)")) << run.output;
        EXPECT_FALSE(run.Has("platform ios")) << "the run started:\n" << run.output;
    }
    const HostRun missing = RunHost("--pointer-script /nonexistent/pointer.txt");
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.Has("the pointer script cannot be read: /nonexistent/pointer.txt")) << missing.output;

    const HostRun help = RunHost("--help");
    EXPECT_TRUE(help.Has("--pointer-script FILE")) << help.output;
    EXPECT_TRUE(help.Has("FRAME down|move|up X Y")) << help.output;
}

// The host accepts the build's own modules by default and when told so; told
// to accept only later builds, it runs none of them.
TEST(HostProgram, ModulesOfABuildOlderThanTheLowestAcceptedAreNeverRun) {
    const std::string build = std::to_string(MODULE_BUILD);
    const std::string next = std::to_string(MODULE_BUILD + 1);
    const TestFolder folder;
    const HostRun accepted = RunHost("--platform ios --frames 5 --lowest-build " + build + folder.PersistentOption());
    EXPECT_EQ(accepted.exitCode, 0) << accepted.output;
    EXPECT_TRUE(accepted.Has("GameHotfix: Start")) << accepted.output;

    const HostRun refused = RunHost("--platform ios --frames 5 --lowest-build " + next + folder.PersistentOption());
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    EXPECT_TRUE(refused.Has("Module \"BattleShareLib\" is not loaded: it is signed for build " + build +
                            ", older than build " + next))
        << refused.output;
    EXPECT_FALSE(refused.Has("BattleShareLib: battle protocol version"));
    EXPECT_FALSE(refused.Has("GameHotfix: Start"));
}

// The showcase's banner is a loose file of the game folder. One that cannot
// be loaded costs the showcase, with a warning, and the game starts all the
// same, as when the same movie in a zip fails.
TEST(HostProgram, ABannerThatDoesNotLoadCostsOnlyTheShowcase) {
    const fs::path sample = fs::path(HOST_PROGRAM).parent_path() / ".." / "sample";
    const struct {
        const char* name;
        void (*make)(const fs::path& banner);
        const char* warning;
    } cases[] = {
        // Sparse: one byte past the entry limit takes no room on the disk.
        {"past the entry limit",
         [](const fs::path& banner) { fs::resize_file(banner, (uint64_t{128} << 20) + 1); },
         "Showcase: Media/ui/banner.svga does not load: File '"},
        {"damaged", [](const fs::path& banner) { std::ofstream(banner, std::ios::trunc) << "no movie"; },
         "Showcase: Media/ui/banner.svga does not load: "},
        // A FIFO is no file: the banner is missing, and nothing waits on it.
        {"a FIFO",
         [](const fs::path& banner) {
             fs::remove(banner);
             ASSERT_EQ(mkfifo(banner.c_str(), 0600), 0);
         },
         "Showcase: Media/ui/banner.svga is missing; no showcase"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TestFolder folder;
        const fs::path copy = folder.Path() / "sample";
        fs::copy(sample, copy, fs::copy_options::recursive);
        const fs::path banner = copy / "res/game/Media/ui/banner.svga";
        c.make(banner);
        const HostRun run =
            RunHost("--platform ios --frames 5 --sample " + copy.string() + folder.PersistentOption());
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(run.Has("the game started")) << run.output;
        EXPECT_TRUE(run.Has("GameHotfix: Start")) << run.output;
        EXPECT_TRUE(run.Has(c.warning)) << run.output;
        EXPECT_FALSE(run.Has("Showcase: banner loaded")) << run.output;
        EXPECT_FALSE(run.Has("Unobserved task exception")) << run.output;
    }
}

}  // namespace
