#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "HostProgramRun.h"
#include "SampleTranscript.h"

namespace fs = std::filesystem;

namespace {


// Reads the frame count from the host's summary line: "after 12 frames" gives 12. A run without
// that line gives -1, which fails both the check for 0 and the check for at least 1.
int StartFrames(const HostRun& run) {
    std::smatch match;
    static const std::regex summary("start-up ended and the game started after (\\d+) frame");
    return std::regex_search(run.output, match, summary) ? std::stoi(match[1]) : -1;
}

TEST(HostProgramAndroid, PathsAnsweredInsideTheRequestStartTheGameBeforeAnyFrame) {
    const TestFolder folder;
    const HostRun run = RunHost("--paths now --frames 10" + folder.PersistentOption());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(StartFrames(run), 0) << run.output;
    // The host is bound in the order the bridge is built, then asked for paths.
    EXPECT_LT(run.Position("AssetHelper.init"), run.Position("GameHelper.instance"));
    EXPECT_LT(run.Position("GameHelper.init|GameEntry|callback"), run.Position("onGetPath|callback"));
    EXPECT_TRUE(run.Has("\nhost sends      SetPath(\"")) << run.output;
    EXPECT_TRUE(run.Has("\"\") inside the request\n")) << run.output;
}

TEST(HostProgramAndroid, PathsFromAHostThreadLetFramesRunWhileStartUpWaits) {
    const TestFolder folder;
    const HostRun run = RunHost("--paths later --frames 10" + folder.PersistentOption());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_GE(StartFrames(run), 1) << run.output;
}

TEST(HostProgramAndroid, TheRunShowsEverySubsystemAtWork) {
    const TestFolder folder;
    const HostRun run = RunHost(folder.PersistentOption());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ExpectEverySubsystem(run);
}

TEST(HostProgramAndroid, TheGameTalksToTheHostBothWays) {
    const TestFolder folder;
    const HostRun run = RunHost("--frames 20" + folder.PersistentOption());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* line : {
             "onInitDone|callback",
             "onGetClientInfo|callback",
             "onDataReport|game_start|hotfix_ready",
             "onCheckResources|0|",
             "onRecharge|1|{\"productId\":\"gem_pack_small\", \"params\":\"enableSumRecharge=1&enableTimeRecharge=1&"
             "activityId=7&battlePassVersion=3\"}",
             "GameHotfix: user 880012 \"Ayla\"",
             "GameHotfix: server address \"battle-3:7001\"",
             "SetClientInfo str:{\"user_id\":\"880012\"",
             "GameHotfix: game action 1 \"version=3.2.1\"",
             "GameHotfix: video recording result 1",
             // The host answers the payment the game asked for.
             "host sends      SetRechargeResult(1, 0, \"gem_pack_small\") from a host thread",
             "GameHotfix: payment \"gem_pack_small\" of type 1 ended with 0",
             "GameHotfix: app call 2 \"share:done\"",
             "GameHotfix: arena map",
             "BattleCoreLib: patrol of 8 steps ends at",
         })
        EXPECT_TRUE(run.Has(line)) << line << "\n" << run.output;
    EXPECT_LT(run.Position("onRecharge|1|"), run.Position("SetRechargeResult(1, 0"));
    EXPECT_TRUE(run.Has("host sent 9 call(s), received 10 call(s);")) << run.output;
    // The asset store is the last place searched, and it holds BattleShareLib.
    EXPECT_TRUE(run.Has("AndroidAssetsArchive : ")) << run.output;
}

}  // namespace
