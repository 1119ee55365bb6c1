#include "PlayerFixture.h"
#include "platform/base/Errors.h"
#include "platform/engine/TaskScheduler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

std::string DrawAt(int frame, int loopFrame) { return "draw " + std::to_string(frame) + " @" + std::to_string(loopFrame); }
std::string CallbackAt(int loopFrame) { return "callback @" + std::to_string(loopFrame); }

}  // namespace

// The frame loop steps 0.02 s of real time a frame; a wait of 0.04 s of game
// time therefore takes 2 frames at speed 1, 4 at speed 0.5 and 1 at speed 2.
struct SpeedCase {
    double speed;
    int framesPerWait;
    const char* name;
};

// Each case goes by its name, in test names and in failure messages.
void PrintTo(const SpeedCase& c, std::ostream* os) { *os << c.name; }

class PlaybackSpeedTest : public PlayerTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(PlaybackSpeedTest, OnePassDrawsEveryFrameOneWaitApartThenCallsBack) {
    const auto [speed, k, name] = GetParam();
    engine::Clock::SetGameSpeed(speed);
    Load(*OneSprite(3));
    PlayAndObserve(1, Callback());
    RunFrames(5 * k);
    EXPECT_THAT(log, ElementsAre(DrawAt(0, 0), DrawAt(1, k), DrawAt(2, 2 * k), CallbackAt(3 * k)));

    // The flag is clear and the index back at 0: a new play starts over at once.
    log.clear();
    PlayAndObserve(1);
    EXPECT_THAT(log, ElementsAre(DrawAt(0, 5 * k)));
}

TEST_P(PlaybackSpeedTest, TwoPassesDrawTheFirstFrameAgainAndCallBackOnce) {
    const auto [speed, k, name] = GetParam();
    engine::Clock::SetGameSpeed(speed);
    Load(*OneSprite(2));
    PlayAndObserve(2, Callback());
    RunFrames(8 * k);
    EXPECT_THAT(log, ElementsAre(DrawAt(0, 0), DrawAt(1, k), DrawAt(0, 2 * k), DrawAt(1, 3 * k), CallbackAt(4 * k)));
}

INSTANTIATE_TEST_SUITE_P(GameSpeeds, PlaybackSpeedTest,
                         ::testing::Values(SpeedCase{1.0, 2, "Normal"}, SpeedCase{0.5, 4, "Half"},
                                           SpeedCase{2.0, 1, "Double"}),
                         ::testing::PrintToStringParamName());

TEST_F(PlayerTest, EndlessPlayRepeatsUntilPausedAndNeverCallsBack) {
    Load(*OneSprite(2));
    PlayAndObserve(0, Callback());
    RunFrames(12);
    std::vector<std::string> expected{DrawAt(0, 0)};
    for (int wait = 1; wait <= 6; ++wait) expected.push_back(DrawAt(wait % 2, 2 * wait));
    EXPECT_THAT(log, ElementsAreArray(expected));

    // Paused during a wait: the next step still draws, then playback ends.
    log.clear();
    RunFrames(1);
    player->Pause();
    RunFrames(10);
    EXPECT_THAT(log, ElementsAre(DrawAt(1, 14)));
}

TEST_F(PlayerTest, PlayWhilePlayingIsIgnoredWithItsCountAndCallback) {
    Load(*OneSprite(2));
    PlayAndObserve(1, Callback("first"));
    RunFrames(1);
    player->Play(5, Callback("second"));
    RunFrames(10);
    EXPECT_THAT(log, ElementsAre(DrawAt(0, 0), DrawAt(1, 2), "first @4"));
}

TEST_F(PlayerTest, PauseInTheMiddleOfAPassThenPlayResumesAtTheNextFrame) {
    Load(*OneSprite(4));
    PlayAndObserve(1, Callback("first"));
    RunFrames(2);  // frame 1 drawn
    player->Pause();
    RunFrames(6);  // frame 2 drawn by the step after the pause, then nothing
    EXPECT_THAT(log, ElementsAre(DrawAt(0, 0), DrawAt(1, 2), DrawAt(2, 4)));

    // The partial pass counts as a whole one.
    log.clear();
    PlayAndObserve(1, Callback("second"));
    RunFrames(6);
    EXPECT_THAT(log, ElementsAre(DrawAt(3, 8), "second @10"));
}

TEST_F(PlayerTest, PauseAfterTheLastFrameOfTheLastPassStillCallsBack) {
    Load(*OneSprite(2));
    PlayAndObserve(1, Callback());
    RunFrames(2);  // frame 1, the last, drawn
    player->Pause();
    RunFrames(4);
    EXPECT_THAT(log, ElementsAre(DrawAt(0, 0), DrawAt(1, 2), CallbackAt(4)));
}

