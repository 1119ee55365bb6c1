/*
 * Checks the oriented box in its two forms, D4 integers with a scale of 10000 and floats. Setting
 * a box stores its fields and derives eight corners from them in a fixed numbering, and the
 * extreme points, front face and outline are then read from those corners. Direct writes to a
 * field do not refresh the corners, so every change has to go through Set. Much of the work lies
 * in pinning down details that callers can observe: truncation, 32-bit wrapping, strict or
 * inclusive borders, and what is left behind when the corner array is too short. The last part
 * compares both forms and covers conversion, drawing and hashing.
 */
#include "ShapeTestSupport.h"

#include "collision/CornerTable.h"
#include "platform/base/Errors.h"
#include "platform/engine/Rendering.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

using namespace shapes_test;

namespace {

// The fixed numbering: signs along (_axisX, _axisY, _axisZ) of each corner.
constexpr int kSigns[8][3] = {{+1, +1, +1}, {+1, -1, +1}, {+1, -1, -1}, {+1, +1, -1},
                              {-1, +1, -1}, {-1, -1, -1}, {-1, -1, +1}, {-1, +1, +1}};

// On the world axes a corner is the centre plus or minus half the size. Corner 1 has the signs (+,
// -, +), so it lies at (100 + 10000, 200 - 20000, 300 + 30000).
TEST(OrientedBoxD4, CornersFollowTheFixedNumbering) {
    // Different half sizes on each axis, so every sign shows.
    const OBBD4 box = WorldBoxD4({100, 200, 300}, {20000, 40000, 60000});
    ASSERT_EQ(box._vertexs.size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(box._vertexs[i], LogicVector3(100 + kSigns[i][0] * 10000, 200 + kSigns[i][1] * 20000,
                                                300 + kSigns[i][2] * 30000))
            << "corner " << i;
}

// The divisor 20000 combines the axis scale of 10000 with the factor 2 for half a size. For x of
// corner 0: 7071 * 20000 - 7071 * 40000 = -141420000, divided by 20000 is -7071, plus the centre 5
// gives -7066.
TEST(OrientedBoxD4, CornersOfATurnedBoxUseEachAxisTimesItsSize) {
    // Slanted, non-unit axes: each corner is C + (sX*X + sY*Y + sZ*Z) / 20000.
    const LogicVector3 ax{7071, 0, 7071}, ay{0, 10000, 0}, az{-7071, 1000, 7071};
    const LogicVector3 size{20000, 6000, 40000};
    const LogicVector3 c{5, -7, 11};
    const OBBD4 box = TurnedBoxD4(ax, ay, az, c, size);
    for (int i = 0; i < 8; ++i) {
        auto comp = [&](int32_t a, int32_t b, int32_t z) {
            // The three products are summed before the single division. Dividing each one
            // separately would truncate up to three times and could give another corner.
            const int64_t s = kSigns[i][0] * int64_t{a} * size.x + kSigns[i][1] * int64_t{b} * size.y +
                              kSigns[i][2] * int64_t{z} * size.z;
            return static_cast<int32_t>(s / 20000);
        };
        EXPECT_EQ(box._vertexs[i], LogicVector3(c.x + comp(ax.x, ay.x, az.x), c.y + comp(ax.y, ay.y, az.y),
                                                c.z + comp(ax.z, ay.z, az.z)))
            << "corner " << i;
    }
}

// Halves are truncated before the centre is added, so rounding goes toward the centre on both
// sides. The products are kept in 32 bits: 214748 * 10000 = 2147480000 still fits, while 214749 *
// 10000 wraps to -2147477296, and divided by 20000 that is -107373.
TEST(OrientedBoxD4, CornerValuesTruncateTowardTheCentreAndWrap) {
    struct Case {
        const char* what;
        LogicVector3 center, size, offset;
        LogicVector3 corner0, corner5;
    };
    const Case cases[] = {
        {"odd size 3 gives +-1", {0, 0, 0}, {3, 20000, 10000}, {0, 0, 0}, {1, 10000, 5000}, {-1, -10000, -5000}},
        {"centre offset moves the centre",
         {10000, 0, 0},
         {20000, 20000, 20000},
         {0, 5000, 0},
         {20000, 15000, 10000},
         {0, -5000, -10000}},
        {"largest size that does not wrap", {0, 0, 0}, {214748, 0, 0}, {0, 0, 0}, {107374, 0, 0}, {-107374, 0, 0}},
        {"one more wraps", {0, 0, 0}, {214749, 0, 0}, {0, 0, 0}, {-107373, 0, 0}, {107373, 0, 0}},
        {"negative size flips the corners", {0, 0, 0}, {-20000, 0, 0}, {0, 0, 0}, {-10000, 0, 0}, {10000, 0, 0}},
    };
    for (const auto& c : cases) {
        OBBD4 box;
        box.Set(c.center, c.size, c.offset);
        // Center() includes the offset, so it differs from the stored centre as soon as an offset
        // is set.
        EXPECT_EQ(box.Center(), c.center + c.offset) << c.what;
        EXPECT_EQ(box._vertexs[0], c.corner0) << c.what;
        EXPECT_EQ(box._vertexs[5], c.corner5) << c.what;
        // The extreme points are simply corners 0 and 5. With a negative size the maximum is
        // therefore smaller than the minimum, and nothing sorts them.
        EXPECT_EQ(box.GetMaxPoint(), c.corner0) << c.what;
        EXPECT_EQ(box.GetMinPoint(), c.corner5) << c.what;
    }
}

// Centre plus offset follows the same 32-bit wrapping as the corners: 2147483647 + 1 becomes the
// smallest value.
TEST(OrientedBoxD4, CentreWrapsInThirtyTwoBits) {
    OBBD4 box;
    box.Set({2147483647, 0, 0}, {0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(box.Center(), LogicVector3(-2147483647 - 1, 0, 0));
}

// A new D4 box has zero axes, not the world axes, but its corner array already has eight entries.
// Set relies on that length and fills the entries in place.
TEST(OrientedBoxD4, ANewBoxIsAllZeroAndCornersAreRecomputedOnlyBySet) {
    OBBD4 box;
    EXPECT_EQ(box._vertexs.size(), 8u);
    for (const auto& v : box._vertexs) EXPECT_EQ(v, LogicVector3::zero);
    EXPECT_EQ(box._axisX, LogicVector3::zero);
    EXPECT_EQ(box._size, LogicVector3::zero);

    box.Set({0, 0, 0}, {20000, 20000, 20000}, {0, 0, 0});
    // The address is kept to show later that Set did not allocate a new array.
    const LogicVector3* storage = box._vertexs.data();
    box._center = {50000, 0, 0};  // a direct write leaves the corners stale
    EXPECT_EQ(box.Center(), LogicVector3(50000, 0, 0));
    EXPECT_EQ(box._vertexs[0], LogicVector3(10000, 10000, 10000));

    box.Set({50000, 0, 0}, {20000, 20000, 20000}, {0, 0, 0});
    EXPECT_EQ(box._vertexs.data(), storage) << "Set reuses the corner array";
    EXPECT_EQ(box._vertexs[0], LogicVector3(60000, 10000, 10000));
}

// Quarter turn about y: the first axis points along +z.
OBBD4 QuarterTurnedD4() {
    return TurnedBoxD4({0, 0, 10000}, {0, 10000, 0}, {-10000, 0, 0}, {0, 0, 0}, {20000, 10000, 40000});
}

// Corner 5 has three minus signs. The third axis points along -x with a half size of 20000, so its
// minus sign yields x = +20000 for the minimum point, and corner 0 gives -20000 for the maximum.
TEST(OrientedBoxD4, MinAndMaxPointsAreCornersFiveAndZeroEvenWhenTurned) {
    const OBBD4 box = QuarterTurnedD4();
    EXPECT_EQ(box.GetMinPoint(), LogicVector3(20000, -5000, -10000));
    EXPECT_EQ(box.GetMaxPoint(), LogicVector3(-20000, 5000, 10000));
    // With minimum and maximum swapped in x, the interval test fails even for the box against
    // itself. The overlap test is meant for boxes that lie along the world axes.
    EXPECT_FALSE(box.AxisymmetricIntersects(box));

    // The float box, turned the same way, does return the smallest and largest coordinates: x runs
    // from -2 to 2. The two forms thus differ for turned boxes.
    OBB floatBox;
    floatBox.Set(V3{0, 0, 1}, V3{0, 1, 0}, V3{-1, 0, 0}, V3{0, 0, 0}, V3{2, 1, 4}, V3{0, 0, 0});
    EXPECT_EQ(floatBox.GetMinPoint(), (V3{-2, -0.5f, -1}));
    EXPECT_EQ(floatBox.GetMaxPoint(), (V3{2, 0.5f, 1}));
}

// The direction has no influence on the result. Corners 0, 1, 6 and 7 are the four with a plus
// sign on the third axis, here z = 60000 / 2 = 30000.
TEST(OrientedBoxD4, FrontPointsAreCopiesOfTheForwardFace) {
    OBBD4 box = WorldBoxD4({0, 0, 0}, {20000, 40000, 60000});
    for (const LogicVector3 dir : {LogicVector3::zero, LogicVector3::back, LogicVector3{123, -4, 5}}) {
        auto front = box.GetFrontPoints(dir);
        ASSERT_EQ(front.size(), 4u);
        EXPECT_EQ(front[0], box._vertexs[0]);
        EXPECT_EQ(front[1], box._vertexs[1]);
        EXPECT_EQ(front[2], box._vertexs[6]);
        EXPECT_EQ(front[3], box._vertexs[7]);
        for (const auto& p : front) EXPECT_EQ(p.z, 30000);
        // Changing a returned point must not move the box, so the points have to be copies.
        front[0] = {9, 9, 9};
        EXPECT_EQ(box._vertexs[0], LogicVector3(10000, 20000, 30000));
    }
}

// Points on a face count as inside, unlike in the overlap tests. The half size is truncated, so a
// size of 3 reaches only from -1 to 1 and the point at 2 is outside.
TEST(OrientedBoxD4, ContainsTestsTheWorldAlignedBoxFacesIncluded) {
    const OBBD4 box = WorldBoxD4({0, 0, 0}, {20000, 20000, 20000});
    const OBBD4 thin = WorldBoxD4({0, 0, 0}, {3, 20000, 20000});
    // With the offset, the box is centred at x = 100000, and its base centre at 0 is no longer
    // inside.
    OBBD4 offset;
    offset.Set({0, 0, 0}, {20000, 20000, 20000}, {100000, 0, 0});
    struct Case {
        const OBBD4* box;
        LogicVector3 point;
        bool inside;
    };
    const Case cases[] = {
        {&box, {0, 0, 0}, true},         {&box, {10000, 0, 0}, true},   {&box, {10001, 0, 0}, false},
        {&box, {-10000, 10000, -10000}, true}, {&box, {0, -10001, 0}, false}, {&box, {0, 0, 10001}, false},
        {&thin, {1, 0, 0}, true},        {&thin, {-1, 0, 0}, true},     {&thin, {2, 0, 0}, false},
        {&thin, {-2, 0, 0}, false},      {&offset, {100000, 0, 0}, true}, {&offset, {0, 0, 0}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.box->Contains(c.point), c.inside) << testing::PrintToString(c.point);

    // Inside the turned box (which spans x +-20000), but not in the box of
    // the same size on the world axes (x +-10000): the axes are not used.
    EXPECT_FALSE(QuarterTurnedD4().Contains({15000, 0, 0}));
}

// Boxes that merely touch do not overlap. Each half size is 5000, so centres 10000 apart share a
// face, while 9999 apart they overlap by one unit.
TEST(OrientedBoxD4, AxisymmetricOverlapIsStrict) {
    const OBBD4 a = WorldBoxD4({0, 0, 0}, {10000, 10000, 10000});
    struct Case {
        LogicVector3 otherCenter;
        bool overlap;
    };
    const Case cases[] = {
        {{10000, 0, 0}, false}, {{9999, 0, 0}, true},  {{-10000, 0, 0}, false}, {{0, 9999, 0}, true},
        {{0, 10000, 0}, false}, {{0, 0, -9999}, true}, {{0, 0, 10000}, false},  {{0, 0, 0}, true},
    };
    for (const auto& c : cases) {
        const OBBD4 b = WorldBoxD4(c.otherCenter, {10000, 10000, 10000});
        EXPECT_EQ(a.AxisymmetricIntersects(b), c.overlap) << testing::PrintToString(c.otherCenter);
        // Both directions are tested because the result must not depend on which box asks.
        EXPECT_EQ(b.AxisymmetricIntersects(a), c.overlap) << testing::PrintToString(c.otherCenter);
    }
}

// Only x and z matter here, so a circle far above or below the box still hits. The gap to the
// footprint must be smaller than the radius; equal is a miss, and so radius 0 misses even when the
// centre is inside.
TEST(OrientedBoxD4, CircleReachesTheFootprintStrictly) {
    const OBBD4 box = WorldBoxD4({0, 0, 0}, {20000, 20000, 20000});
    OBBD4 shifted;
    shifted.Set({0, 0, 0}, {20000, 20000, 20000}, {100000, 0, 0});
    struct Case {
        const char* what;
        const OBBD4* box;
        LogicVector3 center;
        int64_t radius;
        bool hit;
    };
    // Off a corner the gap is taken diagonally: 13000 - 10000 = 3000 and 14000 - 10000 = 4000 give
    // a length of 5000, which is not below a radius of 5000 but is below 5001.
    const Case cases[] = {
        {"5000 beyond a face, touching", &box, {15000, 0, 0}, 5000, false},
        {"5000 beyond a face, reaching", &box, {15000, 0, 0}, 5001, true},
        {"beyond the -z face", &box, {0, 0, -15000}, 5001, true},
        {"off a corner", &box, {13000, 0, 14000}, 5000, false},  // gap (3000, 4000) is 5000 long
        {"off a corner, reaching", &box, {13000, 0, 14000}, 5001, true},
        {"centre inside, radius 1", &box, {0, 0, 0}, 1, true},
        {"centre inside, radius 0", &box, {0, 0, 0}, 0, false},
        {"far above counts as inside", &box, {0, 1000000, 0}, 1, true},
        {"far below counts as inside", &box, {5000, -1000000, 0}, 1, true},
        {"the offset centre counts", &shifted, {100000, 0, 0}, 1, true},
        {"not the base centre", &shifted, {0, 0, 0}, 1, false},
    };
    for (const auto& c : cases) EXPECT_EQ(OBBD4::AABBIntersectsCircle(*c.box, c.center, c.radius), c.hit) << c.what;
}

// The sphere test also counts the height, and its length comes from an approximate D4 calculation.
// A true gap of 99 reads as 0, so radius 1 hits, whereas a gap of 100 reads as 129 and needs a
// radius of 130. A more exact root would change these answers, for instance to a hit at radius
// 129.
TEST(OrientedBoxD4, SphereGapsShorterThanOneHundredReadZero) {
    const OBBD4 box = WorldBoxD4({0, 0, 0}, {20000, 20000, 20000});
    struct Case {
        const char* what;
        LogicVector3 center;
        int64_t radius;
        bool hit;
    };
    const Case cases[] = {
        {"99 beyond a face", {10099, 0, 0}, 1, true},
        {"100 beyond reads 129", {10100, 0, 0}, 129, false},
        {"100 beyond reads 129, reaching", {10100, 0, 0}, 130, true},
        {"above the box: the height counts", {0, 15000, 0}, 5000, false},
        {"above the box, reaching", {0, 15000, 0}, 5001, true},
        {"centre inside, radius 0", {0, 0, 0}, 0, false},
        {"centre inside, radius 1", {0, 0, 0}, 1, true},
    };
    for (const auto& c : cases) EXPECT_EQ(OBBD4::AABBIntersectsSphere(box, c.center, c.radius), c.hit) << c.what;
}

// The corners are written in order, one by one, so the error comes only when corner 3 is reached.
// The box is left with its new fields and the three corners that fit, not with its old state.
TEST(OrientedBoxD4, TooFewCornersIsAnIndexError) {
    OBBD4 box;
    box._vertexs.resize(3);
    EXPECT_THROW(box.Set({0, 0, 0}, {20000, 20000, 20000}, {7, 0, 0}), OutOfRangeError);
    // The fields are stored and the corners that fit are written.
    EXPECT_EQ(box._center, LogicVector3(0, 0, 0));
    EXPECT_EQ(box._centerOffset, LogicVector3(7, 0, 0));
    EXPECT_EQ(box._size, LogicVector3(20000, 20000, 20000));
    // The offset of 7 is already part of these corners: 0 + 7 + 10000 = 10007.
    EXPECT_EQ(box._vertexs[0], LogicVector3(10007, 10000, 10000));
    EXPECT_EQ(box._vertexs[2], LogicVector3(10007, -10000, -10000));

    // The maximum needs only corner 0 and still works. The minimum needs corner 5, and the front
    // face needs 6 and 7, so both fail.
    EXPECT_EQ(box.GetMaxPoint(), LogicVector3(10007, 10000, 10000));
    EXPECT_THROW(box.GetMinPoint(), OutOfRangeError);
    EXPECT_THROW(box.GetFrontPoints(LogicVector3::zero), OutOfRangeError);
    const OBBD4 whole = WorldBoxD4({0, 0, 0}, {10000, 10000, 10000});
    // The overlap test reads both extreme points of both boxes, so a short array on either side is
    // enough to make it fail.
    EXPECT_THROW(box.AxisymmetricIntersects(whole), OutOfRangeError);
    EXPECT_THROW(whole.AxisymmetricIntersects(box), OutOfRangeError);
}

// The constructor takes only a centre and a size and fills in the world axes with no offset. The
// half sizes are 1, 2 and 3 and exact in float, so the corners can be compared for equality.
TEST(OrientedBoxFloat, CornersFollowTheFixedNumbering) {
    const OBB box(V3{1, 2, 3}, V3{2, 4, 6});
    EXPECT_EQ(box._axisX, V3::Right());
    EXPECT_EQ(box._axisY, V3::Up());
    EXPECT_EQ(box._axisZ, V3::Forward());
    EXPECT_EQ(box._centerOffset, V3::Zero());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(box._vertexs[i], (V3{1.0f + kSigns[i][0], 2.0f + 2.0f * kSigns[i][1], 3.0f + 3.0f * kSigns[i][2]}))
            << "corner " << i;
    EXPECT_EQ(box.GetMinPoint(), (V3{0, 0, 0}));
    EXPECT_EQ(box.GetMaxPoint(), (V3{2, 4, 6}));
}

TEST(OrientedBoxFloat, CornerSumsRunXYThenZThenHalveThenAddTheCentre) {
    // Along x the three terms are 1e8, -1e8 and 1: summed as (X + Y) + Z
    // they give 1, as X + (Y + Z) they would give 0.
    OBB box;
    // Around 1e8 neighbouring floats are 8 apart, so adding 1 to -1e8 first would lose it. Corner
    // 3 has a minus sign on the third axis, hence -1 / 2 = -0.5.
    box.Set(V3{1, 0, 0}, V3{-1, 0, 0}, V3{1, 0, 0}, V3{0, 0, 0}, V3{1e8f, 1e8f, 1}, V3{0, 0, 0});
    EXPECT_EQ(box._vertexs[0].x, 0.5f);
    EXPECT_EQ(box._vertexs[3].x, -0.5f);
}

// Each field is multiplied by 10000 and cut off toward zero: 0.00019 gives 1, 2.99999 gives 29999
// and the size 0.00038 gives 3.
TEST(OrientedBoxFloat, ConversionToD4TruncatesTheFieldsAndRecomputesCorners) {
    OBB box;
    box.Set(V3{1, 0, 0}, V3{0, 1, 0}, V3{0, 0, 1}, V3{0.00019f, -1.5f, 2.99999f}, V3{0.00038f, 2, 2},
            V3{0, 0, 0});
    const OBBD4 d4 = box.ToObbD4();
    EXPECT_EQ(d4._center, LogicVector3(1, -15000, 29999));
    EXPECT_EQ(d4._axisX, LogicVector3(10000, 0, 0));
    EXPECT_EQ(d4._size, LogicVector3(3, 20000, 20000));
    // From the D4 fields: 1 + 3 * 10000 / 20000 = 2; the float corner
    // (0.00038) would have converted to 3.
    EXPECT_EQ(d4._vertexs[0].x, 2);
}

// Only the fields are taken over, divided by 10000, and the corners are then computed anew in
// float.
TEST(OrientedBoxFloat, SetFromD4ConvertsTheFieldsNotTheCorners) {
    OBBD4 d4;
    d4.Set({7071, 0, 7071}, {0, 10000, 0}, {-7071, 0, 7071}, {15000, -1, 3}, {20000, 10000, 30000}, {0, 2, 0});
    for (auto& v : d4._vertexs) v = {999999, 999999, 999999};  // ignored
    OBB box;
    box.Set(d4);
    EXPECT_EQ(box._center, (V3{1.5f, -1.0f / 10000.0f, 3.0f / 10000.0f}));
    EXPECT_EQ(box._axisX, (V3{7071.0f / 10000.0f, 0, 7071.0f / 10000.0f}));
    EXPECT_EQ(box._size, (V3{2, 1, 3}));
    EXPECT_EQ(box._centerOffset, (V3{0, 2.0f / 10000.0f, 0}));
    // A second box is set from the converted fields, so the corners must match exactly, without a
    // tolerance.
    OBB expected;
    expected.Set(box._axisX, box._axisY, box._axisZ, box._center, box._size, box._centerOffset);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(box._vertexs[i], expected._vertexs[i]) << "corner " << i;
}

// Truncation in D4 costs less than one unit, 0.0001, per coordinate. The tolerance of two units
// leaves room for float rounding on top of that.
TEST(OrientedBoxFloat, D4AndFloatCornersAgreeOnTurnedBoxes) {
    const LogicVector3 axes[][3] = {
        {{10000, 0, 0}, {0, 10000, 0}, {0, 0, 10000}},
        {{7071, 0, 7071}, {0, 10000, 0}, {-7071, 0, 7071}},
        {{8660, 5000, 0}, {-5000, 8660, 0}, {0, 0, 10000}},
    };
    for (const auto& a : axes) {
        const OBBD4 d4 = TurnedBoxD4(a[0], a[1], a[2], {12340, -5670, 8900}, {30000, 12000, 50000});
        OBB f;
        f.Set(d4);
        for (int i = 0; i < 8; ++i) {
            const V3 fromD4 = d4._vertexs[i].ToFloat<V3>();
            EXPECT_NEAR(f._vertexs[i].x, fromD4.x, 2e-4f) << "corner " << i;
            EXPECT_NEAR(f._vertexs[i].y, fromD4.y, 2e-4f) << "corner " << i;
            EXPECT_NEAR(f._vertexs[i].z, fromD4.z, 2e-4f) << "corner " << i;
        }
    }
}

// The same rules as for the D4 circle: height ignored, offset included, gap strictly below the
// radius. The corner case uses 0.49 against a gap of about 0.5, since 1.3 and 1.4 are not exact in
// float and equality would be unreliable.
TEST(OrientedBoxFloat, CircleReachesTheFootprintStrictly) {
    const OBB box(V3{0, 0, 0}, V3{2, 2, 2});
    OBB shifted;
    shifted.Set(V3::Right(), V3::Up(), V3::Forward(), V3{0, 0, 0}, V3{2, 2, 2}, V3{10, 0, 0});
    struct Case {
        const char* what;
        const OBB* box;
        V3 center;
        float radius;
        bool hit;
    };
    const Case cases[] = {
        {"0.5 beyond a face, touching", &box, {1.5f, 0, 0}, 0.5f, false},
        {"0.5 beyond a face, reaching", &box, {1.5f, 0, 0}, 0.5001f, true},
        {"centre inside, radius 0", &box, {0, 0, 0}, 0.0f, false},
        {"centre inside, tiny radius", &box, {0, 0, 0}, 1e-6f, true},
        {"far above counts as inside", &box, {0, 100, 0}, 0.1f, true},
        {"off a corner", &box, {1.3f, 0, 1.4f}, 0.49f, false},
        {"the offset centre counts", &shifted, {10, 0, 0}, 0.1f, true},
        {"not the base centre", &shifted, {0, 0, 0}, 0.1f, false},
    };
    for (const auto& c : cases) EXPECT_EQ(OBB::AABBIntersectsCircle(*c.box, c.center, c.radius), c.hit) << c.what;
}

// One continuous line has to pass along all twelve edges. That cannot be done without repeats, so
// 18 points make 17 segments, of which five run along an edge already drawn.
TEST(OrientedBoxFloat, OutlineIsOneStripAlongAllEdges) {
    const OBB box(V3{0, 0, 0}, V3{2, 4, 6});
    engine::LineStrip line;
    line.SetPointCount(2);
    // The line gets recognisable content first, so the test can tell that hiding only switches it
    // off and leaves the points alone.
    line.SetPoint(0, V3{9, 9, 9});

    box.DrawLine_LineRender(line, false, 0.1f);
    EXPECT_FALSE(line.Enabled());
    ASSERT_EQ(line.PointCount(), 2) << "hiding changes nothing else";
    EXPECT_EQ(line.Point(0), (V3{9, 9, 9}));

    box.DrawLine_LineRender(line, true, 0.1f);
    EXPECT_TRUE(line.Enabled());
    const engine::Rgba blue{0.0f, 0.0f, 1.0f, 1.0f};
    EXPECT_EQ(line.StartColour(), blue);
    EXPECT_EQ(line.EndColour(), blue);
    EXPECT_EQ(line.StartWidth(), 0.1f);
    EXPECT_EQ(line.EndWidth(), 0.1f);
    // The order matters as well as the set of points: swapping two entries could draw a diagonal
    // across a face.
    const int order[18] = {0, 1, 2, 3, 0, 7, 6, 5, 4, 7, 4, 3, 4, 5, 2, 5, 6, 1};
    ASSERT_EQ(line.PointCount(), 18);
    for (int i = 0; i < 18; ++i) EXPECT_EQ(line.Point(i), box._vertexs[order[i]]) << "position " << i;

    // Each of the twelve edges joins two corners that differ in one sign.
    int edges[8][8] = {};
    for (int i = 0; i + 1 < 18; ++i) {
        const int a = order[i], b = order[i + 1];
        int differing = 0;
        for (int k = 0; k < 3; ++k) differing += kSigns[a][k] != kSigns[b][k];
        EXPECT_EQ(differing, 1) << "step " << i;
        // Entries are set in both directions, so an edge drawn twice or backwards still counts
        // once when only the pairs a < b are summed below.
        edges[a][b] = edges[b][a] = 1;
    }
    int distinct = 0;
    for (int a = 0; a < 8; ++a)
        for (int b = a + 1; b < 8; ++b) distinct += edges[a][b];
    EXPECT_EQ(distinct, 12);
}

// The float bits are shifted and combined by exclusive or: 0x3F800000 ^ 0 ^ 0xF0000000 =
// 0xCF800000. The expected values fix the exact hash, so a different mixing order or a logical
// shift would fail.
TEST(OrientedBoxFloat, HashMixesCentreAndSizeBits) {
    // h(1) = 0x3F800000; h(2) << 2 drops out; h(-2) >> 2 is arithmetic: 0xF0000000.
    const OBB a(V3{1, 2, -2}, V3{0, 0, 0});
    EXPECT_EQ(a.GetHashCode(), static_cast<int32_t>(0xCF800000u));
    // Size enters shifted by 2: h(1) << 2 = 0xFE000000.
    const OBB b(V3{0, 0, 0}, V3{1, 0, 0});
    EXPECT_EQ(b.GetHashCode(), static_cast<int32_t>(0xFE000000u));

    OBB turned;
    turned.Set(V3{0, 0, 1}, V3{0, 1, 0}, V3{-1, 0, 0}, V3{1, 2, -2}, V3{0, 0, 0}, V3{5, 5, 5});
    EXPECT_EQ(turned.GetHashCode(), a.GetHashCode()) << "axes and offset do not enter";

    // -0.0f and 0.0f compare equal although their sign bits differ, so boxes that differ only in
    // this must still share a hash.
    const OBB negativeZero(V3{3, 4, 5}, V3{-0.0f, 1, 2});
    const OBB positiveZero(V3{3, 4, 5}, V3{0.0f, 1, 2});
    EXPECT_EQ(negativeZero.GetHashCode(), positiveZero.GetHashCode());
}

// Unlike a new D4 box, the shared zero box has the world axes; only its centre and size are zero.
TEST(OrientedBoxFloat, SharedZeroBoxAndTooFewCorners) {
    EXPECT_EQ(&OBB::Zero, &OBB::Zero);
    EXPECT_EQ(OBB::Zero._center, V3::Zero());
    EXPECT_EQ(OBB::Zero._size, V3::Zero());
    EXPECT_EQ(OBB::Zero._axisX, V3::Right());
    EXPECT_EQ(OBB::Zero._vertexs.size(), 8u);

    OBB box;
    box._vertexs.resize(5);
    EXPECT_THROW(box.Set(V3::Right(), V3::Up(), V3::Forward(), V3{1, 1, 1}, V3{2, 2, 2}, V3{}), OutOfRangeError);
    EXPECT_EQ(box._center, (V3{1, 1, 1}));
    // Five corners fit and are written before the error. Corner 4 has the signs (-, +, -), so
    // around (1, 1, 1) it lies at (0, 2, 0).
    EXPECT_EQ(box._vertexs[4], (V3{0, 2, 0}));
    EXPECT_THROW(box.GetMinPoint(), OutOfRangeError);
    // The float maximum fails too, whereas the D4 form gets by with corner 0 alone.
    EXPECT_THROW(box.GetMaxPoint(), OutOfRangeError);
    engine::LineStrip line;
    // A failed drawing must not leave a half-filled line. Hiding needs no corners and therefore
    // works even on this box.
    EXPECT_THROW(box.DrawLine_LineRender(line, true, 1.0f), OutOfRangeError);
    EXPECT_EQ(line.PointCount(), 0) << "the line is left as it was";
    EXPECT_NO_THROW(box.DrawLine_LineRender(line, false, 1.0f));
}

}  // namespace
