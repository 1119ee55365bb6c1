// What a downloaded animation can make a load take: its inflated size, its
// sprite entries and frame records, and its pictures' pixels are held to the
// resource limits before the memory for them is asked for.

#include "PlayerFixture.h"
#include "platform/base/Errors.h"
#include "platform/base/ResourceLimits.h"
#include "svga/RecordCount.h"
#include "tests/base/AllocationProbe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

using ::testing::HasSubstr;
using Velmora::ResourceLimits;

namespace {

constexpr size_t kMiB = size_t{1} << 20;

// The content of a one-frame movie with parameters, then `more` as raw
// fields of the movie.
std::vector<uint8_t> ContentWith(const std::vector<uint8_t>& more) {
    auto content = playertest::Write(*playertest::Movie(1));
    content.insert(content.end(), more.begin(), more.end());
    return content;
}

// `count` fields `field` of the movie, each holding `body`.
std::vector<uint8_t> Repeated(uint32_t field, const std::vector<uint8_t>& body, size_t count) {
    std::vector<uint8_t> fields;
    for (size_t i = 0; i < count; ++i) playertest::PutField(fields, field, body);
    return fields;
}

std::vector<uint8_t> EmptySprites(size_t count) { return Repeated(4, {}, count); }

// One sprite entry showing "pic" with one frame record of that content.
std::vector<uint8_t> SpriteWithOneFrame(const std::vector<uint8_t>& frame) {
    std::vector<uint8_t> sprite;
    playertest::PutField(sprite, 1, {'p', 'i', 'c'});
    playertest::PutField(sprite, 2, frame);
    std::vector<uint8_t> field;
    playertest::PutField(field, 4, sprite);
    return field;
}

std::vector<uint8_t> SpriteWithOneFrameOfEmptyShapes(size_t count) { return SpriteWithOneFrame(Repeated(5, {}, count)); }

// A frame record's content: a transform holding `count` unknown fields.
std::vector<uint8_t> UnknownInTransform(size_t count) {
    std::vector<uint8_t> frame;
    playertest::PutField(frame, 3, Repeated(9, {}, count));
    return frame;
}

// `fields` inside an unknown group of the movie, field 8.
std::vector<uint8_t> InGroup(const std::vector<uint8_t>& fields) {
    std::vector<uint8_t> group{(8 << 3) | 3};
    group.insert(group.end(), fields.begin(), fields.end());
    group.push_back((8 << 3) | 4);
    return group;
}

// One sprite entry showing "pic" with `count` empty frame records.
std::vector<uint8_t> SpriteWithEmptyFrames(size_t count) {
    std::vector<uint8_t> sprite;
    playertest::PutField(sprite, 1, {'p', 'i', 'c'});
    for (size_t i = 0; i < count; ++i) playertest::PutField(sprite, 2, {});
    std::vector<uint8_t> field;
    playertest::PutField(field, 4, sprite);
    return field;
}

class PlayerLimitsTest : public PlayerTest {
protected:
    void TearDown() override {
        ResourceLimits::Set(saved);
        PlayerTest::TearDown();
    }

    static void SetLimits(const std::function<void(ResourceLimits&)>& change) {
        ResourceLimits limits = ResourceLimits::Current();
        change(limits);
        ResourceLimits::Set(limits);
    }

    // Loads the file, expects the invalid-data error holding `text`, and that
    // no single request for memory reached `notNear` bytes.
    void ExpectRefused(const std::vector<uint8_t>& file, const std::string& text, size_t notNear) {
        ExpectRefused([&] { player->LoadSvgaFileData(file); }, text, notNear);
    }
    void ExpectRefused(const std::function<void()>& load, const std::string& text, size_t notNear) {
        testprobe::ResetLargestAllocation();
        try {
            load();
            ADD_FAILURE() << "the load went through";
        } catch (const InvalidDataError& error) {
            EXPECT_THAT(error.what(), HasSubstr(text));
        }
        EXPECT_LT(testprobe::LargestAllocation(), notNear);
    }

