/*
 * Fixes the exact results of the MathUtils integer functions, including what they give when a
 * product wraps, a divisor is zero or an input sits at the end of its range. Values count
 * ten-thousandths, so a product is divided by 10000 and a quotient is multiplied by it first. The
 * square root gets the most attention: its floor-root shortcut must agree with the plain steps in
 * SqrtD4Paths, so the tests probe the edges of the shortcut and then sweep a wide spread of
 * inputs. Checks inside static_assert also prove that the functions can run at compile time.
 */
#include "fixedmath/MathUtils.h"

#include "RangeEnds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using MOBA::MathUtils;

namespace {

TEST(MathUtils, ConstantsHaveTheirFixedValues) {
    static_assert(MathUtils::SCALE_10K == 10000 && MathUtils::SCALE_100K == 1000000);
    static_assert(MathUtils::iPointUnit == 10000 && MathUtils::lPointUnit == 10000);
    static_assert(MathUtils::fPointUnit == 10000.0f && MathUtils::fAngleUnit == 10.0f);
    static_assert(MathUtils::iRad2Deg == 573 && MathUtils::iSqrtInit == 100000 && MathUtils::EpsilonD4 == 1);
    static_assert(MathUtils::BLOCK_SIZE == 1.0f && MathUtils::HALF_BLOCK_SIZE == 0.5f);
    static_assert(MathUtils::QUART_BLOCK_SIZE == 0.25f && MathUtils::ITEM_BLOCK_SIZE == 0.25f);
    static_assert(MathUtils::BLOCK_SIZE_D4 == 10000 && MathUtils::HALF_BLOCK_SIZE_D4 == 5000);
    static_assert(MathUtils::QUART_BLOCK_SIZE_D4 == 2500 && MathUtils::ITEM_BLOCK_SIZE_D4 == 2500);
    // The 64-bit type matters as much as the value: a 32-bit operand combined with this constant
    // is widened before the arithmetic, so a narrower type would change where expressions
    // overflow.
    static_assert(std::is_same_v<decltype(MathUtils::lPointUnit), const int64_t>);
    static_assert(std::is_same_v<decltype(MathUtils::iRad2Deg), const int64_t>);
    SUCCEED();
}

TEST(MathUtils, ScaledProductsAndQuotients) {
    struct Case {
        const char* op;
        int64_t a, b, expected;
    };
    // Mul and Div take 32-bit operands, compute in 64 bits and cut the result; Divid and Product
    // stay in 64 bits, so there the multiplication itself wraps. For Divid(kMax64, 1), (2^63 - 1)
    // x 10000 leaves -10000 modulo 2^64. Quotients truncate toward zero, and a zero divisor gives
    // 0.
    const Case cases[] = {
        {"Mul", 15000, 15000, 22500},
        {"Mul", -15000, 3, -4},
        {"Mul", -1, 9999, 0},
        {"Mul", kMax32, kMax32, 782972538},
        {"Mul", kMin32, kMin32, 783402034},  // 2^62 / 10000 cut to its low 32 bits
        {"Div", 10000, 3, 33333333},
        {"Div", 5, 0, 0},
        {"Div", 300000, 1, -1294967296},  // 3000000000 cut to its low 32 bits
        {"Div", -7, 2, -35000},
        {"Div", kMin32, -1, 0},  // widened: 2^31 x 10000 = 2^35 x 625 keeps no low bits
        {"Divid", 1, 3, 3333},
        {"Divid", -1, 3, -3333},
        {"Divid", 7, 0, 0},
        {"Divid", kMax64, 1, -10000},  // the product wraps before the division
        {"Product", 15000, 15000, 22500},
        {"Product", -15000, 3, -4},
        {"Product", kMax64, 2, 0},  // 2^64 - 2 wraps to -2, and -2 / 10000 is 0
        {"Product", int64_t{1} << 62, 4, 0},
    };
    for (const auto& c : cases) {
        // An op that matches none of the names below leaves this 0 in place, so a new operation
        // needs its own line or its cases expecting 0 would pass untested.
        int64_t got = 0;
        // The string makes the comparisons below look at the text; comparing the char pointers
        // would compare addresses.
        const std::string op = c.op;
        if (op == "Mul") got = MathUtils::Mul(static_cast<int32_t>(c.a), static_cast<int32_t>(c.b));
        if (op == "Div") got = MathUtils::Div(static_cast<int32_t>(c.a), static_cast<int32_t>(c.b));
        if (op == "Divid") got = MathUtils::Divid(c.a, c.b);
        if (op == "Product") got = MathUtils::Product(c.a, c.b);
        EXPECT_EQ(got, c.expected) << op << "(" << c.a << ", " << c.b << ")";
    }
}

TEST(MathUtils, DividOfTheMostNegativeProductByMinusOneKeepsIt) {
    // 10000 = 16 x 625, so a x 10000 wraps to -2^63 when a is 2^59 times the
    // inverse of 625 modulo 2^64.
    uint64_t inv = 1;
    for (int i = 0; i < 6; ++i) inv *= 2 - 625 * inv;  // Newton for the inverse of 625 modulo 2^64
    // 10000 x (inv x 2^59) = 625 x inv x 2^63, and 625 x inv is 1 modulo 2^64, so exactly 2^63
    // remains. That is the one product whose division by -1 overflows in 64 bits.
    const auto a = static_cast<int64_t>(inv << 59);
    // The premise is checked in unsigned arithmetic, where wrapping is defined. Without it the
    // next check could pass on an ordinary quotient.
    ASSERT_EQ(static_cast<int64_t>(static_cast<uint64_t>(a) * 10000u), kMin64);
    EXPECT_EQ(MathUtils::Divid(a, -1), kMin64);
}

TEST(MathUtils, LerpExtrapolatesAndWraps) {
    struct Case {
        int32_t from, to, blend, expected;
    };
    // The result is from + (to - from) x blend / 10000. For 10000 to 0 at 3333 that is 10000 -
    // 3333 = 6667. A blend outside 0..10000 extrapolates instead of stopping at an end.
    const Case cases[] = {
        {0, 10000, 5000, 5000},
        {10000, 0, 3333, 6667},
        {0, 10000, 20000, 20000},
        {0, 10000, -5000, -5000},
        {0, 3, 5000, 1},
        {0, -3, 5000, -1},  // truncates toward zero
        {kMin32, kMax32, 10000, kMax32},  // d wraps to -1: -2^31 - 1, cut to its low 32 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(MathUtils::LerpD4(c.from, c.to, c.blend), c.expected) << c.from << " " << c.to << " " << c.blend;
}

TEST(MathUtils, ClampsDifferOnlyWithReversedBounds) {
    struct Case {
        int32_t value, lo, hi, clamp, clampD4;
    };
    // With lo = 10 and hi = 0, Clamp tests the lower bound first, so 5 gives 10 and 15 gives 0.
    // ClampD4 applies the upper bound last, so each reversed row ends at 0. With ordered bounds
    // the two agree.
    const Case cases[] = {
        {5, 10, 20, 10, 10},  {15, 10, 20, 15, 15}, {25, 10, 20, 20, 20},
        {10, 10, 20, 10, 10}, {20, 10, 20, 20, 20},
        {5, 10, 0, 10, 0},    // reversed: Clamp gives from below it, ClampD4 always the upper bound
        {15, 10, 0, 0, 0},    {-5, 10, 0, 10, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MathUtils::Clamp(c.value, c.lo, c.hi), c.clamp) << c.value << " in " << c.lo << ".." << c.hi;
        EXPECT_EQ(MathUtils::Clamp(int64_t{c.value}, int64_t{c.lo}, int64_t{c.hi}), c.clamp);
        EXPECT_EQ(MathUtils::ClampD4(c.value, c.lo, c.hi), c.clampD4) << c.value << " in " << c.lo << ".." << c.hi;
        EXPECT_EQ(MathUtils::ClampLongD4(c.value, c.lo, c.hi), c.clampD4);
    }
    // These bounds and values do not fit in 32 bits, so a silent narrowing would show here.
    EXPECT_EQ(MathUtils::ClampLongD4(kMax64, 0, int64_t{1} << 40), int64_t{1} << 40);
    EXPECT_EQ(MathUtils::Clamp(kMin64, int64_t{-5}, int64_t{5}), -5);
}

TEST(MathUtils, MinMaxAbsSign) {
    EXPECT_EQ(MathUtils::Max(3, -4), 3);
    EXPECT_EQ(MathUtils::Min(3, -4), -4);
    EXPECT_EQ(MathUtils::Max(kMax64, kMin64), kMax64);
    EXPECT_EQ(MathUtils::Min(kMax64, kMin64), kMin64);
    struct Case {
        int32_t value, abs, sign;
    };
    // The magnitude of kMin32 is 2^31, one more than kMax32, so its absolute value wraps back to
    // kMin32 and stays negative.
    const Case cases[] = {
        {0, 0, 0}, {7, 7, 1}, {-7, 7, -1}, {kMax32, kMax32, 1}, {kMin32, kMin32, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MathUtils::Abs(c.value), c.abs) << c.value;
        EXPECT_EQ(MathUtils::AbsD4(c.value), c.abs) << c.value;
        EXPECT_EQ(MathUtils::SignD4(c.value), c.sign) << c.value;
    }
}

TEST(MathUtils, RoundAddsHalfThenTruncates) {
    struct Case {
        int32_t value, expected;
    };
    // Half is added to negative values too, so they lean upward: -14999 + 5000 = -9999 truncates
    // to 0, and only -15000 reaches -10000. For 2147480000 the sum wraps to -2147482296, which
    // truncates to -2147480000.
    const Case cases[] = {
        {0, 0},           {4999, 0},           {5000, 10000},       {14999, 10000},   {15000, 20000},
        {-5000, 0},       {-14999, 0},         {-15000, -10000},    {-24999, -10000}, {-25000, -20000},
        {2147480000, -2147480000},  // the addition of 5000 wraps
        {kMin32, -2147470000},
    };
    for (const auto& c : cases) EXPECT_EQ(MathUtils::RoundD4(c.value), c.expected) << c.value;
}

TEST(MathUtils, MultiplyExceedIntTellsARawProductOutOfRange) {
    struct Case {
        int32_t a, b;
        bool exceeds;
    };
    // The pairs sit close to the limit 2147483647: 46340 squared is 2147395600 and fits, while
    // 46341 squared is 2147488281 and does not.
    const Case cases[] = {
        {46340, 46340, false}, {46341, 46341, true},      {-46341, 46341, true},    {65536, 32768, true},
        {65536, 32767, false}, {2147483647, 1, false},    {kMin32, 5, false},       {0, 2147483647, false},
        {2, 1073741824, true}, {2, 1073741823, false},    {kMin32, kMin32, false},  {-1, kMax32, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MathUtils::multiplyExceedIntD4(c.a, c.b), c.exceeds) << c.a << " x " << c.b;
        EXPECT_EQ(MathUtils::multiplyExceedIntD4(c.b, c.a), c.exceeds) << c.b << " x " << c.a;
    }
}

TEST(MathUtils, SqrtGivesTheRequiredValues) {
    struct Case {
        int64_t value, root;
    };
    // The root of value x 10000 keeps the scale, so 20000 gives 14142. Small and very large inputs
    // are still away from the true root when the steps run out: 1 gives 129 where the exact root
    // is 100. These values are required as they are, so a more accurate root would fail.
    const Case cases[] = {
        {0, 0},
        {1, 129},
        {4, 206},
        {100, 1000},
        {10000, 10000},
        {20000, 14142},
        {1000000, 100000},
        {10000000, 316227},
        {100000000000, 31720286},
        {1000000000000, 129619159},
        {-1, 61},
        {-10000, 480},
    };
    for (const auto& c : cases) EXPECT_EQ(MathUtils::SqrtD4(c.value), c.root) << c.value;
    static_assert(MathUtils::SqrtD4(20000) == 14142);
}

TEST(MathUtils, SqrtStaysWithinTwoOfTheIntegerRootInItsRange) {
    // Every value would take too long; a geometric sweep with neighbours
    // reaches both ends of the range and every order of magnitude between.
    auto check = [](int64_t v) {
        const auto n = static_cast<unsigned long long>(v) * 10000ull;
        // The floating-point root is only a first guess. The two loops below move it down and then
        // up until it is the exact integer root, so its rounding does not matter.
        auto exact = static_cast<int64_t>(std::sqrt(static_cast<long double>(n)));
        while (static_cast<unsigned long long>(exact) * static_cast<unsigned long long>(exact) > n) --exact;
        while (static_cast<unsigned long long>(exact + 1) * static_cast<unsigned long long>(exact + 1) <= n) ++exact;
        const int64_t got = MathUtils::SqrtD4(v);
        EXPECT_LE(std::llabs(got - exact), 2) << v;
    };
    // Below this start the steps may be further off: 4 gives 206 against an exact root of 200.
    for (int64_t v = 7; v < 100000; ++v) check(v);
    for (double v = 100000; v <= 15000000000.0; v *= 1.0001) check(static_cast<int64_t>(v));
    // The growing factor need not land on the end of the range, so the end and its neighbour are
    // checked by hand.
    check(15000000000);
    check(14999999999);
}

TEST(MathUtils, SqrtGivesTheStepsResultAtEachEdgeOfItsShortcut) {
    // The shortcut (the floor of the exact root) covers 12..4260823013 less
    // 1000040 and the inputs whose n x 10000 + 1 is a perfect square; just
    // outside each bound the steps end above the floor root, so a bound one
    // off would show here.
    namespace Paths = MOBA::SqrtD4Paths;
    struct Case {
        int64_t value, root;
        const char* what;
    };
    const Case cases[] = {
        {11, 332, "below the range: the floor root is 331"},
        {12, 346, "first of the range"},
        {13, 360, "inside the lower end"},
        {1000039, 100001, "below the early stop"},
        {1000040, 100002, "early stop: the floor root is 100001"},
        {1000041, 100002, "above the early stop"},
        {4260823012, 6527497, "inside the upper end"},
        {4260823013, 6527497, "last of the range"},
        {4260823014, 6527498, "above the range: the floor root is 6527497"},
        {4260823015, 6527498, "above the range, on the floor root again"},
        {22497, 14999, "n x 10000 + 1 = 14999^2: the steps end one above the floor root"},
        {1000020, 100001, "n x 10000 + 1 = 100001^2, next to the early stop"},
        {4259192601, 6526249, "the last n x 10000 + 1 square of the range"},
        {9998, 9998, "n x 10000 + 1 = 9999^2 but the steps end on the floor root"},
        {156, 1248, "the first n x 10000 + 1 square of the range"},
        {100, 1000, "exact square"},
        {100000000, 1000000, "exact square"},
        {4260695076, 6527400, "the last exact square of the range"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MathUtils::SqrtD4(c.value), c.root) << c.value << ": " << c.what;
        // Checking the steps against the same number tells a wrong shortcut from changed steps
        // when a row fails.
        EXPECT_EQ(Paths::NewtonSteps(c.value), c.root) << c.value << ": " << c.what;
    }
    // Both bounds belong to the range, while kEarlyStop is left out although it lies between them.
    EXPECT_TRUE(Paths::InFloorRootRange(Paths::kFloorRootFirst) && Paths::InFloorRootRange(Paths::kFloorRootLast));
    EXPECT_FALSE(Paths::InFloorRootRange(Paths::kFloorRootFirst - 1) ||
                 Paths::InFloorRootRange(Paths::kFloorRootLast + 1) || Paths::InFloorRootRange(Paths::kEarlyStop));

    // Evaluated by the compiler, SqrtD4 runs the steps alone.
    static_assert(MathUtils::SqrtD4(11) == 332 && MathUtils::SqrtD4(12) == 346);
    static_assert(MathUtils::SqrtD4(1000040) == 100002 && MathUtils::SqrtD4(22497) == 14999);
    static_assert(MathUtils::SqrtD4(4260823014) == 6527498);
}

TEST(MathUtils, SqrtEqualsItsStepsOnASpreadOfInputs) {
    // The full comparison of the range is the sqrt_d4_check program; this
    // keeps a fast guard on every order of magnitude, both signs and the
    // neighbours of every ten-thousandth square.
    namespace Paths = MOBA::SqrtD4Paths;
    auto same = [](int64_t v) { return MathUtils::SqrtD4(v) == Paths::NewtonSteps(v); };
    for (int64_t v = -100000; v <= 100000; ++v) ASSERT_TRUE(same(v)) << v;
    // The sweep runs to 2e10, well past the last shortcut input 4260823013, so both paths and the
    // change between them are covered.
    for (double v = 100000; v <= 2e10; v *= 1.00001) {
        const auto n = static_cast<int64_t>(v);
        ASSERT_TRUE(same(n) && same(-n)) << n;
    }
    for (int64_t m = 1; m <= 6600000; m += 9999) {
        // This v is the largest input whose floor root is still below m, since v x 10000 <= m x m
        // - 1, and v + 1 is the first to reach m. A root that is off by one is most likely to show
        // at this step.
        const int64_t v = (m * m - 1) / 10000;
        for (int64_t d = -1; d <= 1; ++d) ASSERT_TRUE(same(v + d)) << v + d;
    }
    for (int64_t v : {kMax64, kMin64, kMax64 / 10000, kMin64 / 10000, kMax64 / 10000 + 1}) EXPECT_TRUE(same(v)) << v;
}

TEST(MathUtils, SqrtOfExtremeInputsEndsAndIsDefined) {
    // Wrapping products, negative inputs and a divisor near -1 all stay
    // defined (the sanitizer build checks for overflow).
    for (int64_t v : {kMax64, kMin64, kMax64 / 10000, kMin64 / 10000, int64_t{-2}, int64_t{-3}, int64_t{-99999}})
        (void)MathUtils::SqrtD4(v);
    SUCCEED();
}

TEST(MathUtils, AnglesWrapIntoAClosedTurn) {
    struct Case {
        int64_t angle, d1, d4;
    };
    // Both ends of the turn can come out: 3600 and 7200 stay at 3600, but -3600 comes up to 0. For
    // D1, -3601 passes -1 and ends at 3599. The D4 turn is 3600000, so 7200 is left alone there.
    const Case cases[] = {
        {0, 0, 0},
        {1, 1, 1},
        {3600, 3600, 3600},
        {3601, 1, 3601},
        {7200, 3600, 7200},
        {36000, 3600, 36000},
        {-1, 3599, 3599999},
        {-3600, 0, 3596400},
        {-3601, 3599, 3596399},
        {3600000, 3600, 3600000},
        {3600001, 1, 1},
        {7200000, 3600, 3600000},
        {-3600000, 0, 0},
        {-3600001, 3599, 3599999},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MathUtils::clampAngleD1(c.angle), c.d1) << c.angle;
        EXPECT_EQ(MathUtils::clampAngleD4(c.angle), c.d4) << c.angle;
    }
}

TEST(MathUtils, AngleWrappingMatchesRepeatedTurnsAndTakesNoLoopOnHugeInputs) {
    // The closed form against the subtract-then-add definition, near many turns.
    auto byTurns = [](int64_t angle, int64_t turn) {
        while (angle > turn) angle -= turn;
        while (angle < 0) angle += turn;
        return angle;
    };
    // A step of 7 shares no factor with 3600, and the span holds 5715 values, so each remainder of
    // a turn is met.
    for (int64_t a = -20000; a <= 20000; a += 7) ASSERT_EQ(MathUtils::clampAngleD1(a), byTurns(a, 3600)) << a;
    for (int64_t a = -11000000; a <= 11000000; a += 1237) ASSERT_EQ(MathUtils::clampAngleD4(a), byTurns(a, 3600000)) << a;

    // 2^63 / 3600 turns: a loop of subtractions would not finish.
    struct Case {
        int64_t angle, d1, d4;
    };
    const Case cases[] = {
        {kMax64, 1807, 775807},
        {kMin64, 1792, 2824192},
        {9223372036854774000, 3600, 774000},  // a whole number of D1 turns
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MathUtils::clampAngleD1(c.angle), c.d1) << c.angle;
        EXPECT_EQ(MathUtils::clampAngleD4(c.angle), c.d4) << c.angle;
    }
    // Signed overflow is not allowed in a constant expression, so compiling this line also proves
    // that wrapping kMin64 does not overflow.
    static_assert(MathUtils::clampAngleD4(kMin64) >= 0 && MathUtils::clampAngleD4(kMin64) < 3600000);
}

}  // namespace