TEST_F(PlayerTest, PlayAfterThePausedPassDrewItsLastFrameCallsBackInsidePlay) {
    Load(*OneSprite(2));
    PlayAndObserve(1, Callback("first"));
    player->Pause();
    RunFrames(4);  // the step after the pause draws frame 1 and ends
    log.clear();
    bool inside = false;
    player->Play(1, [&] { inside = true; });
    EXPECT_TRUE(inside);
    Observe();
    RunFrames(4);
    EXPECT_THAT(log, IsEmpty());
}

TEST_F(PlayerTest, NegativeTimesDrawsNothingAndKeepsThePlayingFlagUntilPause) {
    Load(*OneSprite(2));
    PlayAndObserve(-1, Callback("negative"));
    player->Play(1, Callback("ignored"));
    RunFrames(6);
    EXPECT_THAT(log, IsEmpty());

    player->Pause();
    PlayAndObserve(1, Callback());
    RunFrames(4);
    EXPECT_THAT(log, ElementsAre(DrawAt(0, 6), DrawAt(1, 8), CallbackAt(10)));
}

// Movies that have nothing to draw still count their passes, with the usual
// waits; only a movie without parameters counts them without waiting.
struct EmptyCase {
    const char* name;
    int frames;
    bool sprite;
    int times;
    int callbackFrame;  // -1: the callback runs inside Play
};

void PrintTo(const EmptyCase& c, std::ostream* os) { *os << c.name; }

class NothingToDrawTest : public PlayerTest, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(NothingToDrawTest, CountsPasses) {
    const EmptyCase& c = GetParam();
    auto movie = playertest::Movie(c.frames);
    playertest::AddImage(*movie, "pic", playertest::Png(2, 2));
    if (c.sprite) playertest::AddSprite(*movie, "pic", 0, 0);
    Load(*movie);
    EXPECT_EQ(stage->CountChildren(), c.sprite ? 1 : 0);
    bool insidePlay = true;
    player->Play(c.times, [&] {
        log.push_back(insidePlay ? "callback inside Play" : CallbackAt(static_cast<int>(engine::Clock::FramesRun())));
    });
    insidePlay = false;
    RunFrames(20);
    EXPECT_THAT(log, ElementsAre(c.callbackFrame < 0 ? "callback inside Play" : CallbackAt(c.callbackFrame)));
}

INSTANTIATE_TEST_SUITE_P(Movies, NothingToDrawTest,
                         ::testing::Values(EmptyCase{"NoFramesOnePass", 0, true, 1, -1},
                                           EmptyCase{"NoFramesThreePasses", 0, false, 3, 4},
                                           EmptyCase{"NoSpritesOnePass", 3, false, 1, 6},
                                           EmptyCase{"NegativeFrameCount", -5, false, 2, 2}),
                         ::testing::PrintToStringParamName());