    const ResourceLimits saved = ResourceLimits::Current();
};

// A file of a few kilobytes inflating to megabytes stops at the limit: the
// output never grows past it, from memory or from another stream.
TEST_F(PlayerLimitsTest, ContentPastTheLimitIsRefusedWhileInflating) {
    Load(*OneSprite(2));
    SetLimits([](ResourceLimits& l) { l.largestMovieBytes = kMiB; });
    auto movie = playertest::Movie(1);
    playertest::AddImage(*movie, "zeros", std::vector<uint8_t>(8 * kMiB, 0));
    const auto file = playertest::File(*movie);
    ASSERT_LT(file.size(), 64 * 1024u);
    const std::string text = "inflates to more than the limit largestMovieBytes of 1048576 bytes";
    ExpectRefused(file, text, 2 * kMiB);

    playertest::TrickleStream stream(file);
    ExpectRefused([&] { player->LoadSvgaFileData(stream); }, text, 2 * kMiB);
    EXPECT_TRUE(stream.IsClosed());
    ExpectOnlyTheTwoFrameMovie();
}

TEST_F(PlayerLimitsTest, ContentOfExactlyTheLimitLoads) {
    const auto content = playertest::Write(*OneSprite(2));
    const auto file = playertest::Deflate(content);
    SetLimits([&](ResourceLimits& l) { l.largestMovieBytes = content.size(); });
    EXPECT_NO_THROW(player->LoadSvgaFileData(file));
    playertest::TrickleStream stream(file);
    EXPECT_NO_THROW(player->LoadSvgaFileData(stream));
    SetLimits([&](ResourceLimits& l) { l.largestMovieBytes = content.size() - 1; });
    EXPECT_THROW(player->LoadSvgaFileData(file), InvalidDataError);
    EXPECT_EQ(stage->CountChildren(), 2);
}

// Two bytes of content make one more sprite entry or frame record: the
// counts are taken from the content before anything is parsed or built.
TEST_F(PlayerLimitsTest, SpriteEntriesAndFrameRecordsPastTheLimitsAreRefusedBeforeParsing) {
    const struct {
        const char* name;
        std::vector<uint8_t> content;
        const char* error;
        size_t notNear;
    } cases[] = {
        {"100,000 sprite entries", ContentWith(EmptySprites(100000)),
         "claims 100000 sprite entries, more than the limit movieSprites of 4096.", kMiB},
        {"a million frame records", ContentWith(SpriteWithEmptyFrames(1000000)),
         "claims 1000000 frame records, more than the limit movieFrames of 262144.", 4 * kMiB},
        {"a million shapes in one frame", ContentWith(SpriteWithOneFrameOfEmptyShapes(1000000)),
         "claims 1000002 records (list elements and unknown fields), more than the limit movieRecords of 524288.",
         4 * kMiB},
        {"a million audio entries", ContentWith(Repeated(5, {}, 1000000)), "claims 1000000 records", 4 * kMiB},
        {"a million pictures", ContentWith(Repeated(3, {0x0a, 0x01, 'k', 0x12, 0x00}, 1000000)),
         "claims 1000000 pictures, more than the limit moviePictures of 4096.", 16 * kMiB},
        // Unknown fields are kept one by one, whatever their depth.
        {"a million unknown fields", ContentWith(Repeated(6, {}, 1000000)), "claims 1000000 records", 4 * kMiB},
        {"a million unknown fields in a transform", ContentWith(SpriteWithOneFrame(UnknownInTransform(1000000))),
         "claims 1000002 records", 4 * kMiB},
        {"a million fields in an unknown group", ContentWith(InGroup(Repeated(7, {}, 1000000))),
         "claims 1000001 records", 4 * kMiB},
    };
    Load(*OneSprite(2));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = playertest::Deflate(c.content);
        ASSERT_LT(file.size(), 16 * 1024u);
        ExpectRefused(file, c.error, c.notNear);
    }
    ExpectOnlyTheTwoFrameMovie();
}

