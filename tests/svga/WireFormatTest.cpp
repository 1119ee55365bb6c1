// Reading and writing the SVGA messages byte for byte: each case parses raw
// bytes, checks the fields, writes the message again and checks the bytes and
// the size.

#include <gtest/gtest.h>

#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <cmath>
#include <functional>

#include "svga/Svga.h"
#include "tests/svga/WireBytes.h"

using namespace Svga;
using svgatest::Canonical;
using svgatest::FromHex;
using svgatest::Join;
using svgatest::Nest;
using svgatest::ToHex;
using svgatest::Write;

namespace {

// The closure hides the message type, so cases for movies, frames, transforms and the rest fit in
// one vector and run from one loop.
struct WireCase {
    std::string name;
    std::function<void()> run;
};

// `written` is what the parsed message writes back; `reparsesEqual` is false
// only where writing loses a distinction that equality sees (−0.0).
template <class T>
WireCase Case(std::string name, std::string input, std::string written, std::function<void(const T&)> check,
              bool reparsesEqual = true) {
    // Captured by value because the closure runs long after Case has returned and its parameters
    // are gone.
    return {name, [=] {
                const auto message = T::Parser().ParseFrom(FromHex(input));
                // A failing ASSERT inside check returns from check only; the steps below still run
                // for the same message.
                check(*message);
                const auto bytes = Write(*message);
                // Compares as hex text, so a mismatch prints readable bytes. The expected text
                // differs from the input wherever writing normalises: field order, defaults left
                // out, repeated fields merged.
                EXPECT_EQ(ToHex(bytes), Canonical(written));
                // CalculateSize is worked out apart from the writing, and a wrong size would spoil
                // the length prefix of any parent message, so it is checked against the bytes
                // really written.
                EXPECT_EQ(message->CalculateSize(), static_cast<int32_t>(bytes.size()));
                const auto again = T::Parser().ParseFrom(bytes);
                // Parses the message's own output, not the input again, so it shows whether
                // anything equality can see was lost on the way out.
                EXPECT_EQ(again->Equals(message.get()), reparsesEqual);
                EXPECT_TRUE(message->Clone()->Equals(message.get()));
                // Equal messages must have equal hashes, or they could not serve as keys in a hash
                // table. The clone is known to be equal from the line above.
                EXPECT_EQ(message->Clone()->GetHashCode(), message->GetHashCode());
            }};
}

std::string Bytes(const ByteString& block) { return block ? std::string(block->begin(), block->end()) : "<none>"; }

// In each case the first hex text is the input and the second the expected output. Tags are field
// number times 8 plus wire type: 0d is field 1 as a 32-bit value, 18 is field 3 as a varint, 1a is
// field 3 with a length. Floats are little-endian, so 00 00 80 3f is 0x3f800000, which is 1.0.
std::vector<WireCase> Cases() {
    return {
        Case<MovieEntity>("empty content", "", "",
                          [](const MovieEntity& m) {
                              EXPECT_EQ(m.Version(), "");
                              // An absent child message is a null pointer, while absent texts and
                              // lists read as empty.
                              EXPECT_EQ(m.Params(), nullptr);
                              EXPECT_EQ(m.Images().Count(), 0);
                              EXPECT_EQ(m.Sprites().Count(), 0);
                              EXPECT_EQ(m.Audios().Count(), 0);
                          }),
        Case<FrameEntity>("frame without alpha, with an all-default transform", "1a 00", "1a 00",
                          [](const FrameEntity& m) {
                              EXPECT_EQ(m.Alpha(), 0.0f);
                              // A child of length zero is still present. The pointer must be set
                              // and 1a 00 written back, although every value in the transform is a
                              // default.
                              ASSERT_NE(m.Transform(), nullptr);
                              EXPECT_EQ(m.Transform()->A(), 0.0f);
                              EXPECT_EQ(m.Layout(), nullptr);
                          }),
        Case<FrameEntity>("frame without transform", "0d 00 00 80 3f", "0d 00 00 80 3f",
                          [](const FrameEntity& m) {
                              EXPECT_EQ(m.Alpha(), 1.0f);
                              EXPECT_EQ(m.Transform(), nullptr);
                          }),
        Case<Transform>("negative zero is kept but not written", "0d 00 00 00 80", "",
                        [](const Transform& m) {
                            // Negative zero compares equal to 0.0f, so this check alone cannot see
                            // the sign; signbit and Equals below can. The writer treats the value
                            // as a default and leaves it out, so the reparsed message holds plain
                            // zero and differs, which is why this case passes false.
                            EXPECT_EQ(m.A(), 0.0f);
                            EXPECT_TRUE(std::signbit(m.A()));
                            EXPECT_FALSE(m.Equals(std::make_shared<Transform>().get()));
                        },
                        false),
        Case<Transform>("NaN is written and equals itself", "0d 01 00 c0 7f", "0d 01 00 c0 7f",
                        [](const Transform& m) { EXPECT_TRUE(std::isnan(m.A())); }),
        Case<MovieParams>("int32 -1 takes ten bytes", "18 ff ff ff ff ff ff ff ff ff 01",
                          "18 ff ff ff ff ff ff ff ff ff 01",
                          [](const MovieParams& m) {
                              EXPECT_EQ(m.Fps(), -1);
                              // One tag byte plus ten for the value: a negative int32 is widened
                              // to 64 bits, and 64 bits at seven per byte need ten bytes.
                              EXPECT_EQ(m.CalculateSize(), 11);
                          }),
        Case<MovieParams>("a five-byte -1 is read and written sign-extended", "20 ff ff ff ff 0f",
                          "20 ff ff ff ff ff ff ff ff ff 01", [](const MovieParams& m) { EXPECT_EQ(m.Frames(), -1); }),
        Case<MovieParams>("a scalar present twice keeps the later value, a default included", "18 05 20 07 18 00",
                          "20 07",
                          [](const MovieParams& m) {
                              // Field 3 arrives as 5 and then as 0. The explicit 0 must replace
                              // the 5, and being the default it then disappears from the output,
                              // leaving only 20 07.
                              EXPECT_EQ(m.Fps(), 0);
                              EXPECT_EQ(m.Frames(), 7);
                          }),
        Case<MovieParams>("fields out of order are written in number order",
                          "20 1e 15 00 00 c8 42 18 19 0d 00 00 48 43",
                          "0d 00 00 48 43 15 00 00 c8 42 18 19 20 1e",
                          [](const MovieParams& m) {
                              // The input holds fields 4, 2, 3, 1. 00 00 48 43 is 0x43480000, or
                              // 200.0, and 00 00 c8 42 is 100.0.
                              EXPECT_EQ(m.ViewBoxWidth(), 200.0f);
                              EXPECT_EQ(m.ViewBoxHeight(), 100.0f);
                              EXPECT_EQ(m.Fps(), 25);
                              EXPECT_EQ(m.Frames(), 30);
                          }),
        Case<FrameEntity>("a message field present twice is merged",
                          "1a 0a 0d 00 00 80 3f 15 00 00 80 3f 1a 05 0d 00 00 00 40",
                          "1a 0a 0d 00 00 00 40 15 00 00 80 3f",
                          [](const FrameEntity& m) {
                              ASSERT_NE(m.Transform(), nullptr);
                              // The first transform sets A and B to 1.0, the second only A to 2.0.
                              // Merging keeps B from the first; replacing the child would have
                              // reset it to 0. One transform is written, ten bytes long.
                              EXPECT_EQ(m.Transform()->A(), 2.0f);
                              EXPECT_EQ(m.Transform()->B(), 1.0f);
                          }),
        Case<Transform>("an unknown field is kept and written after the known ones",
                        "3d 00 00 80 3f 0d 00 00 80 3f 35 00 00 00 40",
                        "0d 00 00 80 3f 35 00 00 00 40 3d 00 00 80 3f",
                        [](const Transform& m) {
                            EXPECT_EQ(m.A(), 1.0f);
                            EXPECT_EQ(m.Ty(), 2.0f);
                            // Same known values as the parsed transform but without field 7 (tag
                            // 3d), so the inequality below can come only from the unknown field.
                            const auto known = std::make_shared<Transform>();
                            known->A(1.0f);
                            known->Ty(2.0f);
                            EXPECT_FALSE(m.Equals(known.get()));
                        }),
        Case<FrameEntity>("alpha with a varint tag goes to the unknown fields", "08 01", "08 01",
                          [](const FrameEntity& m) {
                              // Tag 08 is field 1 as a varint, but alpha is a 32-bit float with
                              // tag 0d. The number matches and the wire type does not, so alpha
                              // stays at its default and the two bytes are kept as they came.
                              EXPECT_EQ(m.Alpha(), 0.0f);
                              EXPECT_FALSE(m.Equals(std::make_shared<FrameEntity>().get()));
                          }),
        Case<MovieEntity>("unknown fields of every wire type survive",
                          "30 96 01 39 01 02 03 04 05 06 07 08 42 02 68 69 4d 01 02 03 04 4b 08 01 4c",
                          "30 96 01 39 01 02 03 04 05 06 07 08 42 02 68 69 4d 01 02 03 04 4b 08 01 4c",
                          [](const MovieEntity& m) { EXPECT_EQ(m.CalculateSize(), 25); }),
        Case<MovieEntity>("sprites split into runs keep their order",
                          "22 03 0a 01 61 0a 01 76 22 03 0a 01 62 2a 00 22 03 0a 01 63",
                          "0a 01 76 22 03 0a 01 61 22 03 0a 01 62 22 03 0a 01 63 2a 00",
                          [](const MovieEntity& m) {
                              // The version sits between sprites a and b, and an audio between b
                              // and c. Each later run must append to the list instead of starting
                              // it again; on writing, the sprites come together between version
                              // and audios.
                              ASSERT_EQ(m.Sprites().Count(), 3);
                              EXPECT_EQ(m.Sprites()[0]->ImageKey(), "a");
                              EXPECT_EQ(m.Sprites()[1]->ImageKey(), "b");
                              EXPECT_EQ(m.Sprites()[2]->ImageKey(), "c");
                              EXPECT_EQ(m.Version(), "v");
                              EXPECT_EQ(m.Audios().Count(), 1);
                          }),
        Case<MovieEntity>("a repeated image key keeps its place and the later bytes",
                          "1a 08 0a 01 6b 12 03 01 02 03 1a 06 0a 01 6a 12 01 05 1a 06 0a 01 6b 12 01 09",
                          "1a 06 0a 01 6b 12 01 09 1a 06 0a 01 6a 12 01 05",
                          [](const MovieEntity& m) {
                              // The keys arrive as k, j, k. The second k replaces the bytes 01 02
                              // 03 with 09 but stays in front of j, so iteration and output follow
                              // the first appearance of each key.
                              ASSERT_EQ(m.Images().Count(), 2);
                              EXPECT_EQ(m.Images().begin()->first, "k");
                              EXPECT_EQ(Bytes(m.Images().Find("k")), "\x09");
                          }),
        Case<MovieEntity>("an entry without a key is stored under the empty text", "1a 03 12 01 07", "1a 03 12 01 07",
                          [](const MovieEntity& m) {
                              // Key and value are both optional in an entry. A missing key becomes
                              // the empty text, and the entry is written back without a key field,
                              // as it came.
                              ASSERT_TRUE(m.Images().ContainsKey(""));
                              EXPECT_EQ(Bytes(m.Images()[""]), "\x07");
                          }),
        Case<MovieEntity>("an entry without a value holds empty bytes", "1a 03 0a 01 6b", "1a 03 0a 01 6b",
                          [](const MovieEntity& m) { EXPECT_EQ(Bytes(m.Images().Find("k")), ""); }),
        Case<MovieEntity>("an empty entry is the empty key with empty bytes", "1a 00", "1a 00",
                          [](const MovieEntity& m) { EXPECT_EQ(Bytes(m.Images().Find("")), ""); }),
        Case<MovieEntity>("an entry's value before its key, and an unknown field in it",
                          "1a 08 12 01 09 18 01 0a 01 6b", "1a 06 0a 01 6b 12 01 09",
                          [](const MovieEntity& m) { EXPECT_EQ(Bytes(m.Images().Find("k")), "\x09"); }),
        Case<MovieEntity>("broken UTF-8 in a text reads as replacement characters", "0a 03 61 c3 28",
                          "0a 05 61 ef bf bd 28", [](const MovieEntity& m) { EXPECT_EQ(m.Version(), "a\xEF\xBF\xBD("); }),
        Case<SpriteEntity>("multi-byte UTF-8 is kept as it is", "0a 04 f0 9f 8e 9e", "0a 04 f0 9f 8e 9e",
                           [](const SpriteEntity& m) { EXPECT_EQ(m.ImageKey(), "\xF0\x9F\x8E\x9E"); }),
        Case<ShapeEntity::Types::ShapeStyle>("line cap Round alone", "20 01", "20 01",
                                             [](const ShapeEntity::Types::ShapeStyle& m) {
                                                 EXPECT_EQ(m.LineCap(),
                                                           ShapeEntity::Types::ShapeStyle::Types::LineCap::Round);
                                                 // The line join is not in the input, so it reads as
                                                 // the enumerator numbered 0, as an absent enum field
                                                 // does.
                                                 EXPECT_EQ(m.LineJoin(),
                                                           ShapeEntity::Types::ShapeStyle::Types::LineJoin::Miter);
                                             }),
        Case<ShapeEntity>("an enum number outside the enumeration is kept", "08 07", "08 07",
                          [](const ShapeEntity& m) { EXPECT_EQ(static_cast<int32_t>(m.Type()), 7); }),
        Case<ShapeEntity>("a negative enum number takes ten bytes", "08 fe ff ff ff ff ff ff ff ff 01",
                          "08 fe ff ff ff ff ff ff ff ff 01",
                          [](const ShapeEntity& m) { EXPECT_EQ(static_cast<int32_t>(m.Type()), -2); }),
        Case<AudioEntity>("every audio field", "0a 01 73 10 01 18 02 20 03 28 04", "0a 01 73 10 01 18 02 20 03 28 04",
                          [](const AudioEntity& m) {
                              // Five different values, so two fields swapped in reading or writing
                              // would show.
                              EXPECT_EQ(m.AudioKey(), "s");
                              EXPECT_EQ(m.StartFrame(), 1);
                              EXPECT_EQ(m.EndFrame(), 2);
                              EXPECT_EQ(m.StartTime(), 3);
                              EXPECT_EQ(m.TotalTime(), 4);
                          }),
        // A child of fixed-width floats only is read straight from memory
        // when it holds nothing else, and by the stream otherwise.
        Case<FrameEntity>("a child's floats out of order, one of them twice",
                          "1a 0f 35 00 00 40 40 0d 00 00 80 3f 35 00 00 80 40",
                          "1a 0a 0d 00 00 80 3f 35 00 00 80 40",
                          [](const FrameEntity& m) {
                              ASSERT_NE(m.Transform(), nullptr);
                              EXPECT_EQ(m.Transform()->A(), 1.0f);
                              // Field 6 comes first as 3.0 and last as 4.0, with field 1 between
                              // them. The later value wins, and the output shrinks from 15 bytes
                              // of floats to 10, in number order.
                              EXPECT_EQ(m.Transform()->Ty(), 4.0f);
                          }),
        Case<FrameEntity>("an unknown float between a child's floats",
                          "1a 0f 0d 00 00 80 3f 3d 00 00 00 40 15 00 00 40 40",
                          "1a 0f 0d 00 00 80 3f 15 00 00 40 40 3d 00 00 00 40",
                          [](const FrameEntity& m) {
                              ASSERT_NE(m.Transform(), nullptr);
                              EXPECT_EQ(m.Transform()->A(), 1.0f);
                              EXPECT_EQ(m.Transform()->B(), 3.0f);
                              // Field 7 carries 2.0 and is unknown to a transform. Tx staying 0
                              // shows that the value did not slip into a neighbouring field, and B
                              // being 3.0 shows that reading went on correctly after it.
                              EXPECT_EQ(m.Transform()->Tx(), 0.0f);
                          }),
        Case<FrameEntity>("a child's float sent as a varint is an unknown field",
                          "12 07 0d 00 00 80 3f 10 05", "12 07 0d 00 00 80 3f 10 05",
                          [](const FrameEntity& m) {
                              ASSERT_NE(m.Layout(), nullptr);
                              EXPECT_EQ(m.Layout()->X(), 1.0f);
                              // Y is field 2 and a float, with tag 15. Here field 2 comes as the
                              // varint 5 under tag 10, so Y keeps its default and the two bytes
                              // follow the known fields on output.
                              EXPECT_EQ(m.Layout()->Y(), 0.0f);
                          }),
        Case<FrameEntity>("a child's float under a tag in two bytes", "1a 06 8d 00 00 00 80 3f",
                          "1a 05 0d 00 00 80 3f",
                          [](const FrameEntity& m) {
                              ASSERT_NE(m.Transform(), nullptr);
                              // The tag 8d 00 is 0x0d spread over two varint bytes: the low seven
                              // bits of 8d are 0d, and the 00 adds nothing. It must be recognised
                              // as field 1, and is written in its one-byte form, so the child's
                              // length drops from 6 to 5.
                              EXPECT_EQ(m.Transform()->A(), 1.0f);
                          }),
        Case<FrameEntity>("layout, clip path and a shape",
                          "12 05 25 00 00 80 3f 22 01 4d 2a 02 08 01",
                          "12 05 25 00 00 80 3f 22 01 4d 2a 02 08 01",
                          [](const FrameEntity& m) {
                              ASSERT_NE(m.Layout(), nullptr);
                              EXPECT_EQ(m.Layout()->Height(), 1.0f);
                              EXPECT_EQ(m.ClipPath(), "M");
                              ASSERT_EQ(m.Shapes().Count(), 1);
                              // The shape holds only 08 01, enum number 1 in field 1, which is
                              // Rect.
                              EXPECT_EQ(m.Shapes()[0]->Type(), ShapeEntity::Types::ShapeType::Rect);
                          }),
    };
}

TEST(SvgaWireFormat, ParsesChecksAndWritesBack) {
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.name);
        c.run();
    }
}

