#include "BattleStep.h"

#include <gtest/gtest.h>

namespace {

// Every client must compute the same battle to the bit: the digest is fixed
// here, so a change of compiler, build type or collision code that moves any
// result fails.
TEST(BattleStep, GivesTheSameDigestInEveryBuild) {
    const BattleCore::BattleStepResult result = BattleCore::RunBattleStep();
    EXPECT_EQ(result.digest, 0x84ae5eda3c152e20ull) << result.Describe();
}

// Each collision piece must find something on the map, or the digest would
// not notice when that piece changes.
TEST(BattleStep, EveryCollisionPieceFindsSomething) {
    const BattleCore::BattleStepResult result = BattleCore::RunBattleStep();
    struct Case {
        const char* what;
        int32_t found;
        int32_t expected;
    };
    const Case cases[] = {
        {"moves the wall octrees refused", result.blockedMoves, 3},
        {"box contacts by the separating-axis test", result.contacts, 2},
        {"sector hits", result.sectorHits, 5},
        {"ray hits", result.rayHits, 3},
        {"Manhattan ring blocks inside a wall", result.wallBlocks, 5},
        {"blocks inside the swing's cylinder", result.cylinderBlocks, 13},
    };
    for (const auto& c : cases) EXPECT_EQ(c.found, c.expected) << c.what << "\n" << result.Describe();
}

TEST(BattleStep, KeepsNoStateBetweenRuns) {
    EXPECT_EQ(BattleCore::RunBattleStep().digest, BattleCore::RunBattleStep().digest);
}

}  // namespace
