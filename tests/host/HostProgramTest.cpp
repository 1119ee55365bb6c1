#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "HostProgramRun.h"

namespace fs = std::filesystem;

namespace {


TEST(HostProgram, TheIosHostStartsTheGameThroughItsMessages) {
    const HostRun run = RunHost("--platform ios --frames 10" + PersistentOption());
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
    for (const auto& c : cases) {
        const HostRun run = RunHost(std::string(c.arguments) + (c.exitCode == 2 ? "" : PersistentOption()));
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
        EXPECT_TRUE(run.Has(c.says)) << c.arguments << "\n" << run.output;
    }
}

TEST(HostProgram, AModuleSignedWithAnotherKeyIsNeverRun) {
    const fs::path key = fs::temp_directory_path() / ("wrong-key-" + std::to_string(getpid()) + ".pub");
    std::ofstream(key) << std::string(64, 'a') << "\n";
    const HostRun run = RunHost("--platform ios --frames 5 --public-key " + key.string() + PersistentOption());
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(run.Has("BattleShareLib")) << run.output;
    EXPECT_TRUE(run.Has("signature")) << run.output;
    EXPECT_FALSE(run.Has("BattleShareLib: battle protocol version"));
    EXPECT_FALSE(run.Has("GameHotfix: Start"));
    fs::remove(key);
}

// The host accepts the build's own modules by default and when told so; told
// to accept only later builds, it runs none of them.
TEST(HostProgram, ModulesOfABuildOlderThanTheLowestAcceptedAreNeverRun) {
    const std::string build = std::to_string(MODULE_BUILD);
    const std::string next = std::to_string(MODULE_BUILD + 1);
    const HostRun accepted = RunHost("--platform ios --frames 5 --lowest-build " + build + PersistentOption());
    EXPECT_EQ(accepted.exitCode, 0) << accepted.output;
    EXPECT_TRUE(accepted.Has("GameHotfix: Start")) << accepted.output;

    const HostRun refused = RunHost("--platform ios --frames 5 --lowest-build " + next + PersistentOption());
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    EXPECT_TRUE(refused.Has("Module \"BattleShareLib\" is not loaded: it is signed for build " + build +
                            ", older than build " + next))
        << refused.output;
    EXPECT_FALSE(refused.Has("BattleShareLib: battle protocol version"));
    EXPECT_FALSE(refused.Has("GameHotfix: Start"));
}

}  // namespace