// A large message: lengths and sizes past one byte of varint, and a
// sprite's frames in one run.
TEST(SvgaWireFormat, LongLengthsAndManyElements) {
    MovieEntity movie;
    // 300000 lies between 2^14 and 2^21, so the length of this block takes three varint bytes, and
    // so does the length of the entry around it.
    movie.Images().Set("big", std::make_shared<const std::vector<uint8_t>>(300000, uint8_t{0x5a}));
    auto sprite = std::make_shared<SpriteEntity>();
    for (int i = 0; i < 1000; ++i) {
        auto frame = std::make_shared<FrameEntity>();
        // Frame 0 gets alpha 0 and a transform with only zeros, so its alpha is not written and
        // its transform is written as an empty child. Both must still read back equal.
        frame->Alpha(static_cast<float>(i) / 1000.0f);
        auto transform = std::make_shared<Transform>();
        transform->Tx(static_cast<float>(i));
        frame->Transform(transform);
        sprite->Frames().Add(frame);
    }
    movie.Sprites().Add(sprite);
    const auto bytes = Write(movie);
    EXPECT_EQ(movie.CalculateSize(), static_cast<int32_t>(bytes.size()));
    const auto again = MovieEntity::Parser().ParseFrom(bytes);
    EXPECT_TRUE(again->Equals(&movie));
    // Whole numbers this small are exact in a float, so comparing for equality is sound.
    EXPECT_EQ(again->Sprites()[0]->Frames()[999]->Transform()->Tx(), 999.0f);
    EXPECT_EQ(again->Images()["big"]->size(), 300000u);
}

