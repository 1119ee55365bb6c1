// Malformed content raises InvalidDataError from the parser, whatever part of
// the movie it breaks.

#include <gtest/gtest.h>

#include <algorithm>

#include "svga/Svga.h"
#include "tests/svga/WireBytes.h"

using namespace Svga;
using svgatest::FromHex;
using svgatest::Join;
using svgatest::Nest;
using svgatest::Repeat;

namespace {

// Each input breaks one wire rule at some level: in the movie itself, a sprite, a frame, a
// transform, an image entry or a group. All of them have to end in InvalidDataError, so a caller
// can handle bad content with a single catch.
TEST(SvgaMalformedInput, RaiseInvalidData) {
    struct Bad {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // A tag byte is the field number times 8 plus the wire type, so 0x22 is field 4,
    // length-delimited. The text 0a 05 61 62 claims five bytes with two left; 0a ff ff ff ff 0f
    // gives the length 0xffffffff, which is -1 as an int32; 12 ff ff ff ff 07 claims 2147483647
    // image bytes. In the last case sprite, frame and transform already use three levels, so
    // MaxNestingDepth - 2 groups inside them reach one level past the limit.
    const std::vector<Bad> cases = {
        {"truncated varint", FromHex("0a 01 76 22 00 2a 02 10 ff")},
        {"varint longer than ten bytes", FromHex("12 0c 18 ff ff ff ff ff ff ff ff ff ff 01")},
        {"truncated tag", FromHex("0a 00 ff")},
        {"truncated float", FromHex("12 03 0d 00 00")},
        {"text past the end", FromHex("0a 05 61 62")},
        {"message length past the end", FromHex("12 10 18 01")},
        {"child length past its parent", FromHex("22 04 12 07 0d 00 00 80 3f 00 00")},
        {"map entry past the end", FromHex("1a 04 0a 05 6b")},
        {"image bytes past their entry", FromHex("1a 04 12 05 01 02 0a 00")},
        {"image bytes with a forged length", FromHex("1a 06 12 ff ff ff ff 07")},
        {"unknown bytes past the end", FromHex("42 05 01")},
        {"negative length", FromHex("0a ff ff ff ff 0f")},
        {"field number 0, varint", FromHex("00 01")},
        {"field number 0, length-delimited", FromHex("02 00")},
        {"field number 0 inside a sprite", FromHex("22 02 00 00")},
        {"lone end-group", FromHex("0a 01 76 0c")},
        {"lone end-group inside a frame", FromHex("22 04 12 02 1c 00")},
        {"end-group inside a map entry", FromHex("1a 01 0c")},
        {"start-group without its end", FromHex("33 08 01")},
        {"mismatched end-group", FromHex("33 08 01 3c")},
        {"wire type 6", FromHex("0e")},
        {"wire type 7", FromHex("0f 00")},
        {"truncated float inside a transform", Nest(0x22, Nest(0x12, Nest(0x1a, FromHex("0d 00 00 80"))))},
        {"transform length past its frame, with more data after the frame",
         Join({Nest(0x22, Nest(0x12, FromHex("1a 06 0d 00 00 80 3f"))), FromHex("0a 01 76")})},
        {"groups nested past the limit", Join({Repeat("33", MaxNestingDepth + 1), Repeat("34", MaxNestingDepth + 1)})},
        {"groups past the limit inside a transform",
         Nest(0x22, Nest(0x12, Nest(0x1a, Join({Repeat("3b", MaxNestingDepth - 2), Repeat("3c", MaxNestingDepth - 2)}))))},
    };
    for (const auto& c : cases) {
        // All cases share one EXPECT_THROW, so the trace is what names the failing one.
        SCOPED_TRACE(c.name);
        EXPECT_THROW(MovieEntity::Parser().ParseFrom(c.bytes), InvalidDataError);
    }
}

TEST(SvgaMalformedInput, EveryPrefixOfAValidMovieIsRejectedOrParsed) {
    // A prefix either ends at a field boundary of the top message or fails;
    // it never reads past its end.
    const auto movie = FromHex(
        "0a 03 32 2e 30 12 09 0d 00 00 48 43 20 1e 18 19 1a 07 0a 01 6b 12 02 01 02 22 11 0a 01 6b 12 0c 0d 00 00 80 "
        "3f 1a 05 2d 00 00 80 3f");
    // The whole movie must parse first, or the rejections below would prove nothing about the cut.
    ASSERT_NO_THROW(MovieEntity::Parser().ParseFrom(movie));
    // Sizes at which a top-level field has just ended: the version takes 5 bytes, the params 11
    // and the image entry 9, which gives 5, 16 and 25. Size 0 is an empty movie and valid. The
    // sprite's 19 bytes end at the full size, 44.
    const size_t boundaries[] = {0, 5, 16, 25};
    for (size_t size = 0; size <= movie.size(); ++size) {
        SCOPED_TRACE(size);
        const bool boundary = std::find(std::begin(boundaries), std::end(boundaries), size) != std::end(boundaries) ||
                              size == movie.size();
        if (boundary) {
            EXPECT_NO_THROW(MovieEntity::Parser().ParseFrom(movie.data(), size));
        } else {
            // The rest of the movie still lies in memory behind the prefix, so a reader that ran
            // over would find plausible bytes there and might not throw.
            EXPECT_THROW(MovieEntity::Parser().ParseFrom(movie.data(), size), InvalidDataError);
        }
    }
}

TEST(SvgaMalformedInput, DeepButAllowedGroupsAreKept) {
    const int depth = MaxNestingDepth - 10;
    // 0x33 and 0x34 open and close field 6, which the movie does not know, so the whole nest lands
    // in the unknown fields. It must come back as the same 2 * depth bytes.
    const auto bytes = Join({Repeat("33", depth), Repeat("34", depth)});
    const auto movie = MovieEntity::Parser().ParseFrom(bytes);
    EXPECT_EQ(movie->CalculateSize(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(svgatest::Write(*movie), bytes);
}

// A child of floats only counts as a level of nesting however it is read.
TEST(SvgaMalformedInput, AChildOfFloatsCountsTowardsTheNestingLimit) {
    const auto bytes = FromHex("1a 05 0d 00 00 80 3f");
    // The transform needs exactly one level: limit 0 must refuse it and limit 1 must let it in.
    for (const int limit : {0, 1}) {
        SCOPED_TRACE(limit);
        CodedInputStream input(bytes.data(), static_cast<int>(bytes.size()));
        input.SetRecursionLimit(limit);
        FrameEntity frame;
        if (limit == 0) {
            EXPECT_THROW(frame.MergeFrom(input), InvalidDataError);
        } else {
            frame.MergeFrom(input);
            ASSERT_NE(frame.Transform(), nullptr);
            EXPECT_EQ(frame.Transform()->A(), 1.0f);
        }
    }
}

TEST(SvgaMalformedInput, AStreamMergeStopsAtAnEndGroupForItsCaller) {
    // Read through a caller's own stream, an end-group ends the message and
    // is left for the caller to match, as a group's body would be read.
    const auto bytes = FromHex("0a 01 76 0c 0a 01 77");
    CodedInputStream input(bytes.data(), static_cast<int>(bytes.size()));
    MovieEntity movie;
    movie.MergeFrom(input);
    // The bytes after 0x0c would change the version to "w", so "v" shows that reading stopped at
    // the end-group.
    EXPECT_EQ(movie.Version(), "v");
    EXPECT_TRUE(input.LastTagWas(0x0c));
}

}  // namespace

namespace {

TEST(SvgaMalformedInput, AParserOverACallersStreamRequiresAMessageBoundary) {
    const auto good = FromHex("0a 01 76 22 02 0a 00");
    CodedInputStream input(good.data(), static_cast<int>(good.size()));
    const auto movie = MovieEntity::Parser().ParseFrom(input);
    EXPECT_EQ(movie->Version(), "v");
    EXPECT_EQ(movie->Sprites().Count(), 1);

    const auto stray = FromHex("0a 01 76 0c");
    CodedInputStream strayInput(stray.data(), static_cast<int>(stray.size()));
    // MergeFrom returns normally at this same end-group; ParseFrom expects a complete message and
    // must refuse it.
    EXPECT_THROW(MovieEntity::Parser().ParseFrom(strayInput), InvalidDataError);

    // Without a limit of the caller's, a length past the data is still caught.
    const auto past = FromHex("22 05 0a 01 61");
    // The sprite claims five bytes and only three follow.
    CodedInputStream pastInput(past.data(), static_cast<int>(past.size()));
    EXPECT_THROW(MovieEntity::Parser().ParseFrom(pastInput), InvalidDataError);
}

}  // namespace
