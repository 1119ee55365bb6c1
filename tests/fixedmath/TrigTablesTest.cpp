/*
 * Checks the integer sine, cosine, arcsine, arccosine and radian conversion against the math
 * library, fixed rows and identities. Angles given to sine and cosine are tenths of a degree,
 * inverse results are ten-thousandths of a radian, and ratios are scaled by 10000. The sine tests
 * go through the lookup functions, while the inverse tests read the table fields directly as well
 * as through the lookups. Those fields are writable and shared by the whole process, so the test
 * that changes them has to put them back.
 */
#include "fixedmath/MathAcos.h"
#include "fixedmath/MathAsin.h"
#include "fixedmath/MathUtils.h"

#include "RangeEnds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

using MOBA::MathAcos;
using MOBA::MathAsin;
using MOBA::MathUtils;

namespace {

// The arccosine of -1 is pi, which avoids relying on a non-standard constant.
const double kPi = std::acos(-1.0);

// The inverse-table rule evaluated with the platform's math library.
int32_t InverseByRule(int i, double (*f)(double)) {
    // The narrowing to float is part of the rule. For i = 1 the nearest float lies just below
    // 0.0001, so the scaled arcsine falls just below 1 and is cut to 0.
    const float x = static_cast<float>(i) / 10000.0f;
    const float y = static_cast<float>(f(static_cast<double>(x)));
    // The cast truncates: the right angle scales to about 15707.96 and is stored as 15707, not
    // 15708.
    return static_cast<int32_t>(static_cast<double>(y) * 10000.0);
}

TEST(SinTable, EveryRowIsTheRoundedSine) {
    // Angles 0..900 read row i of the table unchanged.
    for (int i = 0; i <= 900; ++i) {
        // Unlike the inverse tables, the sine is rounded to nearest: row 894 is about 9999.45 and
        // gives 9999, while row 895 is about 9999.62 and gives 10000.
        const auto expected = static_cast<int32_t>(std::lround(std::sin(i * kPi / 1800.0) * 10000.0));
        ASSERT_EQ(MathUtils::SinD4(i), expected) << "row " << i;
    }
    const int rows[][2] = {{0, 0},       {1, 17},      {2, 35},      {3, 52},      {4, 70},
                           {5, 87},      {10, 175},    {100, 1736},  {300, 5000},  {450, 7071},
                           {600, 8660},  {800, 9848},  {894, 9999},  {895, 10000}, {900, 10000}};
    for (const auto& r : rows) EXPECT_EQ(MathUtils::SinD4(r[0]), r[1]) << "row " << r[0];
    static_assert(MathUtils::SinD4(450) == 7071, "the sine table is built by the compiler");
}

TEST(SinTable, SineAndCosineOfAngles) {
    struct Case {
        int32_t angle, sin, cos;
    };
    // Covers the quarter turns, their neighbours, negative angles and both ends of the range. For
    // the largest angle, adding 900 wraps to a value equivalent to 51, whose sine is 889.
    const Case cases[] = {
        {0, 0, 10000},         {1, 17, 10000},      {450, 7071, 7071},     {900, 10000, 0},
        {901, 10000, -17},     {1350, 7071, -7071}, {1800, 0, -10000},     {2700, -10000, 0},
        {3599, -17, 10000},    {3600, 0, 10000},    {36000, 0, 10000},     {-1, -17, 10000},
        {-900, -10000, 0},     {-2700, 10000, 0},   {kMin32, -9959, 906},  // the remainder is -848
        {kMax32, 9957, 889},   // adding 900 wraps: not the cosine of 84.7 degrees (924)
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MathUtils::SinD4(c.angle), c.sin) << "sin " << c.angle;
        EXPECT_EQ(MathUtils::CosD4(c.angle), c.cos) << "cos " << c.angle;
    }
}

