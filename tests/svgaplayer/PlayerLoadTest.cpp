#include "PlayerFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Keeps child order and repeated names, so a comparison with ElementsAre checks the build order as
// well as the count.
std::vector<std::string> ChildNames(const engine::SceneObject* object) {
    std::vector<std::string> names;
    for (const engine::SceneObject* child : object->Children()) names.push_back(child->Name());
    return names;
}

// A stream that reads but cannot seek, as a network stream would.
class ForwardOnlyStream final : public Svga::ByteStream {
public:
    explicit ForwardOnlyStream(std::span<const uint8_t> bytes) : inner_(bytes) {}
    bool CanSeek() const override { return false; }
    // Throws the same error type that the load is expected to pass on to its caller.
    void Seek(int64_t) override { throw InvalidOperationError("This stream cannot seek."); }
    size_t Read(uint8_t* buffer, size_t count) override { return inner_.Read(buffer, count); }
    void Close() override { inner_.Close(); }
    // Closing is forwarded to the inner stream, so a test can tell from here whether the player
    // closed the stream it was given.
    bool IsClosed() const override { return inner_.IsClosed(); }

private:
    Svga::MemoryByteStream inner_;
};

}  // namespace

TEST_F(PlayerTest, ALoadSizesTheStageAndBuildsOneChildPerSpriteEntry) {
    // Moves the stage off the origin so that the children's world positions below depend on its
    // offset as well as on its new size.
    stage->FindComponent<engine::RectLayout>()->SetOffsetFromAnchors({10.0f, 20.0f});
    auto movie = playertest::Movie(2, 300.0f, 200.0f);
    playertest::AddImage(*movie, "a", playertest::Png(4, 3));
    playertest::AddImage(*movie, "b", playertest::Png(2, 5));
    playertest::AddSprite(*movie, "a", 2, 0);
    playertest::AddSprite(*movie, "b", 2, 1);
    // Names "a" a second time: three entries over two pictures show what is made per entry and
    // what is made per picture.
    playertest::AddSprite(*movie, "a", 2, 2);
    Load(*movie);

    EXPECT_EQ(stage->FindComponent<engine::RectLayout>()->Size(), (engine::Vec2{300.0f, 200.0f}));
    ASSERT_THAT(ChildNames(stage), ElementsAre("a", "b", "a"));
    // The picture sizes in entry order; the third repeats the first because both entries show "a".
    const engine::Vec2 sizes[] = {{4.0f, 3.0f}, {2.0f, 5.0f}, {4.0f, 3.0f}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const engine::SceneObject* child = stage->Child(i);
        const auto* rect = child->FindComponent<engine::RectLayout>();
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->AnchorLow(), (engine::Vec2{0.0f, 1.0f}));
        EXPECT_EQ(rect->AnchorHigh(), (engine::Vec2{0.0f, 1.0f}));
        EXPECT_EQ(rect->Pivot(), (engine::Vec2{0.0f, 1.0f}));
        EXPECT_EQ(rect->OffsetFromAnchors(), (engine::Vec2{}));
        EXPECT_EQ(rect->Size(), sizes[i]);
        EXPECT_EQ(child->ScaleInParent(), engine::Vec3::One());
        // Pinned to the stage's top-left corner.
        EXPECT_EQ(child->WorldPosition().x, 10.0f - 150.0f);
        // The stage is placed by its centre. At offset (10, 20) with size 300 by 200, its left
        // edge lies at 10 - 150 = -140 and its top edge at 20 + 100 = 120, as y grows upward.
        EXPECT_EQ(child->WorldPosition().y, 20.0f + 100.0f);

        const auto* image = child->FindComponent<engine::UiImage>();
        const auto& sprite = image->Picture();
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->Texture()->Width(), static_cast<int>(sizes[i].x));
        EXPECT_EQ(sprite->Texture()->Height(), static_cast<int>(sizes[i].y));
        EXPECT_EQ(sprite->Area(), (engine::PixelRect{0.0f, 0.0f, sizes[i].x, sizes[i].y}));
        EXPECT_EQ(sprite->Pivot(), (engine::Vec2{0.5f, 0.5f}));
        // The same ratio by which a driver turns a world position into sprite pixels for its
        // matrix.
        EXPECT_EQ(sprite->PixelsPerWorldUnit(), 100.0f);

        // Each child draws with a copy of the template of its own.
        ASSERT_NE(image->Surface(), nullptr);
        // A shared material would not do: each driver writes its own frame's matrix into the
        // material of its image, so children would overwrite one another.
        EXPECT_NE(image->Surface(), player->m);
        EXPECT_EQ(image->Surface()->ShaderName(), "svga/sprite");
        ASSERT_NE(child->FindComponent<ShaderPropertyController>(), nullptr);
        // Two records, as many as AddSprite was asked for on each entry.
        EXPECT_EQ(child->FindComponent<ShaderPropertyController>()->frameEntities.size(), 2u);
    }
    // One sprite per picture, shared by the entries that show it.
    EXPECT_EQ(Image(0)->Picture(), Image(2)->Picture());
    // Sharing stops at the picture: entries 0 and 2 show the same sprite but must be able to hold
    // different matrices.
    EXPECT_NE(Image(0)->Surface(), Image(2)->Surface());
    // The picture's own pixels, not a blank texture.
    EXPECT_EQ(Image(1)->Picture()->Texture()->PixelAt(1, 4), (engine::Rgba{40.0f / 255.0f, 160.0f / 255.0f, 200.0f / 255.0f, 1.0f}));

    // Every entry's records, in order, drawn by its own driver.
    player->Play(1, {});
    // Frame 0 is drawn inside Play itself, so it can be checked before the frame loop has run.
    EXPECT_EQ(Drawn(0), 0);
    EXPECT_EQ(Drawn(1), 0);
    EXPECT_EQ(Drawn(2), 0);
    // Two loop frames make up one wait between movie frames, which brings every child to frame 1.
    engine::FrameLoop::RunFrames(2);
    EXPECT_EQ(Drawn(0), 1);
    EXPECT_EQ(Drawn(1), 1);
    EXPECT_EQ(Drawn(2), 1);
}

