/*
 * Exercises the MathUtils conversions between D4 integers (10000 to the unit), whole blocks,
 * floats, facings and boxes. Expected values are written out by hand where rounding matters,
 * because the functions differ in how they round: some add half and truncate, some truncate only,
 * and one rounds ties to even. Round trips then show which conversions undo each other and where
 * negative values drift. The vector tests compare whole vectors where results are exact and use
 * small tolerances where angles are involved.
 */
#include "fixedmath/LogicVector3.h"
#include "fixedmath/MathUtils.h"

#include "Printers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

using engine::FloatBox;
using engine::Quat;
using engine::Vec3;
using engine::Vec3Int;
using MOBA::LogicVector3;
using MOBA::MathUtils;

namespace {

constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

}  // namespace

TEST(Conversions, D4ToBlocksAddsHalfABlockThenTruncates) {
    struct Case {
        LogicVector3 vec;
        Vec3Int block;
        LogicVector3 blockPos;
    };
    // For example, 14999 + 5000 = 19999 gives block 1, while -5001 + 5000 = -1 truncates to block
    // 0. In the wrapping row, 2147480000 + 5000 becomes -2147482296, hence block -214748.
    const Case cases[] = {
        {{14999, -5001, -15000}, {1, 0, -1}, {10000, 0, -10000}},
        {{4999, 5000, -14999}, {0, 1, 0}, {0, 10000, 0}},
        {{14999, 15000, -5001}, {1, 2, 0}, {10000, 20000, 0}},
        {{-15000, -15000, -15000}, {-1, -1, -1}, {-10000, -10000, -10000}},
        {{-25000, -24999, 0}, {-2, -1, 0}, {-20000, -10000, 0}},
        // The addition of 5000 wraps in 32 bits.
        {{2147480000, kMin32, -10000}, {-214748, -214747, 0}, {-2147480000, -2147470000, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MathUtils::LogicVector3ToVector3Int(c.vec), c.block) << c.vec.x;
        EXPECT_EQ(MathUtils::LogicVector3_D4_ToVector3Int(c.vec), c.block) << c.vec.x;
        EXPECT_EQ(MathUtils::LogicVector3ToLogicBlockPos(c.vec), c.blockPos) << c.vec.x;
        // This overload takes a single component, so checking it against x is enough to tie it to
        // the vector forms.
        EXPECT_EQ(MathUtils::Logic3IntToVector3Int(c.vec.x), c.block.x) << c.vec.x;
    }
}

TEST(Conversions, FloorToBlockPosTruncatesTowardZero) {
    // No half block is added here, so 19999 stays in block 1 and both -1 and -9999 would land on
    // 0. The result is the block's D4 position, not its index.
    EXPECT_EQ(MathUtils::FloorToLogicBlockPos({19999, -1, -19999}), LogicVector3(10000, 0, -10000));
    EXPECT_EQ(MathUtils::FloorToLogicBlockPos({10000, -10000, 0}), LogicVector3(10000, -10000, 0));
    EXPECT_EQ(MathUtils::FloorToLogicBlockPos({kMax32, kMin32, 9999}), LogicVector3(2147480000, -2147480000, 0));
}

TEST(Conversions, BlocksToD4AndFloats) {
    EXPECT_EQ(MathUtils::Vector3IntToLogicVector3({1, -2, 3}), LogicVector3(10000, -20000, 30000));
    // The product wraps in 32 bits.
    EXPECT_EQ(MathUtils::Vector3IntToLogicVector3({214749, 0, 0}).x, static_cast<int32_t>(2147490000u));

    // Past 2^24 the integer is rounded to the nearest float, ties to even: 16777217 becomes
    // 16777216 and -16777219 becomes -16777220.
    EXPECT_EQ(MathUtils::Vector3IntToVector3(1, -2, 16777217), (Vec3{1.0f, -2.0f, 16777216.0f}));
    EXPECT_EQ(MathUtils::Vector3IntToVector3(Vec3Int{3, 4, -16777219}), (Vec3{3.0f, 4.0f, -16777220.0f}));
    EXPECT_EQ(MathUtils::Vector3IntToFloat(kMax32), 2147483648.0f);

    // A block of 0 and up round-trips through D4; a negative one does not,
    // since the conversion back truncates toward zero (-10000 + 5000 gives 0).
    for (int32_t b : {0, 1, 7, 214747}) {
        // 214747 is the largest block that survives the trip. Block 214748 is 2147480000 in D4,
        // and adding 5000 to that wraps to a negative number.
        const Vec3Int block{b, b, b};
        EXPECT_EQ(MathUtils::LogicVector3ToVector3Int(MathUtils::Vector3IntToLogicVector3(block)), block) << b;
    }
    // Each negative block comes back one nearer to zero: -20000 + 5000 = -15000 truncates to -1.
    EXPECT_EQ(MathUtils::LogicVector3ToVector3Int(MathUtils::Vector3IntToLogicVector3({-1, -2, -3})),
              (Vec3Int{0, -1, -2}));
}

TEST(Conversions, FloatsToD4TruncateAndClamp) {
    struct Case {
        float in;
        int32_t out;
    };
    // One million times 10000 is 1e10, far outside 32 bits, so it clamps by sign. Infinity does
    // not follow that rule: both signs give the minimum.
    const Case cases[] = {
        {0.00015f, 1},  // the product is 1.5000001
        {-0.5f, -5000},
        {-0.00009f, 0},
        {1000000.0f, kMax32},
        {-1000000.0f, kMin32},
        {kInf, kMin32},
        {-kInf, kMin32},
        {kNaN, 0},
    };
    for (const Case& c : cases) {
        const LogicVector3 v = MathUtils::Vector3ToLogicVector3({c.in, c.in, c.in});
        EXPECT_EQ(v, LogicVector3(c.out, c.out, c.out)) << c.in;
        // FromFloat and Vector3ToLogicVector3 must agree on each row, including the clamped ones.
        EXPECT_EQ(v, LogicVector3::FromFloat(Vec3{c.in, c.in, c.in})) << c.in;
    }
    // The engine's vector is the default float form of a LogicVector3.
    const Vec3 back = LogicVector3(15000, -1, 0).ToFloat();
    EXPECT_EQ(back, (Vec3{1.5f, -1.0f / 10000.0f, 0.0f}));
}

TEST(Conversions, FloatsToBlocks) {
    struct Case {
        float in;
        // Adds 0.5 and truncates toward zero, so negatives lean upward: -1.6 + 0.5 = -1.1 gives
        // -1.
        int32_t plusHalf;  // FloatToVector3Int
        // Rounds to the nearest integer with ties to the even one, so 1.5 and 2.5 both give 2.
        int32_t even;      // Vector3ToVector3Int
    };
    const float belowHalf = std::nextafter(0.5f, 0.0f);
    const Case cases[] = {
        {1.5f, 2, 2},      {2.5f, 3, 2},   {0.5f, 1, 0},       {-0.5f, 0, 0},       {-0.7f, 0, -1},
        {-1.5f, -1, -2},   {-1.6f, -1, -2}, {belowHalf, 1, 0},  // adding 0.5 rounds up to 1.0
        {3e9f, kMax32, kMax32}, {kInf, kMin32, kMin32}, {kNaN, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MathUtils::FloatToVector3Int(c.in), c.plusHalf) << c.in;
        EXPECT_EQ(MathUtils::Vector3ToVector3Int({c.in, 0.0f, c.in}), (Vec3Int{c.even, 0, c.even})) << c.in;
    }
    EXPECT_EQ(MathUtils::Vector3ToVector3Int({0.5f, 1.5f, 2.5f}), (Vec3Int{0, 2, 2}));
}

TEST(Conversions, ThreeDecimalValues) {
    struct ToD4 {
        float in;
        int32_t out;
    };
    // The value is cut to thousandths and then multiplied by 10, so the last D4 digit is 0. -1.0
    // gives -9990 because a small amount is added before the cut, leaving -999 thousandths. The
    // 1e9 row clamps to 2147483647, and ten times that wraps to -10.
    const ToD4 toD4[] = {
        {1.234f, 12340}, {1.0f, 10000}, {0.001f, 10},     {0.0005f, 0},     {0.1f, 1000},
        {-1.0f, -9990},  {-0.5f, -4990}, {0.0f, 0},       {1e9f, -10}, {kNaN, 0},  // 1e12 clamps, then x 10 wraps
    };
    for (const ToD4& c : toD4) EXPECT_EQ(MathUtils::FloatD3ToIntD4(c.in), c.out) << c.in;

    struct ToFloat {
        int32_t in;
        float out;
    };
    // The last D4 digit is dropped toward zero in both directions: 12345 and 12340 both read as
    // 1.234, and -9 becomes 0.
    const ToFloat toFloat[] = {
        {12345, 1.234f}, {-12345, -1.234f}, {9, 0.0f}, {-9, 0.0f}, {10000, 1.0f}, {12340, 1.234f},
    };
    for (const ToFloat& c : toFloat) EXPECT_EQ(MathUtils::IntD4ToFloatD3(c.in), c.out) << c.in;

    // Three decimals survive a round trip.
    for (int32_t d3 = -3000; d3 <= 3000; d3 += 7) {
        // d3 counts thousandths, so multiplying by 10 gives a D4 value with nothing to lose in the
        // drop to three decimals.
        const int32_t d4 = d3 * 10;
        const int32_t back = MathUtils::FloatD3ToIntD4(MathUtils::IntD4ToFloatD3(d4));
        if (d3 >= 0) {
            EXPECT_EQ(back, d4) << d3;
        } else {
            EXPECT_EQ(back, d4 + 10) << d3;  // the added 0.0001 moves negatives toward zero
        }
    }
}

TEST(Conversions, FacingsTurnYawZeroTowardForwardAndNinetyTowardRight) {
    struct Case {
        int32_t yaw;
        LogicVector3 dir;
    };
    // Yaw is in ten-thousandths of a degree, so 900000 is a quarter turn. Values outside one turn,
    // such as -900000 and 5400000, must still give the matching direction.
    const Case cases[] = {
        {0, {0, 0, 10000}},          {900000, {10000, 0, 0}},  {1800000, {0, 0, -10000}},
        {2700000, {-10000, 0, 0}},   {3600000, {0, 0, 10000}}, {-900000, {-10000, 0, 0}},
        {5400000, {0, 0, -10000}},  // past 450 degrees the angle goes negative, the direction stays right
    };
    for (const Case& c : cases) EXPECT_EQ(MathUtils::FaceToDir({0, c.yaw, 0}), c.dir) << c.yaw;
    // Only the yaw counts.
    EXPECT_EQ(MathUtils::FaceToDir({123, 900000, -7}), LogicVector3(10000, 0, 0));

    EXPECT_EQ(MathUtils::LogicDirToFace(LogicVector3::forward), LogicVector3(0, 0, 0));
    struct Face {
        LogicVector3 dir;
        int32_t yaw;
    };
    // The last two rows share a yaw although their lengths and heights differ, so only the ratio
    // of x to z matters.
    const Face faces[] = {{LogicVector3::right, 900000},
                          {LogicVector3::back, 1800000},
                          {LogicVector3::left, 2700000},
                          {{10000, 0, 10000}, 450000},
                          {{30000, 5000, 30000}, 450000}};
    for (const Face& f : faces) {
        const LogicVector3 face = MathUtils::LogicDirToFace(f.dir);
        EXPECT_EQ(face.x, 0);
        EXPECT_EQ(face.z, 0);
        // The tolerance of 2 is 0.0002 degrees.
        EXPECT_NEAR(face.y, f.yaw, 2) << f.dir.x << "," << f.dir.z;
    }

    // For level directions the two are inverse up to rounding.
    for (int32_t deg = 0; deg < 360; deg += 10) {
        LogicVector3 dir{10000, 0, 0};
        // Rotate takes tenths of a degree, unlike the faces, which use ten-thousandths. It also
        // turns from x toward z, whereas yaw grows from z toward x; the round trip does not depend
        // on that, since it compares directions only.
        dir.Rotate(deg * 10);
        const LogicVector3 again = MathUtils::FaceToDir(MathUtils::LogicDirToFace(dir));
        EXPECT_NEAR(again.x, dir.x, 3) << deg;
        EXPECT_EQ(again.y, 0);
        EXPECT_NEAR(again.z, dir.z, 3) << deg;
    }
}

TEST(Conversions, RotationToFaceMeasuresFromRightNotFromForward) {
    EXPECT_EQ(MathUtils::RoationToFace(Quat::Identity()), LogicVector3(0, 900000, 0));

    // Turning the facing back into a direction exchanges x and z of the
    // rotation's own forward.
    for (float deg = 0.0f; deg < 360.0f; deg += 20.0f) {
        const Quat q = Quat::FromAxisAngle(Vec3::Up(), deg);
        const Vec3 own = q * Vec3::Forward();
        const LogicVector3 face = MathUtils::RoationToFace(q);
        // The yaw must come back within one turn, with 0 included and 3600000 excluded.
        EXPECT_GE(face.y, 0);
        EXPECT_LT(face.y, 3600000);
        const LogicVector3 dir = MathUtils::FaceToDir(face);
        // For the identity rotation the forward is (0, 0, 1), the face is 900000 and the direction
        // is (10000, 0, 0), so the rotation's z shows up in x.
        EXPECT_NEAR(dir.x, own.z * 10000.0f, 3) << deg;
        EXPECT_NEAR(dir.z, own.x * 10000.0f, 3) << deg;
    }
}

TEST(Conversions, PerComponentOperations) {
    EXPECT_EQ(MathUtils::Neg({1, -2, kMin32}), LogicVector3(-1, 2, kMin32));
    EXPECT_EQ(MathUtils::AbsD4(LogicVector3{-5, 6, kMin32}), LogicVector3(5, 6, kMin32));

    const LogicVector3 v{7, 8, 9};
    const Vec3 f{0.5f, -1.5f, 2.5f};
    struct Case {
        int32_t index;
        int32_t d4;
        float fl;
    };
    // Indexes 3 and -1 lie outside the vector: reading gives 0 and writing changes nothing.
    const Case cases[] = {{0, 7, 0.5f}, {1, 8, -1.5f}, {2, 9, 2.5f}, {3, 0, 0.0f}, {-1, 0, 0.0f}};
    for (const Case& c : cases) {
        EXPECT_EQ(MathUtils::GetAt(v, c.index), c.d4) << c.index;
        EXPECT_EQ(MathUtils::GetAt(f, c.index), c.fl) << c.index;

        LogicVector3 w = v;
        MathUtils::SetAt(w, c.index, 100);
        Vec3 g = f;
        MathUtils::SetAt(g, c.index, 100.0f);
        for (int32_t k = 0; k < 3; ++k) {
            // For an index outside 0 to 2 no k matches, so this demands that all three components
            // are unchanged.
            EXPECT_EQ(MathUtils::GetAt(w, k), k == c.index ? 100 : MathUtils::GetAt(v, k)) << c.index;
            EXPECT_EQ(MathUtils::GetAt(g, k), k == c.index ? 100.0f : MathUtils::GetAt(f, k)) << c.index;
        }
    }

    const Vec3 a = MathUtils::Abs(Vec3{-0.0f, -kInf, 3.0f});
    // -0.0f compares equal to 0.0f, so only the sign bit can show that Abs cleared it.
    EXPECT_FALSE(std::signbit(a.x));
    EXPECT_EQ(a.y, kInf);
    EXPECT_EQ(a.z, 3.0f);
}

TEST(Conversions, ExtendToIntGrowsABoxToWholeCorners) {
    struct Case {
        std::string name;
        FloatBox in;
        Vec3 center;
        Vec3 size;
    };
    // The input is a centre and half sizes, while the expected size is the full width. The lower
    // corner goes down to a whole number and the upper one goes up: -0.3 with half size 0.1 spans
    // -0.4 to -0.2, which grows to -1 to 0, so centre -0.5 and size 1. Corners already whole stay
    // put, and a flat side at 0 keeps size 0.
    const Case cases[] = {
        {"quarter box", {{0.5f, 0.5f, 0.5f}, {0.25f, 0.25f, 0.25f}}, {0.5f, 0.5f, 0.5f}, {1.0f, 1.0f, 1.0f}},
        {"whole corners", {{0.5f, 1.0f, -2.0f}, {1.5f, 2.0f, 1.0f}}, {0.5f, 1.0f, -2.0f}, {3.0f, 4.0f, 2.0f}},
        {"negative side", {{-0.3f, -2.6f, 0.0f}, {0.1f, 0.2f, 0.0f}}, {-0.5f, -2.5f, 0.0f}, {1.0f, 1.0f, 0.0f}},
        {"straddling zero", {{0.0f, 0.1f, 0.0f}, {0.5f, 0.5f, 1.25f}}, {0.0f, 0.0f, 0.0f}, {2.0f, 2.0f, 4.0f}},
    };
    for (const Case& c : cases) {
        const FloatBox out = MathUtils::ExtendToInt(c.in);
        EXPECT_EQ(out.center, c.center) << c.name;
        EXPECT_EQ(out.Size(), c.size) << c.name;
        EXPECT_EQ(out, FloatBox::FromCenterSize(c.center, c.size)) << c.name;
    }
}
