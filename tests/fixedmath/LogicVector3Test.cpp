/*
 * Fixes the integer results of LogicVector3, whose components count ten-thousandths, so 10000
 * stands for 1. Nearly every test walks a table of inputs and expected integers and compares
 * exactly, because another rounding or order of division would already change a digit. The lengths
 * from magnitudeD4 matter beyond their own test: they also decide the normalised and forward
 * vectors and appear in the text form. NormalizeD4, Rotate and ProductD4 change their receiver,
 * while CrossD4 and ForwardOnDir leave it alone.
 */
#include "fixedmath/LogicVector3.h"

#include "Printers.h"
#include "RangeEnds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>

using MOBA::LogicVector3;

namespace {

// A stand-in for the engine's float vector: three public floats.
struct Float3 {
    float x, y, z;
};

TEST(LogicVector3, StaticValuesAndConstruction) {
    struct Case {
        LogicVector3 value;
        int32_t x, y, z;
    };
    const Case cases[] = {
        {LogicVector3::forward, 0, 0, 10000}, {LogicVector3::back, 0, 0, -10000},
        {LogicVector3::right, 10000, 0, 0},   {LogicVector3::left, -10000, 0, 0},
        {LogicVector3::down, 0, -10000, 0},   {LogicVector3::up, 0, 10000, 0},
        {LogicVector3::zero, 0, 0, 0},        {LogicVector3::one, 10000, 10000, 10000},
        {LogicVector3::Zero(), 0, 0, 0},      {LogicVector3::One(), 10000, 10000, 10000},
        {LogicVector3(), 0, 0, 0},            {LogicVector3(1, -2, 3), 1, -2, 3},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value, LogicVector3(c.x, c.y, c.z));

    LogicVector3 v(1, 2, 3);
    const LogicVector3 copy(v);
    // Changing v after the copy shows that the copy holds its own components.
    v.Set(4, 5, 6);
    EXPECT_EQ(copy, LogicVector3(1, 2, 3));
    EXPECT_EQ(v, LogicVector3(4, 5, 6));
    v.Set(copy);
    EXPECT_EQ(v, copy);
    EXPECT_TRUE(v.Equals(copy));
    EXPECT_FALSE(v.Equals(LogicVector3(1, 2, 4)));
    EXPECT_NE(v, LogicVector3(0, 2, 3));
    EXPECT_NE(v, LogicVector3(1, 0, 3));
}

TEST(LogicVector3, RawOperatorsWorkPerComponentAndWrap) {
    const LogicVector3 a(10, -20, kMax32);
    const LogicVector3 b(3, 4, 1);
    struct Case {
        const char* what;
        LogicVector3 got, expected;
    };
    // The z of a is the top of the 32-bit range, so adding 5 wraps to kMin32 + 4. Products keep
    // their low 32 bits: 3 x (2^31 - 1) = 6442450941, less 2^32, is 2147483645. Division truncates
    // toward zero, a zero divisor gives the zero vector, and kMin32 / -1 stays kMin32 because 2^31
    // has no 32-bit form.
    const Case cases[] = {
        {"a + b", a + b, {13, -16, kMin32}},
        {"a - b", a - b, {7, -24, kMax32 - 1}},
        {"a + n", a + 5, {15, -15, kMin32 + 4}},
        {"n + a", 5 + a, {15, -15, kMin32 + 4}},
        {"a - n", a - 5, {5, -25, kMax32 - 5}},
        {"n - a", 5 - a, {-5, 25, kMin32 + 6}},
        {"-a", -a, {-10, 20, -kMax32}},
        {"-min", -LogicVector3(kMin32, 0, 1), {kMin32, 0, -1}},
        {"a * n", a * 3, {30, -60, 2147483645}},
        {"a * 2^32 + 2", b * ((int64_t{1} << 32) + 2), {6, 8, 2}},
        {"a * -2^32", b * -(int64_t{1} << 32), {0, 0, 0}},
        {"a / n", a / 3, {3, -6, 715827882}},
        {"a / -n", LogicVector3(-7, 7, 0) / -2, {3, -3, 0}},
        {"a / 0", a / 0, {0, 0, 0}},
        {"min / -1", LogicVector3(kMin32, 4, -4) / -1, {kMin32, -4, 4}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(LogicVector3, DotTruncatesEachProduct) {
    struct Case {
        LogicVector3 a, b;
        int32_t dot;
    };
    // Each product is divided by 10000 before it is added. In the last row (2^31 - 1)^2 / 10000
    // has the low 32 bits 782972538, and two of these add up to 1565945076.
    const Case cases[] = {
        {{5000, 5000, 5000}, {3, 3, 3}, 3},  // each term 15000 / 10000 = 1, not 4
        {{-1, 0, 0}, {9999, 0, 0}, 0},       // truncates toward zero, not -1
        {{10000, 20000, -30000}, {10000, 10000, 10000}, 0},
        {{30000, 40000, 0}, {30000, 40000, 0}, 250000},
        {{kMax32, kMax32, 0}, {kMax32, kMax32, 0}, 1565945076},  // quotients added in 32 bits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LogicVector3::DotD4(c.a, c.b), c.dot);
        EXPECT_EQ(LogicVector3::DotD4(c.b, c.a), c.dot);
    }
}

TEST(LogicVector3, CrossDividesEachDifferenceOnce) {
    struct Case {
        LogicVector3 a, b, cross;
    };
    // The unit directions fix the handedness: right x up has z = 10000 x 10000 / 10000 = 10000,
    // which is forward, and swapping the operands flips the sign.
    const Case cases[] = {
        {LogicVector3::right, LogicVector3::up, LogicVector3::forward},
        {LogicVector3::up, LogicVector3::right, LogicVector3::back},
        {LogicVector3::up, LogicVector3::forward, LogicVector3::right},
        {LogicVector3::forward, LogicVector3::right, LogicVector3::up},
        // x: 3 x 5000 - 1 x 5001 = 9999, divided once gives 0 (each product
        // divided first would give 1 - 0 = 1).
        {{0, 3, 1}, {0, 5001, 5000}, {0, 0, 0}},
        // x: 5000 - 15003 = -10003 truncates toward zero to -1.
        {{0, 1, 3}, {0, 5001, 5000}, {-1, 0, 0}},
        // x: 2^62 - (2^31 - 1)^2 = 2^32 - 1, formed in 64 bits without overflow.
        {{kMax32, kMin32, kMax32}, {kMin32, kMax32, kMin32}, {429496, 0, -429496}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LogicVector3::CrossD4(c.a, c.b), c.cross);
        const LogicVector3 receiver = c.a;
        EXPECT_EQ(receiver.CrossD4(c.b), c.cross);
        EXPECT_EQ(receiver, c.a);
    }
}

TEST(LogicVector3, ProductAndLerp) {
    LogicVector3 v(30000, -15000, 7);
    // The product is both returned and stored in the receiver, so both are checked. 7 x 5000 /
    // 10000 is 3.5 and truncates to 3.
    EXPECT_EQ(v.ProductD4(5000), LogicVector3(15000, -7500, 3));
    EXPECT_EQ(v, LogicVector3(15000, -7500, 3));
    LogicVector3 big(kMax32, 0, 0);
    EXPECT_EQ(big.ProductD4(20000), LogicVector3(-2, 0, 0));  // 2^32 - 2 cut to its low 32 bits

    struct Case {
        LogicVector3 a, b;
        int32_t blend;
        LogicVector3 lerp;
    };
    // Each component is a + (b - a) x blend / 10000, and blend is not limited to 0..10000. For
    // blend -5000 the last x is 10000 + (-10000 x -5000) / 10000 = 15000.
    const Case cases[] = {
        {{0, 0, 0}, {3, 0, 0}, 5000, {1, 0, 0}},
        {{0, 0, 0}, {10000, 0, 0}, 20000, {20000, 0, 0}},
        {{10000, 0, -10000}, {0, 10000, 10000}, 0, {10000, 0, -10000}},
        {{10000, 0, -10000}, {0, 10000, 10000}, 10000, {0, 10000, 10000}},
        {{10000, 0, -10000}, {0, 10000, 10000}, -5000, {15000, -5000, -20000}},
    };
    for (const auto& c : cases) EXPECT_EQ(LogicVector3::LerpD4(c.a, c.b, c.blend), c.lerp);
}

TEST(LogicVector3, Lengths) {
    struct Case {
        LogicVector3 v;
        int64_t sq;
        int32_t length;
    };
    // The squared length is a raw 64-bit sum; the length is the fixed-point root of that sum
    // divided by 10000. For 495 this is 245025 / 10000 = 24, and the root of 24 x 10000 is 489. A
    // sum below 10000, such as 9801, therefore has length 0.
    const Case cases[] = {
        {{0, 0, 0}, 0, 0},
        {{99, 0, 0}, 9801, 0},
        {{100, 0, 0}, 10000, 129},  // the square root stops after ten steps
        {{150, 0, 0}, 22500, 157},
        {{495, 0, 0}, 245025, 489},  // the squared length is cut to a multiple of 10000 first
        {{500, 0, 0}, 250000, 500},
        {{30000, 40000, 0}, 2500000000, 50000},
        {{10000, 10000, 10000}, 300000000, 17320},
        {{100000000, 0, 0}, 10000000000000000, 129619159},
        {{0, -100, 0}, 10000, 129},
        {{346, 0, 0}, 119716, 332},                  // ten steps fall short of 346 below 12 x 10000
        {{100002, 0, 0}, 10000400004, 100002},       // the steps stop early right at 100002
        {{14999, 0, 0}, 224970001, 14999},           // the floor root of 22497 x 10000 is 14998
        {{6527497, 0, 0}, 42608217085009, 6527496},  // exact floor roots up to here
        {{6527498, 0, 0}, 42608230140004, 6527498},  // beyond them, the steps alone again
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.v.magnitudeSq(), c.sq) << c.v.x;
        EXPECT_EQ(c.v.magnitudeD4(), c.length) << c.v.x;
    }
    // Three squares of the most negative value exceed 2^63 and wrap.
    EXPECT_EQ(LogicVector3(kMin32, kMin32, kMin32).magnitudeSq(), static_cast<int64_t>(3ull << 62));
    (void)LogicVector3(kMin32, kMin32, kMin32).magnitudeD4();
}

TEST(LogicVector3, NormaliseAndForwardOnDir) {
    struct Case {
        LogicVector3 v, normalised, forward5000;
    };
    // For (10000, 10000, 10000) the length is 17320, so each normalised component is 100000000 /
    // 17320 = 5773, and half of that gives 2886. A length of 0 cannot be divided by: NormalizeD4
    // then keeps the vector as it was, while ForwardOnDir returns zero.
    const Case cases[] = {
        {{30000, 40000, 0}, {6000, 8000, 0}, {3000, 4000, 0}},
        {{10000, 10000, 10000}, {5773, 5773, 5773}, {2886, 2886, 2886}},
        {{50, 0, 0}, {50, 0, 0}, {0, 0, 0}},  // shorter than 100: length 0
        {{70, 70, 0}, {70, 70, 0}, {0, 0, 0}},  // squared length 9800, below 10000
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {{0, -20000, 0}, {0, -10000, 0}, {0, -5000, 0}},
        {{346, 0, 0}, {10421, 0, 0}, {5210, 0, 0}},  // length 332: ten steps fall short
    };
    for (const auto& c : cases) {
        LogicVector3 n = c.v;
        n.NormalizeD4();
        EXPECT_EQ(n, c.normalised);
        const LogicVector3 receiver = c.v;
        EXPECT_EQ(receiver.ForwardOnDir(5000), c.forward5000);
        EXPECT_EQ(receiver, c.v);
    }
}

TEST(LogicVector3, IsZeroAndCompareLen) {
    EXPECT_TRUE(LogicVector3::zero.IsZero());
    EXPECT_FALSE(LogicVector3(0, 0, 1).IsZero());
    EXPECT_FALSE(LogicVector3(0, 1, 0).IsZero());
    EXPECT_FALSE(LogicVector3(1, 0, 0).IsZero());

    struct Case {
        LogicVector3 v;
        int64_t len;
        int32_t order;
    };
    // The comparison uses raw units: (3, 4, 0) counts as exactly 5 here, although magnitudeD4 cuts
    // a squared length of 25 to 0. A negative len ranks below even the zero vector, which
    // comparing squares alone would get backwards.
    const Case cases[] = {
        {{3, 4, 0}, 5, 0},  {{3, 4, 0}, 4, 1},   {{3, 4, 0}, 6, -1},  {{3, 4, 0}, -1, 1},
        {{0, 0, 0}, 0, 0},  {{0, 0, 0}, -5, 1},  {{0, 0, 0}, 1, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.v.CompareLen(c.len), c.order) << c.len;
}

TEST(LogicVector3, RotateTurnsXTowardZByATenthOfADegree) {
    struct Case {
        LogicVector3 v;
        int32_t angle;
        LogicVector3 rotated;
    };
    // Angles count tenths of a degree, so 900 is a quarter turn. For (20000, 0, 10000) by 300,
    // cosine 0.866 and sine 0.5 give x = 17320 - 5000 = 12320 and z = 10000 + 8660 = 18660. The y
    // component passes through unchanged.
    const Case cases[] = {
        {LogicVector3::right, 900, LogicVector3::forward},
        {LogicVector3::right, -900, LogicVector3::back},
        {LogicVector3::forward, 900, LogicVector3::left},
        {LogicVector3::right, 1800, LogicVector3::left},
        {{12345, 777, -4321}, 3600, {12345, 777, -4321}},
        {{12345, 777, -4321}, 900000, {12345, 777, -4321}},  // 250 whole turns in D1
        {{10000, 5, 0}, 450, {7071, 5, 7071}},
        {{20000, 0, 10000}, 300, {12320, 0, 18660}},  // from the old x and z: (x c - z s, x s + z c)
    };
    for (const auto& c : cases) {
        LogicVector3 v = c.v;
        v.Rotate(c.angle);
        EXPECT_EQ(v, c.rotated) << c.angle;
    }
}

TEST(LogicVector3, TransformPosAsDirMapsAHorizontalFrame) {
    const LogicVector3 pos(1234, 999, -567);
    struct Case {
        LogicVector3 frame, result;
    };
    // The frame is flattened to x and z and normalised to d, p is d turned by a quarter, and the
    // result is (d x pos.x + p x pos.z) in ten-thousandths. The 999 in pos.y would show up if
    // height leaked into a result.
    const Case cases[] = {
        {LogicVector3::right, {1234, 0, -567}},
        {LogicVector3::forward, {567, 0, 1234}},          // (-pos.z, 0, pos.x)
        {{30000, 77777, 0}, {1234, 0, -567}},             // only the horizontal part counts
        {{0, 5, 0}, {0, 0, 0}},
        {{70, 10000, 70}, {0, 0, 0}},                     // horizontal part shorter than 100
        {LogicVector3::left, {-1234, 0, 567}},
        // d = (6000, 0, 8000), p = (-8000, 0, 6000); each part truncates on its own:
        // (740, 0, 987) + (453, 0, -340).
        {{30000, 5, 40000}, {1193, 0, 647}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.frame.TransformPosAsDir2D(pos), c.result) << c.frame.x << "," << c.frame.z;
        EXPECT_EQ(c.frame.TransformPosAsDir3D(pos), c.result) << c.frame.x << "," << c.frame.z;
    }
}

TEST(LogicVector3, HashOfEqualVectorsIsEqual) {
    const LogicVector3 a(1, 2, 3);
    EXPECT_EQ(a.GetHashCode(), LogicVector3(1, 2, 3).GetHashCode());
    // x ^ y ^ z is mixed with one value, so differences show through the XOR.
    EXPECT_EQ(a.GetHashCode() ^ LogicVector3(0, 0, 0).GetHashCode(), 1 ^ 2 ^ 3);
}

TEST(LogicVector3, TextForm) {
    struct Case {
        LogicVector3 v;
        const char* text;
    };
    // In the last row the squared length is just under 2^63. The root steps end near 9 x 10^10,
    // which does not fit the 32-bit length, and the low 32 bits read as a negative number.
    const Case cases[] = {
        {{1, -2, 3}, "[LogicVector3:x=1, y=-2, z=3, magnitudeD4=0]"},
        {{30000, 40000, 0}, "[LogicVector3:x=30000, y=40000, z=0, magnitudeD4=50000]"},
        {{kMin32, 0, kMax32}, "[LogicVector3:x=-2147483648, y=0, z=2147483647, magnitudeD4=-88189998]"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.v.ToString(), c.text);
}

TEST(LogicVector3, FloatConversionsTruncateAndClamp) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        Float3 in;
        LogicVector3 out;
    };
    // The product with 10000 is formed in single precision and then truncated. This shows in 0.7f,
    // which lies slightly below 0.7 yet gives 7000, and in 214748.36f, whose product rounds up to
    // 2^31 and is clamped. Finite values clamp to the nearer end, NaN gives 0, and both infinities
    // give kMin32.
    const Case cases[] = {
        {{0.00019f, -1.5f, 2.99999f}, {1, -15000, 29999}},
        {{-0.00015f, -0.00015f, -0.00015f}, {-1, -1, -1}},
        {{1e10f, -1e10f, std::numeric_limits<float>::quiet_NaN()}, {kMax32, kMin32, 0}},
        {{inf, -inf, 0.0f}, {kMin32, kMin32, 0}},
        {{214748.36f, 0.1f, 0.7f}, {2147483647, 1000, 7000}},
    };
    for (const auto& c : cases) EXPECT_EQ(LogicVector3::FromFloat(c.in), c.out) << c.in.x;

    const Float3 f = LogicVector3(1, -15000, 16777217).ToFloat<Float3>();
    EXPECT_EQ(f.x, 1.0f / 10000.0f);
    EXPECT_EQ(f.y, -1.5f);
    EXPECT_EQ(f.z, 16777216.0f / 10000.0f);  // the integer rounds to single precision first
}

}  // namespace
