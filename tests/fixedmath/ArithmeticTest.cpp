/*
 * Pins down the integer and float-conversion primitives at the points where plain C++ arithmetic
 * would overflow, trap or be undefined. Most tests walk a local table of inputs and expected
 * results and stream the input into the failure message, so a mismatch names its row. The tests
 * share no mutable state and can run in any order.
 */
#include "fixedmath/Arithmetic.h"

#include "RangeEnds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using namespace MOBA::Arith;

namespace {

TEST(Arithmetic, WrapsModuloTheWidth) {
    EXPECT_EQ(Add32(kMax32, 1), kMin32);
    EXPECT_EQ(Sub32(kMin32, 1), kMax32);
    EXPECT_EQ(Mul32(65536, 65536), 0);
    // 46341 is the smallest positive integer whose square leaves the signed 32-bit range:
    // 2147488281 - 2^32 = -2147479015.
    EXPECT_EQ(Mul32(46341, 46341), -2147479015);
    EXPECT_EQ(Neg32(kMin32), kMin32);
    EXPECT_EQ(Add64(kMax64, 1), kMin64);
    EXPECT_EQ(Sub64(kMin64, 1), kMax64);
    EXPECT_EQ(Mul64(int64_t{1} << 32, int64_t{1} << 32), 0);
    EXPECT_EQ(Low32((int64_t{1} << 32) + 5), 5);
    EXPECT_EQ(Low32(3000000000LL), -1294967296);
}

TEST(Arithmetic, DivisionTruncatesAndNeverTraps) {
    struct Case {
        int64_t a, b, quotient, remainder;
    };
    // The rows give the same answer in both widths, so one table serves the 32-bit and 64-bit
    // functions. With a zero divisor the quotient is 0 and the remainder is the dividend, which
    // keeps a = q * b + r true.
    const Case cases[] = {
        {7, 2, 3, 1},         {-7, 2, -3, -1}, {7, -2, -3, 1}, {-7, -2, 3, -1},
        {5, 0, 0, 5},         {-5, 0, 0, -5},  {0, 0, 0, 0},   {kMin32, 1, kMin32, 0},
        {kMax32, -1, -kMax32, 0}, {kMin32, 7, -306783378, -2},
    };
    for (const auto& c : cases) {
        const auto a = static_cast<int32_t>(c.a);
        const auto b = static_cast<int32_t>(c.b);
        EXPECT_EQ(Div32(a, b), c.quotient) << c.a << " / " << c.b;
        EXPECT_EQ(Rem32(a, b), c.remainder) << c.a << " % " << c.b;
        EXPECT_EQ(Div64(c.a, c.b), c.quotient) << c.a << " / " << c.b;
        EXPECT_EQ(Rem64(c.a, c.b), c.remainder) << c.a << " % " << c.b;
    }
    // These stay out of the table because the widths disagree: -2^31 / -1 wraps back in 32 bits
    // but is a plain 2^31 in 64.
    EXPECT_EQ(Div32(kMin32, -1), kMin32);
    EXPECT_EQ(Rem32(kMin32, -1), 0);
    EXPECT_EQ(Div64(kMin64, -1), kMin64);
    EXPECT_EQ(Rem64(kMin64, -1), 0);
    EXPECT_EQ(Div64(kMin64, 0), 0);
}

TEST(Arithmetic, FloatToInt32TruncatesAndClamps) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        int32_t expected;
    };
    const Case cases[] = {
        {1.9f, 1},
        {-1.9f, -1},
        {0.99999994f, 0},
        {-0.0f, 0},
        {2147483520.0f, 2147483520},   // the largest float below 2^31
        {2147483648.0f, kMax32},       // 2^31: just out of range
        {1e30f, kMax32},
        {std::numeric_limits<float>::max(), kMax32},
        {-2147483648.0f, kMin32},      // exactly the bound
        {-2147483904.0f, kMin32},      // the next float below it
        {-1e30f, kMin32},
        {inf, kMin32},                 // both infinities give the most negative value
        {-inf, kMin32},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {-std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::denorm_min(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToInt32(c.value), c.expected) << c.value;
    // Being a static_assert, this also requires FloatToInt32 to stay usable in constant
    // expressions.
    static_assert(FloatToInt32(std::numeric_limits<float>::infinity()) == kMin32);
}

TEST(Arithmetic, Int32ToFloatRoundsToNearestEven) {
    struct Case {
        int32_t value;
        float expected;
    };
    // Above 2^24 = 16777216 adjacent floats are 2 apart, so odd integers fall exactly between two
    // of them. kMax32 rounds up to 2^31, one more than the integer itself.
    const Case cases[] = {
        {16777216, 16777216.0f},
        {16777217, 16777216.0f},  // a tie: to the even neighbour
        {16777218, 16777218.0f},
        {16777219, 16777220.0f},  // a tie: to the even neighbour, upward
        {-16777217, -16777216.0f},
        {kMax32, 2147483648.0f},
        {kMin32, -2147483648.0f},
    };
    for (const auto& c : cases) EXPECT_EQ(Int32ToFloat(c.value), c.expected) << c.value;
}

}  // namespace