TEST(SinTable, SineIsOddPeriodicAndCosineIsItsQuarterTurn) {
    // Three full turns on either side of zero, so negative remainders and repeated turns are both
    // covered.
    for (int32_t a = -10800; a <= 10800; ++a) {
        const int32_t s = MathUtils::SinD4(a);
        ASSERT_EQ(MathUtils::SinD4(-a), -s) << a;
        ASSERT_EQ(MathUtils::SinD4(a + 3600), s) << a;
        ASSERT_EQ(MathUtils::SinD4(a + 1800), -s) << a;
        ASSERT_EQ(MathUtils::CosD4(a), MathUtils::SinD4(a + 900)) << a;
        ASSERT_LE(s, 10000);
        ASSERT_GE(s, -10000);
    }
    // The same identities far from zero, where the remainder does the work.
    for (int32_t a = kMax32 - 20000; a < kMax32 - 3600; a += 13) ASSERT_EQ(MathUtils::SinD4(a + 3600), MathUtils::SinD4(a)) << a;
}

TEST(SinTable, CosineWrapsAtTheTopOfTheRange) {
    // Near 2^31 the quarter turn added by the cosine wraps to the most negative
    // values, whose remainder by 3600 differs from the unwrapped angle's.
    for (int64_t a = kMax32 - 899; a <= kMax32; ++a) {
        // The sum is formed in 64 bits and then lowered by 2^32, which gives the wrapped value
        // without signed overflow: the first angle, kMax32 - 899, becomes the smallest 32-bit
        // integer.
        const auto wrapped = static_cast<int32_t>(a + 900 - (int64_t{1} << 32));
        ASSERT_EQ(MathUtils::CosD4(static_cast<int32_t>(a)), MathUtils::SinD4(wrapped)) << a;
    }
    // The last angle that does not wrap: adding 900 lands exactly on the largest value.
    EXPECT_EQ(MathUtils::CosD4(kMax32 - 900), MathUtils::SinD4(kMax32));
}

TEST(InverseTables, EveryEntryFollowsTheRule) {
    // Both ends are included, since the ratios 0 to 1 in steps of 1/10000 need 10001 entries.
    for (int i = 0; i <= 10000; ++i) {
        ASSERT_EQ(MathAcos::tables[i], InverseByRule(i, [](double v) { return std::acos(v); })) << "acos entry " << i;
        ASSERT_EQ(MathAsin::tables[i], InverseByRule(i, [](double v) { return std::asin(v); })) << "asin entry " << i;
    }
}

TEST(InverseTables, ArccosineShape) {
    const auto& t = MathAcos::tables;
    ASSERT_EQ(t.size(), 10001u);
    const std::vector<int32_t> head(t.begin(), t.begin() + 5);
    const std::vector<int32_t> tail(t.end() - 5, t.end());
    EXPECT_EQ(head, (std::vector<int32_t>{15707, 15706, 15705, 15704, 15703}));
    EXPECT_EQ(tail, (std::vector<int32_t>{282, 244, 199, 141, 0}));
    // The total catches a changed entry in the middle that still keeps the table falling. The
    // 64-bit start value makes the whole sum run in 64 bits.
    EXPECT_EQ(std::accumulate(t.begin(), t.end(), int64_t{0}), 100002631);
    for (size_t i = 1; i < t.size(); ++i) ASSERT_LE(t[i], t[i - 1]) << "acos rises at " << i;
}

TEST(InverseTables, ArcsineShape) {
    const auto& t = MathAsin::tables;
    ASSERT_EQ(t.size(), 10001u);
    const std::vector<int32_t> head(t.begin(), t.begin() + 8);
    const std::vector<int32_t> tail(t.end() - 4, t.end());
    EXPECT_EQ(head, (std::vector<int32_t>{0, 0, 1, 3, 3, 5, 6, 7}));
    EXPECT_EQ(tail, (std::vector<int32_t>{15463, 15507, 15566, 15707}));
    EXPECT_EQ(std::accumulate(t.begin(), t.end(), int64_t{0}), 57082730);
    // Equal neighbours are allowed, as the head shows with 0, 0 and 3, 3.
    for (size_t i = 1; i < t.size(); ++i) ASSERT_GE(t[i], t[i - 1]) << "asin falls at " << i;
}

