// What the SVGA messages do besides the wire format: setters, copying,
// merging, equality, hashing and the JSON text form.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <limits>

#include "svga/Svga.h"
#include "tests/svga/WireBytes.h"

using namespace Svga;
using svgatest::FromHex;
using svgatest::ToHex;
using svgatest::Write;

namespace {

// Two blocks made from the same text are separate objects with equal contents, so a pointer
// comparison tells shared from copied.
ByteString Block(std::string_view text) { return std::make_shared<const std::vector<uint8_t>>(text.begin(), text.end()); }

std::shared_ptr<Transform> MakeTransform(float a, float tx) {
    auto t = std::make_shared<Transform>();
    t->A(a);
    t->Tx(tx);
    return t;
}

// The transform's Tx follows from alpha, so MakeFrame(0.5f) carries a Tx of 5.
std::shared_ptr<FrameEntity> MakeFrame(float alpha) {
    auto frame = std::make_shared<FrameEntity>();
    frame->Alpha(alpha);
    frame->Transform(MakeTransform(1.0f, alpha * 10.0f));
    return frame;
}

TEST(SvgaMessages, TextSettersRejectNoneAndKeepTheText) {
    auto movie = std::make_shared<MovieEntity>();
    auto sprite = std::make_shared<SpriteEntity>();
    auto frame = std::make_shared<FrameEntity>();
    auto audio = std::make_shared<AudioEntity>();
    auto path = std::make_shared<ShapeEntity::Types::ShapeArgs>();
    struct Setter {
        const char* name;
        std::function<void(std::optional<std::string>)> set;
        std::function<std::string()> get;
    };
    // One row per text setter, so the five messages go through the same steps below.
    const std::vector<Setter> setters = {
        {"Version", [&](auto v) { movie->Version(std::move(v)); }, [&] { return movie->Version(); }},
        {"ImageKey", [&](auto v) { sprite->ImageKey(std::move(v)); }, [&] { return sprite->ImageKey(); }},
        {"ClipPath", [&](auto v) { frame->ClipPath(std::move(v)); }, [&] { return frame->ClipPath(); }},
        {"AudioKey", [&](auto v) { audio->AudioKey(std::move(v)); }, [&] { return audio->AudioKey(); }},
        {"D", [&](auto v) { path->D(std::move(v)); }, [&] { return path->D(); }},
    };
    for (const auto& setter : setters) {
        SCOPED_TRACE(setter.name);
        // A known value is stored first, so a rejected none that still cleared the field would be
        // noticed.
        setter.set("kept");
        // Caught by hand rather than with EXPECT_THROW, because the parameter name carried by the
        // error is checked too.
        try {
            setter.set(std::nullopt);
            ADD_FAILURE() << "none was accepted";
        } catch (const NullArgumentError& error) {
            EXPECT_EQ(error.ParamName(), "value");
        }
        EXPECT_EQ(setter.get(), "kept");
        // An empty text is a valid value, unlike none, and replaces the old one.
        setter.set("");
        EXPECT_EQ(setter.get(), "");
    }
}

TEST(SvgaMessages, NumberSettersStoreEveryValueUnchanged) {
    MovieParams params;
    // Negative zero compares equal to zero, so only the sign bit shows that it was stored.
    params.ViewBoxWidth(-0.0f);
    EXPECT_TRUE(std::signbit(params.ViewBoxWidth()));
    params.ViewBoxHeight(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(params.ViewBoxHeight()));
    params.Frames(std::numeric_limits<int32_t>::min());
    EXPECT_EQ(params.Frames(), std::numeric_limits<int32_t>::min());
    // The width is missing because -0.0 equals the default. 15 is the height with its four NaN
    // bytes, and 20 is the frame count, whose negative value is sign-extended to 64 bits and so
    // takes ten varint bytes.
    EXPECT_EQ(ToHex(Write(params)), ToHex(FromHex("15 00 00 c0 7f 20 80 80 80 80 f8 ff ff ff ff 01")));
}

TEST(SvgaMessages, AMessageSetToNoneIsAbsentAndNotWritten) {
    FrameEntity frame;
    frame.Transform(MakeTransform(2.0f, 0.0f));
    // Two bytes for the child's tag and length, then five for A: its tag and a four-byte float.
    // The zero Tx is a default and takes no space.
    EXPECT_EQ(frame.CalculateSize(), 7);
    frame.Transform(nullptr);
    EXPECT_EQ(frame.Transform(), nullptr);
    EXPECT_TRUE(Write(frame).empty());
}

TEST(SvgaMessages, ContainersRejectNone) {
    SpriteEntity sprite;
    EXPECT_THROW(sprite.Frames().Add(nullptr), NullArgumentError);
    MovieEntity movie;
    EXPECT_THROW(movie.Images().Set("k", nullptr), NullArgumentError);
    EXPECT_THROW(movie.Sprites()[0], OutOfRangeError);
    // Unlike std::map, reading a missing key throws and adds no entry, which the final count
    // confirms.
    EXPECT_THROW(movie.Images()["missing"], KeyNotFoundError);
    EXPECT_EQ(sprite.Frames().Count(), 0);
    EXPECT_EQ(movie.Images().Count(), 0);
}

TEST(SvgaMessages, ListAndMapEditing) {
    SpriteEntity sprite;
    auto& frames = sprite.Frames();
    const auto a = MakeFrame(0.1f);
    const auto b = MakeFrame(0.2f);
    const auto c = MakeFrame(0.3f);
    frames.Add(a);
    frames.Insert(0, b);
    // An index equal to the count appends. The list goes from a to b, a and then to b, a, c.
    frames.Insert(2, c);
    ASSERT_EQ(frames.Count(), 3);
    EXPECT_EQ(frames[0], b);
    EXPECT_EQ(frames[1], a);
    EXPECT_EQ(frames[2], c);
    frames.RemoveAt(1);
    frames.Set(0, a);
    EXPECT_EQ(frames[0], a);
    EXPECT_EQ(frames[1], c);
    // The list now holds a and c. Insert allows indexes 0 to 2, because 2 means the end, while Set
    // needs an existing item and allows only 0 and 1.
    EXPECT_THROW(frames.Insert(3, a), OutOfRangeError);
    EXPECT_THROW(frames.Set(2, a), OutOfRangeError);
    EXPECT_THROW(frames.Set(0, nullptr), NullArgumentError);
    EXPECT_THROW(frames.RemoveAt(-1), OutOfRangeError);
    EXPECT_EQ(frames.Count(), 2);

    MapField map;
    map.Set("x", Block("1"));
    map.Set("y", Block("2"));
    map.Set("z", Block("3"));
    EXPECT_THROW(map.Add("y", Block("9")), InvalidArgumentError);
    EXPECT_TRUE(map.Remove("x"));
    EXPECT_FALSE(map.Remove("x"));
    // Setting an existing key keeps its place, while a key that was removed and added again goes
    // to the end. That is why y comes first with its new value and x last.
    map.Set("y", Block("4"));
    map.Add("x", Block("5"));
    std::string order;
    for (const auto& [key, value] : map) order += key + std::string(value->begin(), value->end());
    EXPECT_EQ(order, "y4z3x5");
    EXPECT_EQ(std::string(map["z"]->begin(), map["z"]->end()), "3");
}

TEST(SvgaMessages, MergingSpritesSharesTheFrameObjects) {
    SpriteEntity first;
    SpriteEntity second;
    second.ImageKey("hero");
    second.Frames().Add(MakeFrame(0.5f));
    // The list merge copies the pointers, not the frames, so a later change made through one
    // sprite shows in the other.
    first.MergeFrom(&second);
    ASSERT_EQ(first.Frames().Count(), 1);
    EXPECT_EQ(first.Frames()[0], second.Frames()[0]);
    second.Frames()[0]->Alpha(0.25f);
    EXPECT_EQ(first.Frames()[0]->Alpha(), 0.25f);
    EXPECT_EQ(first.ImageKey(), "hero");

    // Lists are appended without looking for duplicates, so the same frame is now listed twice.
    // Merging from null changes nothing.
    first.MergeFrom(&second);
    EXPECT_EQ(first.Frames().Count(), 2);
    first.MergeFrom(static_cast<const SpriteEntity*>(nullptr));
    EXPECT_EQ(first.Frames().Count(), 2);
}

TEST(SvgaMessages, ACloneIsDeepButSharesByteBlocks) {
    MovieEntity movie;
    movie.Version("2.0");
    movie.Images().Set("pic", Block("PNGDATA"));
    auto sprite = std::make_shared<SpriteEntity>();
    sprite->Frames().Add(MakeFrame(1.0f));
    movie.Sprites().Add(sprite);
    auto params = std::make_shared<MovieParams>();
    params->Frames(3);
    movie.Params(params);

    const auto clone = movie.Clone();
    EXPECT_TRUE(clone->Equals(&movie));
    // Shared pointers compare by address, so these checks prove separate objects even though the
    // contents are equal.
    EXPECT_NE(clone->Sprites()[0], movie.Sprites()[0]);
    EXPECT_NE(clone->Sprites()[0]->Frames()[0]->Transform(), movie.Sprites()[0]->Frames()[0]->Transform());
    EXPECT_NE(clone->Params(), movie.Params());
    // The same block is expected here: its bytes are const, so sharing it cannot carry a change
    // from one movie to the other.
    EXPECT_EQ(clone->Images()["pic"], movie.Images()["pic"]);

    // Changes the original at the deepest level and in its params; a shallow copy at any level in
    // between would let the change through.
    movie.Sprites()[0]->Frames()[0]->Transform()->A(9.0f);
    params->Frames(4);
    EXPECT_EQ(clone->Sprites()[0]->Frames()[0]->Transform()->A(), 1.0f);
    EXPECT_EQ(clone->Params()->Frames(), 3);
    EXPECT_FALSE(clone->Equals(&movie));
}

TEST(SvgaMessages, ACloneKeepsTheUnknownFieldsOnItsOwn) {
    // 38 is the tag of field 7, which Transform does not define, so the value is kept as an
    // unknown field and written back.
    const auto transform = Transform::Parser().ParseFrom(FromHex("38 05"));
    const auto clone = transform->Clone();
    EXPECT_EQ(ToHex(Write(*clone)), "38 05");
    // Merging appends the other message's unknown field to the original. The clone stays at "38
    // 05", so it has its own store.
    transform->MergeFrom(Transform::Parser().ParseFrom(FromHex("40 06")).get());
    EXPECT_EQ(ToHex(Write(*transform)), "38 05 40 06");
    EXPECT_EQ(ToHex(Write(*clone)), "38 05");
}

TEST(SvgaMessages, MergingTakesOnlyWhatDiffersFromTheDefault) {
    // Starts with a width of 1.0, an fps of 5 and 6 frames, so a value wrongly taken from `theirs`
    // would show.
    auto mine = MovieParams::Parser().ParseFrom(FromHex("0d 00 00 80 3f 18 05 20 06"));
    auto theirs = std::make_shared<MovieParams>();
    theirs->ViewBoxWidth(-0.0f);  // compares equal to 0.0, so not taken
    theirs->Fps(0);
    // The only value here that differs from its default, so the only one the merge takes over.
    theirs->Frames(-1);
    mine->MergeFrom(theirs.get());
    EXPECT_EQ(mine->ViewBoxWidth(), 1.0f);
    EXPECT_EQ(mine->Fps(), 5);
    EXPECT_EQ(mine->Frames(), -1);

    FrameEntity frame;
    frame.ClipPath("old");
    FrameEntity other;
    // `frame` has no transform yet, so the merge has to create one before it can fill it in.
    other.Transform(MakeTransform(0.0f, 3.0f));
    frame.MergeFrom(&other);
    EXPECT_EQ(frame.ClipPath(), "old");
    ASSERT_NE(frame.Transform(), nullptr);
    EXPECT_NE(frame.Transform(), other.Transform());  // merged into a child of its own
    EXPECT_EQ(frame.Transform()->Tx(), 3.0f);
}

TEST(SvgaMessages, MergingASharedImageKeyFailsAfterTheEarlierFields) {
    MovieEntity mine;
    mine.Images().Set("b", Block("mine"));
    MovieEntity theirs;
    theirs.Version("3");
    auto params = std::make_shared<MovieParams>();
    params->Fps(20);
    theirs.Params(params);
    theirs.Images().Set("a", Block("A"));
    theirs.Images().Set("b", Block("theirs"));
    theirs.Images().Set("c", Block("C"));
    theirs.Sprites().Add(std::make_shared<SpriteEntity>());
    // Field 7 is unknown to MovieEntity. It is parsed here and merged in, so that `theirs` carries
    // something that is merged after the sprites.
    auto unknownOnly = MovieEntity::Parser().ParseFrom(FromHex("38 01"));
    theirs.MergeFrom(unknownOnly.get());

    try {
        // The merge is not undone on failure. Version and params are taken first, then image "a"
        // goes in and "b" collides, so "c", the sprites and the unknown field are never reached.
        mine.MergeFrom(&theirs);
        FAIL() << "the merge went through";
    } catch (const InvalidArgumentError& error) {
        EXPECT_STREQ(error.what(), "Key already exists in map");
        EXPECT_EQ(error.ParamName(), "key");
    }
    EXPECT_EQ(mine.Version(), "3");
    ASSERT_NE(mine.Params(), nullptr);
    EXPECT_EQ(mine.Params()->Fps(), 20);
    // The entry "b" that was there before, plus "a", which was added before the collision.
    EXPECT_EQ(mine.Images().Count(), 2);
    EXPECT_TRUE(mine.Images().ContainsKey("a"));
    EXPECT_FALSE(mine.Images().ContainsKey("c"));
    EXPECT_EQ(std::string(mine.Images()["b"]->begin(), mine.Images()["b"]->end()), "mine");
    EXPECT_EQ(mine.Sprites().Count(), 0);
    EXPECT_EQ(ToHex(Write(mine)).find("38 01"), std::string::npos);
}

TEST(SvgaMessages, EqualityComparesFloatsByBitPattern) {
    struct FloatCase {
        const char* name;
        float a;
        float b;
        bool equal;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Differs from the usual quiet NaN only in its lowest bit, which is enough to make two
    // messages unequal.
    const float otherNan = std::bit_cast<float>(0x7fc00001u);
    const std::vector<FloatCase> cases = {
        {"zero and negative zero", 0.0f, -0.0f, false},
        {"NaN and the same NaN", nan, nan, true},
        {"NaN and another NaN", nan, otherNan, false},
        {"one and one", 1.0f, 1.0f, true},
        {"one and the next float", 1.0f, std::nextafter(1.0f, 2.0f), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Layout x;
        Layout y;
        x.Width(c.a);
        y.Width(c.b);
        EXPECT_EQ(x.Equals(&y), c.equal);
        // Hashes are compared only for equal messages, since unequal ones are allowed to share a
        // hash.
        if (c.equal) {
            EXPECT_EQ(x.GetHashCode(), y.GetHashCode());
        }
    }
}

TEST(SvgaMessages, EqualityAcrossClassesAndNone) {
    Layout layout;
    Transform transform;
    // The reference selects the overload that takes any message. Both objects hold only defaults,
    // so the difference in class alone must make them unequal.
    const IMessage& asMessage = transform;
    EXPECT_FALSE(layout.Equals(&asMessage));
    // Equals has one overload for its own class and one for IMessage, so a bare nullptr would be
    // ambiguous. The casts reach each of them.
    EXPECT_FALSE(layout.Equals(static_cast<const Layout*>(nullptr)));
    EXPECT_FALSE(layout.Equals(static_cast<const IMessage*>(nullptr)));
    EXPECT_TRUE(layout.Equals(static_cast<const IMessage*>(&layout)));
    Transform other;
    EXPECT_TRUE(transform.Equals(static_cast<const IMessage*>(&other)));
}

TEST(SvgaMessages, EqualityAndHashAgreeOnMapsInAnyOrder) {
    MovieEntity x;
    x.Images().Set("a", Block("1"));
    x.Images().Set("b", Block("2"));
    MovieEntity y;
    y.Images().Set("b", Block("2"));
    // The same entries in the opposite order: neither Equals nor the hash may depend on the order
    // of insertion.
    y.Images().Set("a", Block("1"));
    EXPECT_TRUE(x.Equals(&y));
    EXPECT_EQ(x.GetHashCode(), y.GetHashCode());
    y.Images().Set("a", Block("3"));
    EXPECT_FALSE(x.Equals(&y));
}

TEST(SvgaMessages, EqualityAndHashSeeListsAndUnknownFields) {
    const auto a = MovieEntity::Parser().ParseFrom(FromHex("22 02 0a 00 38 01 40 02"));
    // The unknown field 8 now comes before the sprite. Only its position among the known fields
    // has changed, so the messages stay equal.
    const auto sameOtherOrder = MovieEntity::Parser().ParseFrom(FromHex("40 02 22 02 0a 00 38 01"));
    EXPECT_TRUE(a->Equals(sameOtherOrder.get()));
    EXPECT_EQ(a->GetHashCode(), sameOtherOrder->GetHashCode());
    const std::vector<std::string> different = {"22 02 0a 00 38 01", "22 02 0a 00 22 00 38 01 40 02",
                                                "22 02 0a 00 38 02 40 02", "22 02 0a 00 38 01 45 02 00 00 00"};
    // In turn: field 8 missing, a second sprite, another value in field 7, and field 8 with the
    // same number 2 but sent as four fixed bytes instead of a varint.
    for (const auto& hex : different) {
        SCOPED_TRACE(hex);
        EXPECT_FALSE(a->Equals(MovieEntity::Parser().ParseFrom(FromHex(hex)).get()));
    }
}

TEST(SvgaMessages, TextsThatAreNoUtf8AreStoredAsReplacementCharacters) {
    MovieEntity movie;
    // Neither ff nor fe can occur in UTF-8, so each becomes its own replacement character, EF BF
    // BD. The key c3 below starts a two-byte character that never ends and becomes one as well.
    movie.Version("v\xff\xfe");
    auto params = std::make_shared<MovieParams>();
    params->Fps(3);
    movie.Params(params);
    movie.Images().Set("\xc3", Block("\x07"));
    EXPECT_EQ(movie.Version(), "v\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_TRUE(movie.Images().ContainsKey("\xEF\xBF\xBD"));

    // Nothing is lost in the JSON form, and the bytes read back the same.
    const auto json = nlohmann::json::parse(movie.ToString());
    EXPECT_EQ(json["params"]["fps"], 3);
    EXPECT_EQ(json["version"], "v\xEF\xBF\xBD\xEF\xBF\xBD");
    // Byte blocks appear in base64: the single byte 07 gives "Bw==".
    EXPECT_EQ(json["images"]["\xEF\xBF\xBD"], "Bw==");
    // The replacement happens when the text is stored, so the written bytes are already valid
    // UTF-8 and parse back to an equal movie.
    EXPECT_TRUE(MovieEntity::Parser().ParseFrom(Write(movie))->Equals(&movie));
}

TEST(SvgaMessages, ToStringIsTheJsonMapping) {
    MovieEntity movie;
    movie.Version("2.0");
    // Fps is deliberately left unset, to show below that a field at its default does not appear in
    // the JSON.
    auto params = std::make_shared<MovieParams>();
    params->ViewBoxWidth(750.0f);
    params->Frames(-2);
    movie.Params(params);
    movie.Images().Set("pic", Block("\x01\x02\x03"));
    auto sprite = std::make_shared<SpriteEntity>();
    sprite->ImageKey("pic");
    auto frame = std::make_shared<FrameEntity>();
    auto shape = std::make_shared<ShapeEntity>();
    shape->Type(ShapeEntity::Types::ShapeType::Ellipse);
    frame->Shapes().Add(shape);
    sprite->Frames().Add(frame);
    movie.Sprites().Add(sprite);

    const auto json = nlohmann::json::parse(movie.ToString());
    EXPECT_EQ(json["version"], "2.0");
    EXPECT_EQ(json["params"]["viewBoxWidth"], 750.0);
    EXPECT_EQ(json["params"]["frames"], -2);
    EXPECT_FALSE(json["params"].contains("fps"));
    // The base64 form of the bytes 01 02 03.
    EXPECT_EQ(json["images"]["pic"], "AQID");
    EXPECT_EQ(json["sprites"][0]["imageKey"], "pic");
    // An enum appears under its name in the schema, in capitals, not as a number or the C++
    // spelling.
    EXPECT_EQ(json["sprites"][0]["frames"][0]["shapes"][0]["type"], "ELLIPSE");
    EXPECT_FALSE(json.contains("audios"));

    EXPECT_EQ(nlohmann::json::parse(Transform().ToString()), nlohmann::json::object());
    Transform nan;
    nan.A(std::numeric_limits<float>::quiet_NaN());
    // JSON has no number for NaN, so the mapping writes it as a text.
    EXPECT_EQ(nlohmann::json::parse(nan.ToString())["a"], "NaN");
}

}  // namespace