TEST_F(PlayerLimitsTest, CountsUpToTheLimitsLoad) {
    SetLimits([](ResourceLimits& l) {
        l.moviePictures = 1;
        l.movieSprites = 3;
        l.movieFrames = 6;
        l.movieRecords = 10;
    });
    const struct {
        int sprites;
        int records;
        int shapes;  // in the first frame record of the first sprite entry
        const char* error;  // none: the load goes through
    } cases[] = {
        {3, 2, 0, nullptr},
        {4, 1, 0, "claims 4 sprite entries, more than the limit movieSprites of 3."},
        {2, 3, 0, nullptr},
        {1, 7, 0, "claims 7 frame records, more than the limit movieFrames of 6."},
        {3, 3, 0, "claims 9 frame records"},
        // One picture, the entries, their records and the shapes together.
        {2, 2, 3, nullptr},
        {2, 2, 4, "claims 11 records (list elements and unknown fields), more than the limit movieRecords of 10."},
    };
    int children = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.sprites) + " x " + std::to_string(c.records) + " + " + std::to_string(c.shapes));
        auto movie = playertest::Movie(c.records);
        playertest::AddImage(*movie, "pic", playertest::Png(1, 1));
        for (int i = 0; i < c.sprites; ++i) playertest::AddSprite(*movie, "pic", c.records, i);
        for (int i = 0; i < c.shapes; ++i) movie->Sprites()[0]->Frames()[0]->Shapes().Add(std::make_shared<Svga::ShapeEntity>());
        const auto file = playertest::File(*movie);
        if (c.error == nullptr) {
            EXPECT_NO_THROW(player->LoadSvgaFileData(file));
            children += c.sprites;
        } else {
            ExpectRefused(file, c.error, kMiB);
        }
        EXPECT_EQ(stage->CountChildren(), children);
    }
    auto twoPictures = playertest::Movie(1);
    playertest::AddImage(*twoPictures, "a", playertest::Png(1, 1));
    playertest::AddImage(*twoPictures, "b", playertest::Png(1, 1));
    ExpectRefused(playertest::File(*twoPictures), "claims 2 pictures, more than the limit moviePictures of 1.", kMiB);
}