TEST_F(PlayerTest, AMovieWithoutSpriteEntriesOnlySizesTheStage) {
    auto movie = playertest::Movie(5, 64.0f, 32.0f);
    // An image that no entry names adds nothing to the stage.
    playertest::AddImage(*movie, "unused", playertest::Png(2, 2));
    Load(*movie);
    EXPECT_EQ(stage->FindComponent<engine::RectLayout>()->Size(), (engine::Vec2{64.0f, 32.0f}));
    EXPECT_EQ(stage->CountChildren(), 0);
}

// Loads add up on the stage: children are appended, while the size is that of the latest movie.
// Playback then steps the children of both loads with one frame index, so both movies here have
// three frames.
TEST_F(PlayerTest, ASecondLoadKeepsTheFirstLoadsChildrenAndPlaybackDrivesAll) {
    Load(*OneSprite(3));
    auto second = playertest::Movie(3, 50.0f, 40.0f);
    playertest::AddImage(*second, "x", playertest::Png(1, 1));
    // The last argument matches the child's place on the stage; it starts at 1 because the first
    // load's child holds place 0.
    playertest::AddSprite(*second, "x", 3, 1);
    playertest::AddSprite(*second, "x", 3, 2);
    Load(*second);
    EXPECT_THAT(ChildNames(stage), ElementsAre("pic", "x", "x"));
    EXPECT_EQ(stage->FindComponent<engine::RectLayout>()->Size(), (engine::Vec2{50.0f, 40.0f}));
    player->Play(1, {});
    engine::FrameLoop::RunFrames(2);
    EXPECT_EQ(Drawn(0), 1);
    EXPECT_EQ(Drawn(1), 1);
    EXPECT_EQ(Drawn(2), 1);
}

// The two header bytes are skipped unread and nothing after the deflate data
// is read, so neither has to be right.
TEST_F(PlayerTest, AnyHeaderBytesAndAnyTrailerAreAccepted) {
    const auto file = playertest::File(*OneSprite(2));
    // Drops the two header bytes and the four trailer bytes, leaving the bare deflate data to be
    // wrapped in other bytes below.
    const std::vector<uint8_t> body(file.begin() + 2, file.end() - 4);
    const std::vector<std::vector<uint8_t>> headers{{0x78, 0xda}, {0x00, 0x00}, {0xff, 0xff}};
    const std::vector<std::vector<uint8_t>> trailers{
        {file.end() - 4, file.end()}, {0, 0, 0, 0}, {}, {0xde, 0xad, 0xbe, 0xef, 0x01, 0x02, 0x03}};
    for (const auto& header : headers) {
        for (const auto& trailer : trailers) {
            std::vector<uint8_t> bytes = header;
            bytes.insert(bytes.end(), body.begin(), body.end());
            bytes.insert(bytes.end(), trailer.begin(), trailer.end());
            EXPECT_NO_THROW(player->LoadSvgaFileData(bytes));
        }
    }
    // Each file holds one sprite and all go into the same player, so 3 headers times 4 trailers
    // must leave 12 children. This also shows that every load went on to build its child and did
    // not merely return without an error.
    EXPECT_EQ(stage->CountChildren(), static_cast<int>(headers.size() * trailers.size()));
}

