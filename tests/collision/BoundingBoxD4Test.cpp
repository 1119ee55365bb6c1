/*
 * Checks the integer arithmetic of BoundingBoxD4, a box held as a centre and extents in 32-bit
 * components. Most tests walk a table of hand-worked cases and print the case's input on failure.
 * The tables fix where halving truncates, where sums wrap, and which comparisons include the
 * boundary. Boxes that need exact extents come from FromCenterExtents, since building from a size
 * halves it first and loses odd units. Later tests cover equality, hashing, text and lookup in a
 * TList, which depend on both stored vectors.
 */
#include "collision/BoundingBoxD4.h"
#include "fixedmath/TList.h"
#include "tests/collision/BoxSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

using MOBA::BoundingBoxD4;
using MOBA::LogicVector3;

// The ends of the 32-bit range drive the wrapping cases: kMax + 1 is expected to come out as kMin.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

using box_support::FromCenterExtents;

// One size with the values it must lead to. doubled is what Size() reports, twice the truncated
// extents, so a size of 7 is stored as 3 and read back as 6.
struct SizeCase {
    LogicVector3 center;
    LogicVector3 size;
    LogicVector3 extents;
    LogicVector3 doubled;
    LogicVector3 min;
    LogicVector3 max;
};

// Builds the same box by the constructor, by Set and by the separate Center and Size setters, and
// expects the same result from all three. A negative size is not normalised: -7 becomes extent -3,
// so around centre 0 Min is 3 and Max is -3.
TEST(BoundingBoxD4, ConstructionHalvesTheSizeTruncatingTowardZero) {
    const SizeCase cases[] = {
        {{0, 0, 0}, {7, -7, 8}, {3, -3, 4}, {6, -6, 8}, {-3, 3, -4}, {3, -3, 4}},
        {{0, 0, 0}, {7, 7, 7}, {3, 3, 3}, {6, 6, 6}, {-3, -3, -3}, {3, 3, 3}},
        {{100, -200, 300}, {20, 1, -1}, {10, 0, 0}, {20, 0, 0}, {90, -200, 300}, {110, -200, 300}},
        // Min and Max wrap in 32 bits.
        {{kMax, kMin, 0}, {2, 2, 0}, {1, 1, 0}, {2, 2, 0}, {kMax - 1, kMax, 0}, {kMin, kMin + 1, 0}},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.size));
        const BoundingBoxD4 made(c.center, c.size);
        BoundingBoxD4 set;
        set.Set(c.center, c.size);
        BoundingBoxD4 sized;
        sized.Center(c.center);
        sized.Size(c.size);
        for (const BoundingBoxD4& box : {made, set, sized}) {
            EXPECT_EQ(box.Center(), c.center);
            EXPECT_EQ(box.Extents(), c.extents);
            EXPECT_EQ(box.Size(), c.doubled);
            EXPECT_EQ(box.Min(), c.min);
            EXPECT_EQ(box.Max(), c.max);
        }
    }
}

// The expected values follow extents = (max - min) / 2, truncated, and then centre = min +
// extents. For -5 to 0 the span 5 halves to 2, the centre is -3 and Max reads back as -1.
TEST(BoundingBoxD4, SetMinMaxKeepsMinAndPullsAnOddUpperCornerIn) {
    struct Case {
        LogicVector3 min;
        LogicVector3 max;
        LogicVector3 center;
        LogicVector3 extents;
        LogicVector3 resultMax;
    };
    const Case cases[] = {
        {{0, 0, 0}, {5, 5, 5}, {2, 2, 2}, {2, 2, 2}, {4, 4, 4}},
        {{-20, -20, -20}, {10, 10, 10}, {-5, -5, -5}, {15, 15, 15}, {10, 10, 10}},
        {{-5, -5, -5}, {0, 0, 0}, {-3, -3, -3}, {2, 2, 2}, {-1, -1, -1}},
        // Reversed corners are kept as given: the extents turn negative.
        {{10, 0, 0}, {0, 0, 0}, {5, 0, 0}, {-5, 0, 0}, {0, 0, 0}},
        // The span kMax - kMin wraps to -1, whose half is 0.
        {{kMin, 0, 0}, {kMax, 0, 0}, {kMin, 0, 0}, {0, 0, 0}, {kMin, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.min) + " .. " + testing::PrintToString(c.max));
        BoundingBoxD4 box;
        box.SetMinMax(c.min, c.max);
        EXPECT_EQ(box.Center(), c.center);
        EXPECT_EQ(box.Extents(), c.extents);
        // Min is exact whatever the halving lost, because the centre is placed one extent above
        // it; the lost unit shows up in Max alone.
        EXPECT_EQ(box.Min(), c.min);
        EXPECT_EQ(box.Max(), c.resultMax);
    }
}