TEST_F(PlayerTest, WithoutParametersACountedPlayRunsAllItsPassesInsidePlay) {
    // An earlier load left a child; the next one fails for want of parameters
    // but its movie stays, so the frame count is 0.
    Load(*OneSprite(2));
    auto bare = playertest::Movie(std::nullopt);
    EXPECT_THROW(player->LoadSvgaFileData(playertest::File(*bare)), InvalidDataError);

    int calls = 0;
    player->Play(3, [&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Drawn(0), 0);  // frame 0, in the passes before the last
    RunFrames(6);
    EXPECT_EQ(Drawn(0), -1);
    EXPECT_EQ(calls, 1);
}

TEST_F(PlayerTest, WithoutParametersAnEndlessPlayWaitsBetweenPassesAndStopsWhenPaused) {
    // Nothing loaded at all: every step is a pass; rather than looping inside
    // Play for ever, the playback takes the usual wait between them.
    int calls = 0;
    player->Play(0, [&] { ++calls; });
    RunFrames(10);
    player->Pause();
    RunFrames(4);
    player->Play(2, [&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(PlayerTest, ASecondLoadDuringPlayJoinsTheRunningPlayback) {
    Load(*OneSprite(4));
    PlayAndObserve(0);
    RunFrames(6);  // frames 1, 2, 3 drawn; the index is now 4
    auto second = playertest::Movie(2);
    playertest::AddImage(*second, "other", playertest::Png(2, 2));
    playertest::AddSprite(*second, "other", 2, 1);
    Load(*second);
    ASSERT_EQ(stage->CountChildren(), 2);

    // The index beyond the new count wraps; both children follow it.
    std::vector<std::pair<int, int>> drawn;
    for (int i = 0; i < 3; ++i) {
        engine::FrameLoop::RunFrames(2);
        drawn.emplace_back(Drawn(0), Drawn(1));
    }
    EXPECT_THAT(drawn, ElementsAre(std::pair{0, 0}, std::pair{1, 1}, std::pair{0, 0}));
}

TEST_F(PlayerTest, ASpriteWithTooFewRecordsEndsPlaybackWithAnErrorAndKeepsTheFlag) {
    auto movie = playertest::Movie(3);
    playertest::AddImage(*movie, "pic", playertest::Png(2, 2));
    playertest::AddSprite(*movie, "pic", 3, 0);
    playertest::AddSprite(*movie, "pic", 2, 1);
    playertest::AddSprite(*movie, "pic", 3, 2);
    Load(*movie);
    player->Play(1, Callback());
    RunFrames(2);
    EXPECT_THAT(Errors(), IsEmpty());
    ClearMarks();
    engine::FrameLoop::RunFrames(2);  // frame 2: the first child draws it, the second fails, the third never gets it
    EXPECT_EQ(Drawn(0), 2);
    EXPECT_EQ(Drawn(1), -1);
    EXPECT_EQ(Drawn(2), -1);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_THAT(Errors()[0], HasSubstr("Index was out of range"));

    log.clear();
    RunFrames(6);
    player->Play(1, Callback("ignored"));
    RunFrames(4);
    EXPECT_THAT(log, IsEmpty());
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(PlayerTest, ACallbackMayPlayAgainFromTheFirstFrame) {
    Load(*OneSprite(2));
    int replays = 0;
    std::function<void()> again = [&] {
        log.push_back("callback " + At());
        if (++replays < 2) {
            player->Play(1, again);
            Observe();
        }
    };
    PlayAndObserve(1, again);
    RunFrames(12);
    EXPECT_THAT(log, ElementsAre(DrawAt(0, 0), DrawAt(1, 2), CallbackAt(4), DrawAt(0, 4), DrawAt(1, 6), CallbackAt(8)));
}

TEST_F(PlayerTest, PlayRightAfterPauseTakesOverFromThePausedPlayback) {
    // The paused playback has not taken its next step yet; the new play does
    // not step beside it at twice the rate, and only its own callback runs.
    Load(*OneSprite(4));
    PlayAndObserve(1, Callback("paused"));
    RunFrames(2);
    player->Pause();
    PlayAndObserve(1, Callback("resumed"));
    RunFrames(8);
    EXPECT_THAT(log, ElementsAre(DrawAt(0, 0), DrawAt(1, 2), DrawAt(2, 2), DrawAt(3, 4), "resumed @6"));
}

TEST_F(PlayerTest, DestroyingThePlayersObjectEndsPlaybackQuietly) {
    Load(*OneSprite(4));
    player->Play(0, Callback());
    RunFrames(3);
    log.clear();
    engine::Scene::DestroyNow(stage);
    engine::FrameLoop::RunFrames(8);
    EXPECT_THAT(Errors(), IsEmpty());
    EXPECT_THAT(log, IsEmpty());
}

TEST_F(PlayerTest, APlaybackEndedWithItsObjectMayStartOthersAsItsCallbackGoes) {
    // The callback holds something whose destructor plays other players: it
    // goes while the destroyed player's playback is being stopped, which the
    // first other player's playback follows in the engine's list.
    constexpr int kOthers = 8;
    std::vector<Svga::SvgaPlayer*> others;
    for (int i = 0; i < kOthers; ++i) {
        engine::SceneObject* object = engine::Scene::CreateObject("Other");
        object->AttachComponent<engine::RectLayout>();
        auto* other = object->AttachComponent<Svga::SvgaPlayer>();
        other->m = player->m;
        other->LoadSvgaFileData(playertest::File(*OneSprite(4)));
        others.push_back(other);
    }
    struct PlaysOthers {
        std::vector<Svga::SvgaPlayer*> players;
        ~PlaysOthers() {
            for (auto* other : players) other->Play(0, {});
        }
    };
    auto holder = std::make_shared<PlaysOthers>();
    holder->players = others;
    Load(*OneSprite(4));
    player->Play(1, [holder] {});
    holder.reset();
    others[0]->Play(0, {});
    RunFrames(3);
    engine::Scene::DestroyNow(stage);
    EXPECT_EQ(engine::detail::LiveRoutineCount(), kOthers);
    engine::FrameLoop::RunFrames(4);
    EXPECT_EQ(engine::detail::LiveRoutineCount(), kOthers);
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(PlayerTest, ACallbackCannotResetTheEngineUnderItsPlayback) {
    Load(*OneSprite(2));
    std::vector<std::string> refusals;
    PlayAndObserve(1, [&] {
        try {
            engine::FrameLoop::Reset();
        } catch (const InvalidOperationError& error) {
            refusals.push_back(error.what());
        }
        log.push_back("callback " + At());
    });
    RunFrames(6);
    EXPECT_THAT(refusals, ElementsAre(HasSubstr("cannot be reset")));
    EXPECT_THAT(log, ElementsAre(DrawAt(0, 0), DrawAt(1, 2), CallbackAt(4)));
    EXPECT_THAT(Errors(), IsEmpty());
    EXPECT_FALSE(stage->IsDestroyed());
}

TEST_F(PlayerTest, AChildDestroyedBySomeoneElseEndsPlaybackWithAnError) {
    Load(*OneSprite(4));
    player->Play(0, {});
    engine::Scene::DestroyNow(stage->Child(0));
    engine::FrameLoop::RunFrames(6);  // the child's memory is gone after the first frame; its driver must not touch it
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_THAT(Errors()[0], HasSubstr("destroyed"));
}