// Data that fails to inflate or to parse leaves the player with what it had:
// the earlier movie still plays, and no child is added.
TEST_F(PlayerTest, CorruptFilesFailAndLeaveTheEarlierMovie) {
    const auto good = playertest::File(*OneSprite(2));
    std::vector<uint8_t> notAMessage = playertest::Deflate({0xff, 0xff, 0xff, 0xff});
    // A sprite entry whose length runs past the end of the content.
    std::vector<uint8_t> overlong = playertest::Deflate({0x22, 0x7f, 0x0a, 0x01, 'a'});
    std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases{
        {"empty", {}},
        {"one byte", {0x78}},
        {"header only", {0x78, 0x9c}},
        {"no deflate data", {0x78, 0x9c, 0xff, 0xff, 0xff, 0xff, 0xff}},
        {"cut short", truncated},
        {"not a movie", notAMessage},
        {"length past the end", overlong},
    };
    Load(*OneSprite(2));
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(player->LoadSvgaFileData(bytes), InvalidDataError);
    }
    ExpectOnlyTheTwoFrameMovie();
}

// Unlike corrupt data, such a file does parse, and its movie replaces the stored one before the
// missing parameters are noticed. A caller that catches the error can therefore not count on the
// earlier movie still being there.
TEST_F(PlayerTest, AMovieWithoutParametersFailsAfterItIsStoredAndBuildsNoChild) {
    auto movie = playertest::Movie(std::nullopt);
    playertest::AddImage(*movie, "pic", playertest::Png(2, 2));
    playertest::AddSprite(*movie, "pic", 2, 0);
    // Empty content is such a movie too.
    for (const auto& bytes : {playertest::File(*movie), playertest::Deflate({})}) {
        EXPECT_THROW(player->LoadSvgaFileData(bytes), InvalidDataError);
    }
    EXPECT_EQ(stage->CountChildren(), 0);
    EXPECT_EQ(stage->FindComponent<engine::RectLayout>()->Size(), (engine::Vec2{100.0f, 100.0f}));
    // The stored movie has no frames: a pass ends at once.
    bool called = false;
    // With a frame count of 0 a single pass has nothing to wait for, so the callback runs inside
    // Play and is checked without running the loop.
    player->Play(1, [&] { called = true; });
    EXPECT_TRUE(called);
}

// The layout is needed to size the stage, which comes before any child is built, so the failed
// load leaves no children behind.
TEST_F(PlayerTest, APlayerWithoutARectangleLayoutFailsToLoad) {
    engine::SceneObject* bare = engine::Scene::CreateObject("Bare");
    auto* loose = bare->AttachComponent<Svga::SvgaPlayer>();
    EXPECT_THROW(loose->LoadSvgaFileData(playertest::File(*OneSprite(2))), InvalidOperationError);
    EXPECT_EQ(bare->CountChildren(), 0);
}

TEST_F(PlayerTest, AnEntryNamingNoImageStopsTheLoadAtThatEntry) {
    auto movie = playertest::Movie(2);
    playertest::AddImage(*movie, "a", playertest::Png(2, 2));
    playertest::AddSprite(*movie, "a", 2, 0);
    playertest::AddSprite(*movie, "missing", 2, 1);
    // A valid entry behind the failing one shows that the load stops there instead of skipping the
    // bad entry.
    playertest::AddSprite(*movie, "a", 2, 2);
    // Catches by hand because the message is checked too: it has to name the missing image.
    try {
        player->LoadSvgaFileData(playertest::File(*movie));
        FAIL() << "the load went through";
    } catch (const KeyNotFoundError& error) {
        EXPECT_THAT(error.what(), HasSubstr("'missing'"));
    }
    // The earlier child is complete; the failing one stays without a sprite
    // and without a place in playback; the later one was never built.
    ASSERT_THAT(ChildNames(stage), ElementsAre("a", "missing"));
    EXPECT_NE(Image(0)->Picture(), nullptr);
    EXPECT_EQ(Image(1)->Picture(), nullptr);
    // Resets what Drawn reads, so that the frames seen below come from this Play; -1 then means
    // that nothing was drawn.
    ClearMarks();
    // The movie was stored before the children were built, so the finished child can play although
    // the load threw.
    player->Play(1, {});
    EXPECT_EQ(Drawn(0), 0);
    EXPECT_EQ(Drawn(1, 1), -1);
    EXPECT_THAT(Errors(), IsEmpty());
}

