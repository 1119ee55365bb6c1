#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "HostProgramRun.h"
#include "SampleTranscript.h"

namespace fs = std::filesystem;

namespace {


TEST(HostProgram, TheIosHostStartsTheGameThroughItsMessages) {
    const TestFolder folder;
    const HostRun run = RunHost("--platform ios --frames 10" + folder.PersistentOption());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.Has("sends SetPath {")) << run.output;
    EXPECT_TRUE(run.Has("GameHotfix: Start"));
    EXPECT_TRUE(run.Has("GameHotfix: user 880012 \"Ayla\""));
    EXPECT_TRUE(run.Has("GameHotfix: payment \"gem_pack_small\" of type 1 ended with 0"));
    EXPECT_TRUE(run.Has("GameHotfix: tuning load finished"));
    // iOS has no outbound bridge: the game's requests reach no host.
    EXPECT_FALSE(run.Has("onRecharge"));
    EXPECT_LT(run.Position("SetPath"), run.Position("GameHotfix: Start"));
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
    }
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

}  // namespace