// The counts come from the wire form, not from a parse, so they must read it
// as the parser does, down to its leniencies: wherever the parse goes on, so
// does the count.
TEST(RecordCountTest, CountsWhatTheParseBuilds) {
    auto movie = playertest::Movie(3);
    playertest::AddImage(*movie, "a", playertest::Png(1, 1));
    playertest::AddSprite(*movie, "a", 3, 0);
    playertest::AddSprite(*movie, "a", 2, 1);
    movie->Audios().Add(std::make_shared<Svga::AudioEntity>());
    const struct {
        const char* name;
        std::vector<uint8_t> content;
        uint64_t pictures, sprites, frames, records;
    } cases[] = {
        {"a movie", playertest::Write(*movie), 1, 2, 5, 1 + 2 + 5 + 1},
        {"nothing", {}, 0, 0, 0, 0},
        // A tag of seven bytes, of which the parser keeps the low 32 bits (an
        // unknown field), then an audio entry holding a field of the wrong
        // wire type (unknown too).
        {"an over-long tag", {0xc0, 0xc0, 0xc0, 0xc0, 0xbe, 0xc0, 0x20, 0x30, 0x2a, 0x02, 0x12, 0x00}, 0, 0, 0, 3},
        {"a sprite entry of the wrong wire type", {0x20, 0x01, 0x22, 0x02, 0x12, 0x00}, 0, 1, 1, 1 + 1 + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto counts = Svga::RecordCount::Of(c.content);
        EXPECT_EQ(counts.pictures, c.pictures);
        EXPECT_EQ(counts.sprites, c.sprites);
        EXPECT_EQ(counts.frames, c.frames);
        EXPECT_EQ(counts.records, c.records);
        const auto parsed = Svga::MovieEntity::Parser().ParseFrom(c.content);
        uint64_t frames = 0;
        for (const auto& sprite : parsed->Sprites()) frames += static_cast<uint64_t>(sprite->Frames().Count());
        EXPECT_EQ(static_cast<uint64_t>(parsed->Images().Count()), counts.pictures);
        EXPECT_EQ(static_cast<uint64_t>(parsed->Sprites().Count()), counts.sprites);
        EXPECT_EQ(frames, counts.frames);
    }
}

// The pictures' sizes are read from their headers before any is decoded: a
// 5 KB file whose 16 pictures each claim just under the decoder's own limit
// makes no texture and no child.
TEST_F(PlayerLimitsTest, PicturesClaimingTooManyPixelsTogetherAreRefusedBeforeDecoding) {
    auto movie = playertest::Movie(1);
    const int64_t justUnder = engine::TextureBuffer::kMaxDecodedPixels - 8192;
    for (int i = 0; i < 16; ++i) {
        playertest::AddImage(*movie, "p" + std::to_string(i), playertest::ClaimingPng(8192, static_cast<uint32_t>(justUnder / 8192)));
        playertest::AddSprite(*movie, "p" + std::to_string(i), 1, i);
    }
    const auto file = playertest::File(*movie);
    ASSERT_LT(file.size(), 8 * 1024u);
    ExpectRefused(file, "claims 536739840 picture pixels, more than the limit moviePixels of 16777216.", kMiB);
    EXPECT_EQ(stage->CountChildren(), 0);
    // The movie itself was stored: it has a frame to count.
    bool called = false;
    player->Play(1, [&] { called = true; });
    EXPECT_FALSE(called);
}

TEST_F(PlayerLimitsTest, PixelsUpToTheLimitLoad) {
    SetLimits([](ResourceLimits& l) { l.moviePixels = 24; });
    const struct {
        std::vector<std::pair<int, int>> sizes;
        bool loads;
    } cases[] = {
        {{{4, 3}, {3, 4}}, true},
        {{{4, 3}, {3, 4}, {1, 1}}, false},
        {{{5, 5}}, false},
    };
    for (const auto& c : cases) {
        auto movie = playertest::Movie(1);
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            playertest::AddImage(*movie, "p" + std::to_string(i), playertest::Png(c.sizes[i].first, c.sizes[i].second));
        }
        if (c.loads) {
            EXPECT_NO_THROW(player->LoadSvgaFileData(playertest::File(*movie)));
        } else {
            EXPECT_THROW(player->LoadSvgaFileData(playertest::File(*movie)), InvalidDataError);
        }
    }
}

// The content ends in a long run that the deflate stream codes as matches,
// the last one running across a 64 KiB boundary of the output: a decoder fed
// in pieces still holds output when the input runs out there.
TEST_F(PlayerLimitsTest, AnEightMebibyteMovieWithoutItsTrailerLoads) {
    for (const size_t past : {size_t{1}, size_t{10}, size_t{200}}) {
        SCOPED_TRACE(past);
        auto movie = playertest::Movie(1);
        playertest::AddSprite(*movie, "zeros", 1, 0);
        // The picture's entry is written last, so the run of zeros is the
        // end of the content.
        const auto head = playertest::Write(*movie);
        std::vector<uint8_t> content;
        size_t run = 8 * kMiB;
        for (int tries = 0; tries < 3; ++tries) {
            std::vector<uint8_t> entry;
            playertest::PutField(entry, 1, {'z', 'e', 'r', 'o', 's'});
            playertest::PutField(entry, 2, std::vector<uint8_t>(run, 0));
            content = head;
            playertest::PutField(content, 3, entry);
            run += 8 * kMiB + past - content.size();
        }
        ASSERT_EQ(content.size(), 8 * kMiB + past);
        auto file = playertest::Deflate(content);
        file.resize(file.size() - 4);
        EXPECT_NO_THROW(player->LoadSvgaFileData(file));
        playertest::TrickleStream stream(file);
        EXPECT_NO_THROW(player->LoadSvgaFileData(stream));
    }
    EXPECT_EQ(stage->CountChildren(), 6);
}

}  // namespace