// A stream that hands its data over in small pieces splits children across
// its buffers; every piece size must read the same movie as one block does.
TEST(SvgaWireFormat, AMovieReadInPiecesIsTheMovieReadAtOnce) {
    // One frame with alpha 0.5, a layout and two transforms to be merged. The first transform
    // holds known floats only, the second also an unknown field 7, so cuts fall in both kinds of
    // child.
    const auto frame = Join({FromHex("0d 00 00 00 3f"),
                             Nest(0x12, FromHex("0d 00 00 80 3f 25 00 00 00 40")),
                             Nest(0x1a, FromHex("0d 00 00 80 3f 15 00 00 00 40 2d 00 00 40 40 35 00 00 80 40")),
                             Nest(0x1a, FromHex("1d 00 00 a0 40 3d 01 02 03 04"))});
    const auto bytes = Nest(0x22, Join({FromHex("0a 01 6b"), Nest(0x12, frame), Nest(0x12, frame)}));
    const auto whole = MovieEntity::Parser().ParseFrom(bytes);
    ASSERT_EQ(whole->Sprites()[0]->Frames().Count(), 2);
    const auto& transform = *whole->Sprites()[0]->Frames()[1]->Transform();
    EXPECT_EQ(transform.A(), 1.0f);
    // C comes from the second transform; A and Ty come from the first and must survive the merge.
    EXPECT_EQ(transform.C(), 5.0f);
    EXPECT_EQ(transform.Ty(), 4.0f);
    // Size 1 cuts between all bytes, inside tags, lengths and floats alike; the last size hands
    // everything over in one block.
    for (int piece = 1; piece <= static_cast<int>(bytes.size()); ++piece) {
        SCOPED_TRACE(piece);
        // The third argument limits how many bytes the stream gives out at a time.
        google::protobuf::io::ArrayInputStream pieces(bytes.data(), static_cast<int>(bytes.size()), piece);
        CodedInputStream input(&pieces);
        // A new movie each round, because MergeFrom adds to what is there and would pile up
        // sprites.
        MovieEntity movie;
        movie.MergeFrom(input);
        EXPECT_TRUE(movie.Equals(whole.get()));
        // The bytes are compared as well as the values, since equality alone would not show a
        // difference in what gets written.
        EXPECT_EQ(ToHex(Write(movie)), ToHex(Write(*whole)));
    }
}

}  // namespace