// An undecodable picture does not fail the load. Its entry gets a 1 by 1 sprite, and the child
// takes its size from that as it would from a real picture.
TEST_F(PlayerTest, BytesThatAreNoPictureGiveASinglePixelSprite) {
    auto movie = playertest::Movie(1);
    playertest::AddImage(*movie, "broken", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
    playertest::AddImage(*movie, "empty", {});
    playertest::AddSprite(*movie, "broken", 1, 0);
    playertest::AddSprite(*movie, "empty", 1, 1);
    Load(*movie);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Image(i)->Picture()->Area(), (engine::PixelRect{0.0f, 0.0f, 1.0f, 1.0f}));
        EXPECT_EQ(stage->Child(i)->FindComponent<engine::RectLayout>()->Size(), (engine::Vec2{1.0f, 1.0f}));
    }
}

TEST_F(PlayerTest, WithoutATemplateMaterialEachChildGetsABlankOneToDrawWith) {
    player->m = nullptr;
    auto movie = OneSprite(1);
    // Reuses the image that OneSprite already put into the movie.
    playertest::AddSprite(*movie, "pic", 1, 1);
    Load(*movie);
    ASSERT_NE(Image(0)->Surface(), nullptr);
    ASSERT_NE(Image(1)->Surface(), nullptr);
    // Two blanks, not one shared between the children, for the same reason that a template is
    // copied for each child.
    EXPECT_NE(Image(0)->Surface(), Image(1)->Surface());
    player->Play(1, {});
    // The matrix is there because drawing frame 0 wrote it, which shows that the blank material is
    // the one the driver uses.
    EXPECT_TRUE(Image(0)->Surface()->FindMatrix("_Matrix32").has_value());
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(PlayerTest, ChildMaterialsAreCopiesTakenAtTheLoad) {
    player->m->PutColour("_Tint", {0.5f, 0.5f, 0.5f, 1.0f});
    Load(*OneSprite(1));
    // Changes the template after the load; the child must keep the 0.5 it was copied with.
    player->m->PutColour("_Tint", {0.0f, 0.0f, 0.0f, 1.0f});
    player->Play(1, {});
    EXPECT_EQ(Image(0)->Surface()->FindColour("_Tint"), (engine::Rgba{0.5f, 0.5f, 0.5f, 1.0f}));
    // Drawing writes into the child's copy, so the template never receives a matrix.
    EXPECT_FALSE(player->m->FindMatrix("_Matrix32").has_value());
}

TEST_F(PlayerTest, LoadingFromAStreamIgnoresItsPositionAndClosesIt) {
    const auto file = playertest::File(*OneSprite(2));
    Svga::MemoryByteStream stream(file);
    // Leaves the position past the header, inside the compressed data. The load has to go back to
    // the start to read a whole file.
    stream.Seek(7);
    player->LoadSvgaFileData(stream);
    // The load takes charge of closing the stream on success too, so a caller cannot read from it
    // afterwards.
    EXPECT_TRUE(stream.IsClosed());
    EXPECT_EQ(stage->CountChildren(), 1);
}

TEST_F(PlayerTest, AStreamIsClosedAlsoWhenTheLoadFailsAfterDecompressionBegan) {
    // Each case gets one stage further: the first fails to inflate, the second to parse, and the
    // third parses but has no parameters.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases{
        {"no deflate data", {0x78, 0x9c, 0xff, 0xff}},
        {"not a movie", playertest::Deflate({0xff, 0xff})},
        {"no parameters", playertest::Deflate({})},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        Svga::MemoryByteStream stream(bytes);
        // EXPECT_THROW also accepts types derived from CoreError; what counts here is the closing,
        // not the kind of failure.
        EXPECT_THROW(player->LoadSvgaFileData(stream), CoreError);
        EXPECT_TRUE(stream.IsClosed());
    }
}

TEST_F(PlayerTest, AStreamThatCannotSeekFailsBeforeDecompressionAndStaysOpen) {
    Load(*OneSprite(2));
    // Five frames against the stored two, so that the length of a pass tells which movie the
    // player holds.
    const auto file = playertest::File(*OneSprite(5));
    ForwardOnlyStream stream(file);
    EXPECT_THROW(player->LoadSvgaFileData(stream), InvalidOperationError);
    EXPECT_FALSE(stream.IsClosed());
    // Nothing changed: the earlier two-frame movie plays.
    int calls = 0;
    player->Play(1, [&] { ++calls; });
    // Two movie frames of two loop frames each end the pass after 4; the refused movie would need
    // 10 and could not have called back yet.
    engine::FrameLoop::RunFrames(4);
    EXPECT_EQ(calls, 1);

    // A stream that is already closed is turned down with the same error type.
    Svga::MemoryByteStream closed(file);
    closed.Close();
    EXPECT_THROW(player->LoadSvgaFileData(closed), InvalidOperationError);
}
