// The children a parse makes share their memory with the rest of the movie,
// yet each lives exactly as long as something holds it: after the movie, on
// other threads, and when shared into messages made elsewhere.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "svga/Svga.h"
#include "tests/svga/WireBytes.h"

using namespace Svga;

namespace {

// Sprites of a few frames, each frame with an alpha and a transform; the
// values tell the sprite and the frame apart.
std::vector<uint8_t> MovieBytes(int sprites, int frames) {
    MovieEntity movie;
    for (int s = 0; s < sprites; ++s) {
        auto sprite = std::make_shared<SpriteEntity>();
        sprite->ImageKey("img_" + std::to_string(s));
        for (int f = 0; f < frames; ++f) {
            auto frame = std::make_shared<FrameEntity>();
            frame->Alpha(static_cast<float>(f + 1));
            auto transform = std::make_shared<Transform>();
            transform->Tx(static_cast<float>(s));
            transform->Ty(static_cast<float>(f));
            frame->Transform(transform);
            frame->ClipPath("M" + std::to_string(f));
            sprite->Frames().Add(frame);
        }
        movie.Sprites().Add(sprite);
    }
    return svgatest::Write(movie);
}

void ExpectFrame(const FrameEntity& frame, int s, int f) {
    EXPECT_EQ(frame.Alpha(), static_cast<float>(f + 1));
    ASSERT_NE(frame.Transform(), nullptr);
    EXPECT_EQ(frame.Transform()->Tx(), static_cast<float>(s));
    EXPECT_EQ(frame.Transform()->Ty(), static_cast<float>(f));
    EXPECT_EQ(frame.ClipPath(), "M" + std::to_string(f));
}

TEST(SvgaChildLifetime, ChildrenKeptAfterTheirMovieStayWhole) {
    auto movie = MovieEntity::Parser().ParseFrom(MovieBytes(30, 40));
    auto sprite = movie->Sprites()[3];
    auto frame = movie->Sprites()[29]->Frames()[39];
    auto transform = movie->Sprites()[0]->Frames()[0]->Transform();
    movie.reset();

    ASSERT_EQ(sprite->Frames().Count(), 40);
    for (int f = 0; f < 40; ++f) ExpectFrame(*sprite->Frames()[f], 3, f);
    ExpectFrame(*frame, 29, 39);
    EXPECT_EQ(transform->Ty(), 0.0f);

    // Kept children still change and grow like any other message.
    frame->Transform()->Tx(7.0f);
    sprite->Frames().Add(frame);
    EXPECT_EQ(sprite->Frames()[40]->Transform()->Tx(), 7.0f);
    sprite.reset();
    EXPECT_EQ(frame->Transform()->Tx(), 7.0f);
}

TEST(SvgaChildLifetime, ParsedChildrenSharedIntoOtherMessagesOutliveTheirMovie) {
    auto movie = MovieEntity::Parser().ParseFrom(MovieBytes(2, 5));
    SpriteEntity mine;
    mine.MergeFrom(movie->Sprites()[1].get());
    ASSERT_EQ(mine.Frames().Count(), 5);
    EXPECT_EQ(mine.Frames()[2], movie->Sprites()[1]->Frames()[2]);

    // A merge shares, a clone copies: the copy does not see later changes.
    const auto copy = movie->Clone();
    movie->Sprites()[1]->Frames()[2]->Alpha(0.5f);
    EXPECT_EQ(mine.Frames()[2]->Alpha(), 0.5f);
    EXPECT_EQ(copy->Sprites()[1]->Frames()[2]->Alpha(), 3.0f);

    movie.reset();
    for (int f = 0; f < 5; ++f) EXPECT_EQ(mine.Frames()[f]->Transform()->Tx(), 1.0f);
    EXPECT_TRUE(copy->Equals(MovieEntity::Parser().ParseFrom(MovieBytes(2, 5)).get()));
}

// Each thread holds one sprite of the same parsed movie, reads it and drops
// it, while the main thread drops the movie itself: the last holder, on
// whichever thread, gives the memory back.
TEST(SvgaChildLifetime, ChildrenReleasedOnManyThreads) {
    constexpr int sprites = 8;
    for (int round = 0; round < 20; ++round) {
        auto movie = MovieEntity::Parser().ParseFrom(MovieBytes(sprites, 50));
        std::vector<std::shared_ptr<SpriteEntity>> held;
        for (int s = 0; s < sprites; ++s) held.push_back(movie->Sprites()[s]);
        std::vector<std::thread> threads;
        for (int s = 0; s < sprites; ++s) {
            threads.emplace_back([sprite = std::move(held[s]), s]() mutable {
                for (int f = 0; f < sprite->Frames().Count(); ++f) ExpectFrame(*sprite->Frames()[f], s, f);
                sprite.reset();
            });
        }
        movie.reset();
        for (auto& thread : threads) thread.join();
    }
}

}  // namespace