// Changing a corner recomputes both centre and extents from the new corner and the current
// opposite one. Min -20 against Max 10 spans 30, giving extents 15 and centre -5.
TEST(BoundingBoxD4, WritingOneCornerKeepsTheOther) {
    BoundingBoxD4 box = FromCenterExtents({0, 0, 0}, {10, 10, 10});
    box.Min({-20, -20, -20});
    EXPECT_EQ(box.Extents(), LogicVector3(15, 15, 15));
    EXPECT_EQ(box.Center(), LogicVector3(-5, -5, -5));
    EXPECT_EQ(box.Max(), LogicVector3(10, 10, 10));

    // On z the span from -20 to 11 is 31, which halves to 15, so Max.z reads back as 10 instead of
    // 11.
    box.Max({30, 0, 11});
    EXPECT_EQ(box.Min(), LogicVector3(-20, -20, -20));
    EXPECT_EQ(box.Extents(), LogicVector3(25, 10, 15));
    EXPECT_EQ(box.Max(), LogicVector3(30, 0, 10));
}

// Up, Right and Forward take y, x and z from Max; Down, Left and Back take them from Min.
TEST(BoundingBoxD4, CornersTakeEachAxisFromMaxOrMin) {
    BoundingBoxD4 box;
    box.SetMinMax({-1, -2, -3}, {5, 6, 7});  // Max (5, 6, 7): every span even
    // The six values all differ, so a corner that swaps axes or picks the wrong side cannot match
    // by accident.
    const int32_t lx = -1, ly = -2, lz = -3, hx = 5, hy = 6, hz = 7;
    struct Case {
        const char* name;
        LogicVector3 corner;
        LogicVector3 expected;
    };
    const Case cases[] = {
        {"UpRightForward", box.UpRightForward(), {hx, hy, hz}},
        {"UpRightBack", box.UpRightBack(), {hx, hy, lz}},
        {"UpLeftForward", box.UpLeftForward(), {lx, hy, hz}},
        {"UpLeftBack", box.UpLeftBack(), {lx, hy, lz}},
        {"DownRightForward", box.DownRightForward(), {hx, ly, hz}},
        {"DownRightBack", box.DownRightBack(), {hx, ly, lz}},
        {"DownLeftForward", box.DownLeftForward(), {lx, ly, hz}},
        {"DownLeftBack", box.DownLeftBack(), {lx, ly, lz}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.corner, c.expected) << c.name;
}

// The misses sit one unit beyond each of the six faces, at 11 or -11, so an off-by-one on a single
// side is caught.
TEST(BoundingBoxD4, ContainsIsInclusiveOnFacesEdgesAndCorners) {
    const BoundingBoxD4 box = FromCenterExtents({0, 0, 0}, {10, 10, 10});
    struct Case {
        LogicVector3 point;
        bool inside;
    };
    const Case cases[] = {
        {{0, 0, 0}, true},     {{10, -10, 10}, true},  {{-10, -10, -10}, true}, {{10, 0, 0}, true},
        {{10, 10, 0}, true},   {{11, 0, 0}, false},    {{-11, 0, 0}, false},    {{0, 11, 0}, false},
        {{0, -11, 0}, false},  {{0, 0, 11}, false},    {{0, 0, -11}, false},    {{11, 11, 11}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(box.Contains(c.point), c.inside) << testing::PrintToString(c.point);
}

// The y size of -7 gives Min.y = 3 and Max.y = -3, and no y satisfies both bounds. The probes keep
// x and z in range, so the inverted axis alone rejects them.
TEST(BoundingBoxD4, ABoxWithAnInvertedAxisContainsNothing) {
    const BoundingBoxD4 box({0, 0, 0}, {7, -7, 8});
    for (const LogicVector3& p : {LogicVector3{0, 0, 0}, LogicVector3{3, 3, 4}, LogicVector3{-3, -3, -4},
                                  LogicVector3{0, 3, 0}, LogicVector3{0, -3, 0}})
        EXPECT_FALSE(box.Contains(p)) << testing::PrintToString(p);
}

// Boxes overlap when the centre distance is below the summed extents on each axis: with 10 + 10, a
// distance of 19 overlaps and 20 does not. This differs from Contains, which counts the faces. A
// box of zero extents can still overlap, but only strictly inside.
TEST(BoundingBoxD4, IntersectsOnlyOnStrictOverlap) {
    const BoundingBoxD4 box = FromCenterExtents({0, 0, 0}, {10, 10, 10});
    struct Case {
        LogicVector3 center;
        LogicVector3 extents;
        bool overlap;
    };
    const Case cases[] = {
        {{20, 0, 0}, {10, 10, 10}, false},    // touches the +x face
        {{19, 0, 0}, {10, 10, 10}, true},
        {{-20, 0, 0}, {10, 10, 10}, false},   // touches the -x face
        {{0, 20, 0}, {10, 10, 10}, false},    // touches the +y face
        {{0, 0, -20}, {10, 10, 10}, false},   // touches the -z face
        {{20, 20, 20}, {10, 10, 10}, false},  // touches a corner
        {{19, 19, 19}, {10, 10, 10}, true},
        {{0, 0, 0}, {1, 1, 1}, true},         // inside
        {{0, 0, 0}, {50, 50, 50}, true},      // around
        {{5, 0, 0}, {0, 0, 0}, true},         // a point box strictly inside
        {{10, 0, 0}, {0, 0, 0}, false},       // a point box on a face
        {{50, 0, 0}, {10, 10, 10}, false},
        {{0, 0, 40}, {10, 10, 10}, false},
    };
    for (const Case& c : cases) {
        const BoundingBoxD4 other = FromCenterExtents(c.center, c.extents);
        EXPECT_EQ(box.Intersects(other), c.overlap) << testing::PrintToString(c.center);
        // The relation has to be symmetric, so each pair is asked both ways round.
        EXPECT_EQ(other.Intersects(box), c.overlap) << "reversed " << testing::PrintToString(c.center);
    }
}

// The result is true when the squared distance between centres is strictly below the squared
// length of the summed extents. It is coarser than Intersects: with centres 4 apart on x and
// summed extents (3, 4, 0), 16 is below 25, although the x ranges 1 to 7 and 0 to 0 do not meet.
TEST(BoundingBoxD4, SimpleFilteringComparesSquaredDistanceWithSquaredSummedExtents) {
    struct Case {
        BoundingBoxD4 enemy;
        BoundingBoxD4 self;
        bool near;
    };
    // For a centre difference of kMin on all axes the sum is 3 x 2^62. Read as a signed 64-bit
    // number that would be -2^62, which sorts below 0 and would turn the expected result round.
    const Case cases[] = {
        // 25 is not below 3^2 + 4^2 = 25; 16 is.
        {FromCenterExtents({5, 0, 0}, {3, 0, 0}), FromCenterExtents({0, 0, 0}, {0, 4, 0}), false},
        {FromCenterExtents({4, 0, 0}, {3, 0, 0}), FromCenterExtents({0, 0, 0}, {0, 4, 0}), true},
        {FromCenterExtents({0, 0, 0}, {0, 0, 0}), FromCenterExtents({0, 0, 0}, {0, 0, 0}), false},
        {FromCenterExtents({1, 1, 1}, {1, 0, 0}), FromCenterExtents({0, 0, 0}, {0, 1, 0}), false},  // 3 vs 2
        {FromCenterExtents({1, 1, 0}, {1, 0, 0}), FromCenterExtents({0, 0, 0}, {0, 1, 1}), true},   // 2 vs 3
        // Three squares of 2^62 pass 2^63: only an unsigned comparison of the
        // sums orders them.
        {FromCenterExtents({kMin, kMin, kMin}, {0, 0, 0}), FromCenterExtents({0, 0, 0}, {0, 0, 0}), false},
        {FromCenterExtents({0, 0, 0}, {kMin, kMin, kMin}), FromCenterExtents({0, 0, 0}, {0, 0, 0}), true},
        {FromCenterExtents({kMin, kMin, kMin}, {kMax, kMax, kMax}), FromCenterExtents({0, 0, 0}, {0, 0, 0}),
         false},
        {FromCenterExtents({kMax, kMax, kMax}, {kMin, kMin, kMin}), FromCenterExtents({0, 0, 0}, {0, 0, 0}),
         true},
        // The difference of the centres wraps in 32 bits: kMax - kMin is -1.
        {FromCenterExtents({kMax, 0, 0}, {1, 0, 0}), FromCenterExtents({kMin, 0, 0}, {1, 0, 0}), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BoundingBoxD4::SimpleFiltering(c.enemy, c.self), c.near)
            << c.enemy.ToString() << " / " << c.self.ToString();
        // Swapping the arguments only changes the sign of the difference, which squaring removes,
        // so the answer must stay the same.
        EXPECT_EQ(BoundingBoxD4::SimpleFiltering(c.self, c.enemy), c.near) << "reversed";
    }
}

// Only the centre is shifted, each axis by itself; the extents must come through unchanged even
// when the centre wraps.
TEST(BoundingBoxD4, MoveByAnOffsetWraps) {
    BoundingBoxD4 box = FromCenterExtents({kMax, 0, -5}, {1, 2, 3});
    box.Move({1, -7, 5});
    EXPECT_EQ(box.Center(), LogicVector3(kMin, -7, 0));
    EXPECT_EQ(box.Extents(), LogicVector3(1, 2, 3));
}

// Each direction component is divided by 10000 and truncated toward zero before it is multiplied
// by the offset. So 25000 with offset 3 moves 2 x 3 = 6, and -19999 with offset -4 moves -1 x -4 =
// 4. Multiplying first would change the results: 7071 with offset 100000 would then move 70710
// instead of 0.
TEST(BoundingBoxD4, MoveAlongAUnitCountsOnlyWholeUnitsOfDirection) {
    struct Case {
        LogicVector3 unit;
        int32_t offset;
        LogicVector3 moved;
    };
    const Case cases[] = {
        {{10000, 0, 0}, 5, {5, 0, 0}},
        {{0, 0, -10000}, 5, {0, 0, -5}},
        {{25000, 0, -10000}, 3, {6, 0, -3}},
        {{9999, 9999, 9999}, 1000000, {0, 0, 0}},
        {{7071, 0, 7071}, 100000, {0, 0, 0}},
        {{-19999, 10000, 0}, -4, {4, -4, 0}},
        // The product and the sum wrap in 32 bits.
        {{20000, 0, 0}, kMax, {-2, 0, 0}},
    };
    for (const Case& c : cases) {
        // A new box for each case keeps earlier moves from adding up.
        BoundingBoxD4 box = FromCenterExtents({0, 0, 0}, {1, 1, 1});
        box.Move(c.unit, c.offset);
        EXPECT_EQ(box.Center(), c.moved) << testing::PrintToString(c.unit) << " x " << c.offset;
        EXPECT_EQ(box.Extents(), LogicVector3(1, 1, 1));
    }
}

TEST(BoundingBoxD4, EqualityNeedsBothCentreAndExtents) {
    const BoundingBoxD4 box = FromCenterExtents({1, 2, 3}, {4, 5, 6});
    const BoundingBoxD4 copy = box;
    // Each of these two differs from box by one unit in the z of one vector, so a comparison that
    // skips a vector or its last component fails.
    const BoundingBoxD4 otherCenter = FromCenterExtents({1, 2, 4}, {4, 5, 6});
    const BoundingBoxD4 otherExtents = FromCenterExtents({1, 2, 3}, {4, 5, 7});
    EXPECT_TRUE(box == copy);
    EXPECT_FALSE(box != copy);
    EXPECT_TRUE(box.Equals(copy));
    for (const BoundingBoxD4& other : {otherCenter, otherExtents}) {
        EXPECT_FALSE(box == other);
        EXPECT_TRUE(box != other);
        EXPECT_FALSE(box.Equals(other));
    }
    // Anything that is not a box is unequal, without an error.
    EXPECT_FALSE(box.Equals(LogicVector3(1, 2, 3)));
    EXPECT_FALSE(box.Equals(nullptr));
    EXPECT_FALSE(box.Equals(std::optional<BoundingBoxD4>{}));
    // An optional that holds a box is compared by that box, while an empty one equals no box.
    EXPECT_TRUE(box.Equals(std::optional<BoundingBoxD4>{copy}));
    EXPECT_FALSE(box.Equals(std::optional<BoundingBoxD4>{otherExtents}));
}

TEST(BoundingBoxD4, EqualBoxesHashEquallyFromTheVectorHashes) {
    const BoundingBoxD4 box = FromCenterExtents({1, 2, 3}, {-4, 5, kMin});
    const BoundingBoxD4 copy = FromCenterExtents({1, 2, 3}, {-4, 5, kMin});
    EXPECT_EQ(box.GetHashCode(), copy.GetHashCode());
    // The shift is done unsigned because the hash may be negative, and bits pushed past the top
    // are simply dropped.
    const uint32_t shifted = static_cast<uint32_t>(box.Extents().GetHashCode()) << 2;
    EXPECT_EQ(box.GetHashCode(), box.Center().GetHashCode() ^ static_cast<int32_t>(shifted));
}

TEST(BoundingBoxD4, TextFormNamesCentreAndExtents) {
    EXPECT_EQ(FromCenterExtents({1, 2, 3}, {4, 5, 6}).ToString(),
              "Center: [LogicVector3:x=1, y=2, z=3, magnitudeD4=0], Extents: [LogicVector3:x=4, y=5, z=6, "
              "magnitudeD4=0]");
}

// The second and third boxes share a centre, so finding index 2 needs the extents compared as
// well.
TEST(BoundingBoxD4, AListOfBoxesFindsThemByBoxEquality) {
    MOBA::TList<BoundingBoxD4> list;
    list.Add(FromCenterExtents({0, 0, 0}, {1, 1, 1}));
    list.Add(FromCenterExtents({5, 0, 0}, {1, 1, 1}));
    list.Add(FromCenterExtents({5, 0, 0}, {2, 2, 2}));
    EXPECT_EQ(list.IndexOf(FromCenterExtents({5, 0, 0}, {2, 2, 2})), 2);
    EXPECT_FALSE(list.Contains(FromCenterExtents({5, 0, 0}, {3, 3, 3})));
    EXPECT_TRUE(list.Remove(FromCenterExtents({5, 0, 0}, {1, 1, 1})));
    EXPECT_EQ(list.Count(), 2);
    // Removing index 1 closes the gap, so the former third box now sits there.
    EXPECT_EQ(list[1], FromCenterExtents({5, 0, 0}, {2, 2, 2}));
}

}  // namespace
