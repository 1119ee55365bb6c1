// The oneof `args` of ShapeEntity: its setters, reading, writing, merging,
// copying and equality.

#include <gtest/gtest.h>

#include "svga/Svga.h"
#include "tests/svga/WireBytes.h"

using namespace Svga;
using svgatest::Canonical;
using svgatest::FromHex;
using svgatest::ToHex;
using svgatest::Write;

namespace {

using Case = ShapeEntity::ArgsOneofCase;
using RectArgs = ShapeEntity::Types::RectArgs;
using EllipseArgs = ShapeEntity::Types::EllipseArgs;
using ShapeArgs = ShapeEntity::Types::ShapeArgs;

// Builds a rect with only x and width set; the tests below use that to see which fields a merge
// touches and which it leaves.
std::shared_ptr<RectArgs> Rect(float x, float width) {
    auto rect = std::make_shared<RectArgs>();
    rect->X(x);
    rect->Width(width);
    return rect;
}

TEST(SvgaShapeEntity, ANewShapeHasNoCaseAndWritesNothing) {
    ShapeEntity shape;
    EXPECT_EQ(shape.Type(), ShapeEntity::Types::ShapeType::Shape);
    EXPECT_EQ(shape.ArgsCase(), Case::None);
    EXPECT_EQ(shape.Shape(), nullptr);
    EXPECT_EQ(shape.Rect(), nullptr);
    EXPECT_EQ(shape.Ellipse(), nullptr);
    // With the type at its zero value and no case set there is nothing to write, so both the
    // computed size and the output must be empty.
    EXPECT_EQ(shape.CalculateSize(), 0);
    EXPECT_TRUE(Write(shape).empty());
}

TEST(SvgaShapeEntity, SettersSwitchTheCase) {
    ShapeEntity shape;
    shape.Rect(std::make_shared<RectArgs>());
    EXPECT_EQ(shape.ArgsCase(), Case::Rect);
    // 0x1a is field 3 with wire type 2, and 00 is its length. A chosen case is written even when
    // its message is all defaults, since otherwise a reader could not tell that it was chosen.
    EXPECT_EQ(ToHex(Write(shape)), "1a 00");

    shape.Ellipse(std::make_shared<EllipseArgs>());
    EXPECT_EQ(shape.ArgsCase(), Case::Ellipse);
    // Reading a case that is not the current one gives null instead of the object set earlier.
    EXPECT_EQ(shape.Rect(), nullptr);
    EXPECT_NE(shape.Ellipse(), nullptr);

    shape.Rect(Rect(1.0f, 2.0f));
    shape.Shape(nullptr);  // none clears whichever case is set
    EXPECT_EQ(shape.ArgsCase(), Case::None);
    EXPECT_EQ(shape.Rect(), nullptr);

    shape.Shape(std::make_shared<ShapeArgs>());
    shape.ClearArgs();
    EXPECT_EQ(shape.ArgsCase(), Case::None);
    EXPECT_TRUE(Write(shape).empty());
}

TEST(SvgaShapeEntity, ReadingTheOneof) {
    struct ReadCase {
        const char* name;
        const char* input;
        const char* written;
        Case expected;
    };
    // In the first input, 1a holds a rect with x 1.0 and 22 an ellipse, so only the ellipse is
    // written back. In the second, a rect with x 1.0 and width 2.0 is followed by one with x 3.0
    // alone, which gives x 3.0 and width 2.0. In the third, fields 10, 2, 1 and 11 come out as 1,
    // 2, 10 and 11.
    const std::vector<ReadCase> cases = {
        {"a later case replaces the earlier one and nothing goes unknown",
         "1a 05 0d 00 00 80 3f 22 05 1d 00 00 00 40", "22 05 1d 00 00 00 40", Case::Ellipse},
        {"a repeated case merges, later values winning",
         "1a 0a 0d 00 00 80 3f 1d 00 00 00 40 1a 05 0d 00 00 40 40", "1a 0a 0d 00 00 40 40 1d 00 00 00 40",
         Case::Rect},
        {"a case between other fields is written in number order",
         "52 00 12 03 0a 01 4d 08 02 5a 00", "08 02 12 03 0a 01 4d 52 00 5a 00", Case::Shape},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shape = ShapeEntity::Parser().ParseFrom(FromHex(c.input));
        EXPECT_EQ(shape->ArgsCase(), c.expected);
        EXPECT_EQ(ToHex(Write(*shape)), Canonical(c.written));
        EXPECT_EQ(shape->CalculateSize(), static_cast<int32_t>(FromHex(c.written).size()));
    }
    // Index 1 is the repeated rect above, so the order of the table matters here.
    const auto merged = ShapeEntity::Parser().ParseFrom(FromHex(cases[1].input));
    EXPECT_EQ(merged->Rect()->X(), 3.0f);
    EXPECT_EQ(merged->Rect()->Width(), 2.0f);
}

TEST(SvgaShapeEntity, ARepeatedCaseLeavesTheEarlierObjectAlone) {
    auto shape = ShapeEntity::Parser().ParseFrom(FromHex("1a 05 0d 00 00 80 3f"));
    // Keeps hold of the first rect, so the test can tell whether parsing more bytes changes it in
    // place or puts a new object in the shape.
    const auto earlier = shape->Rect();
    const auto more = FromHex("1a 05 0d 00 00 40 40");
    CodedInputStream input(more.data(), static_cast<int>(more.size()));
    // Merging from bytes builds a new rect, unlike merging from another message, which
    // MergingTheOneof shows changing the current rect in place.
    shape->MergeFrom(input);
    EXPECT_EQ(earlier->X(), 1.0f);
    EXPECT_EQ(shape->Rect()->X(), 3.0f);
    EXPECT_NE(shape->Rect(), earlier);
}

TEST(SvgaShapeEntity, AnAllDefaultCaseDiffersFromNoCase) {
    ShapeEntity withCase;
    withCase.Rect(std::make_shared<RectArgs>());
    ShapeEntity without;
    // Equality must look at which case is set and not only at field values, because the rect here
    // holds nothing but defaults. It is checked in both directions.
    EXPECT_FALSE(withCase.Equals(&without));
    EXPECT_FALSE(without.Equals(&withCase));
    ShapeEntity otherCase;
    otherCase.Ellipse(std::make_shared<EllipseArgs>());
    EXPECT_FALSE(withCase.Equals(&otherCase));
    ShapeEntity same;
    same.Rect(std::make_shared<RectArgs>());
    EXPECT_TRUE(withCase.Equals(&same));
    EXPECT_EQ(withCase.GetHashCode(), same.GetHashCode());
}

TEST(SvgaShapeEntity, MergingTheOneof) {
    ShapeEntity mine;
    mine.Rect(Rect(1.0f, 2.0f));
    const auto myRect = mine.Rect();

    ShapeEntity sameCase;
    // The zero width is a default and counts as not set, so merging takes x 5.0 and leaves the
    // width at 2.0.
    sameCase.Rect(Rect(5.0f, 0.0f));
    mine.MergeFrom(&sameCase);
    EXPECT_EQ(mine.Rect(), myRect);  // merged into the current message
    EXPECT_EQ(myRect->X(), 5.0f);
    EXPECT_EQ(myRect->Width(), 2.0f);
    EXPECT_NE(mine.Rect(), sameCase.Rect());

    ShapeEntity otherCase;
    auto ellipse = std::make_shared<EllipseArgs>();
    ellipse->RadiusX(4.0f);
    otherCase.Ellipse(ellipse);
    otherCase.Type(ShapeEntity::Types::ShapeType::Ellipse);
    // With a different case the rect is dropped and the ellipse copied: the values match, but the
    // object is not shared with the source.
    mine.MergeFrom(&otherCase);
    EXPECT_EQ(mine.ArgsCase(), Case::Ellipse);
    EXPECT_EQ(mine.Ellipse()->RadiusX(), 4.0f);
    EXPECT_NE(mine.Ellipse(), ellipse);
    EXPECT_EQ(mine.Type(), ShapeEntity::Types::ShapeType::Ellipse);

    ShapeEntity noCase;
    // A source without a case does not clear the one already set.
    mine.MergeFrom(&noCase);
    EXPECT_EQ(mine.ArgsCase(), Case::Ellipse);
}

TEST(SvgaShapeEntity, ACloneCopiesTheCase) {
    ShapeEntity shape;
    shape.Rect(Rect(1.0f, 2.0f));
    auto style = std::make_shared<ShapeEntity::Types::ShapeStyle>();
    // The fill sits two levels below the shape, so comparing its pointers shows that the clone
    // copies nested messages as well.
    style->Fill(std::make_shared<ShapeEntity::Types::ShapeStyle::Types::RGBAColor>());
    shape.Styles(style);
    const auto clone = shape.Clone();
    EXPECT_TRUE(clone->Equals(&shape));
    EXPECT_EQ(clone->ArgsCase(), Case::Rect);
    EXPECT_NE(clone->Rect(), shape.Rect());
    EXPECT_NE(clone->Styles()->Fill(), style->Fill());
    // Changing the original after cloning shows that the two rects are independent.
    shape.Rect()->X(7.0f);
    EXPECT_EQ(clone->Rect()->X(), 1.0f);
}

}  // namespace