TEST(InverseTables, EntriesOfBothTablesAddUpToARightAngleOrOneLess) {
    int full = 0;
    for (int i = 0; i <= 10000; ++i) {
        const int sum = MathAcos::tables[i] + MathAsin::tables[i];
        // The exact angles add up to about 15707.96. Truncating both drops either 0.96 or 1.96 in
        // total, which leaves 15707 or 15706; entry 1, for example, is 15706 + 0.
        ASSERT_TRUE(sum == 15707 || sum == 15706) << i << ": " << sum;
        full += sum == 15707;
    }
    // Counts the entries that reach 15707; the remaining 346 of the 10001 are one less.
    EXPECT_EQ(full, 9655);
    for (int i : {1, 2, 4, 5000, 9998}) EXPECT_EQ(MathAcos::tables[i] + MathAsin::tables[i], 15706) << i;
}

TEST(InverseTables, TellingRows) {
    struct Row {
        int i, acos, asin;
    };
    // Row 5000 stands for the ratio 0.5: 10471.98 and 5235.99 are both cut down, so this pair adds
    // up to 15706.
    const Row rows[] = {
        {1, 15706, 0},        {4, 15703, 3},        {1000, 14706, 1001},  {2500, 13181, 2526},
        {5000, 10471, 5235},  {7071, 7854, 7853},   {8660, 5236, 10471},  {9000, 4510, 11197},
        {9500, 3175, 12532},  {9900, 1415, 14292},  {9990, 447, 15260},   {9998, 199, 15507},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(MathAcos::tables[r.i], r.acos) << r.i;
        EXPECT_EQ(MathAsin::tables[r.i], r.asin) << r.i;
    }
}

TEST(InverseTables, LookupsClampTheirInput) {
    struct Case {
        int32_t value, acos, asin;
    };
    // Negative values read entry 0 and values above 10000 read the last entry, so -5000 answers
    // like 0 and 20000 like 10000.
    const Case cases[] = {
        {kMin32, 15707, 0}, {-5000, 15707, 0},   {-1, 15707, 0},     {0, 15707, 0},  {1, 15706, 0},
        {5000, 10471, 5235}, {10000, 0, 15707}, {10001, 0, 15707},  {20000, 0, 15707}, {kMax32, 0, 15707},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MathUtils::AcosD4(c.value), c.acos) << c.value;
        EXPECT_EQ(MathUtils::AsinD4(c.value), c.asin) << c.value;
    }
}

TEST(InverseTables, LookupsReadWhatTheFieldsHold) {
    MathAcos acosHolder;
    MathAsin asinHolder;
    (void)acosHolder;
    (void)asinHolder;
    // Full copies, not references, so they keep the original entries while the fields are
    // overwritten.
    const auto savedAcos = MathAcos::tables;
    const auto savedAsin = MathAsin::tables;
    MathAcos::tables[5000] = 1234;
    MathAsin::tables.fill(7);
    // The checks before the restore use EXPECT, which carries on after a failure; an ASSERT would
    // leave the test early and the altered tables would reach later tests.
    EXPECT_EQ(MathUtils::AcosD4(5000), 1234);
    // The input -3 is clamped to entry 0, which holds the filled-in 7.
    EXPECT_EQ(MathUtils::AsinD4(-3), 7);
    MathAcos::tables = savedAcos;
    MathAsin::tables = savedAsin;
    EXPECT_EQ(MathUtils::AcosD4(5000), 10471);
    EXPECT_EQ(MathUtils::AsinD4(5000), 5235);
}

TEST(Rad2Deg, UsesFiftySevenPointThreeDegreesARadian) {
    struct Case {
        int64_t rad, deg;
    };
    // The results follow rad * 573 / 10000 truncated toward zero: 17 gives 9741 and so 0, 18 gives
    // 10314 and so 1, and -1 gives 0. For the largest input the product wraps to 2^63 - 573 before
    // the division.
    const Case cases[] = {
        {0, 0},       {10000, 573},   {15707, 900},  {31415, 1800}, {5235, 299},
        {-15707, -900}, {-1, 0},      {17, 0},       {18, 1},
        {std::numeric_limits<int64_t>::max(), 922337203685477},  // the product wraps in 64 bits
    };
    for (const auto& c : cases) EXPECT_EQ(MathUtils::Rad2Deg(c.rad), c.deg) << c.rad;
}

}  // namespace
