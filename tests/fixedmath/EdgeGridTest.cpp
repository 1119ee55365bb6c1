// Every operation on a grid of range ends and random values, against a
// reference written the other way round: exact 128-bit arithmetic first, the
// wrap to the result's width last. The sanitizer build runs the same grid, so
// any step left to signed overflow fails there.

#include "fixedmath/LogicVector3.h"
#include "fixedmath/MathUtils.h"

#include "RangeEnds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using MOBA::LogicVector3;
using MOBA::MathUtils;

namespace {

// __extension__ keeps pedantic builds from warning about the non-standard 128-bit type. A product
// of two 64-bit values is at most 2^126, so it fits without overflow.
__extension__ typedef __int128 Wide;

// The cast passes through the unsigned type because that conversion is defined as modulo 2^32; the
// second cast only reinterprets the sign.
int32_t Wrap32(Wide v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
int64_t Wrap64(Wide v) { return static_cast<int64_t>(static_cast<uint64_t>(v)); }
Wide Quot(Wide a, Wide b) { return b == 0 ? 0 : a / b; }  // truncating, and exact for every operand here
// The remainder carries the dividend's sign, so m is added and reduced once more: -1 with m = 3600
// gives 3599.
Wide FloorMod(Wide a, Wide m) { return ((a % m) + m) % m; }

std::vector<int32_t> Values32() {
    // Besides the range ends, the list brackets the points where behaviour changes: 46340 and
    // 46341 around the largest square that fits in 32 bits, 9999 to 10001 around one unit, and
    // 3599 and 3600 around a full turn in tenths of a degree.
    std::vector<int32_t> v = {kMin32, kMin32 + 1, -46341, -10001, -10000, -9999, -5000, -3600, -900, -2, -1, 0,
                              1,      2,          900,    3599,   3600,   5000,  9999,  10000, 10001, 46340, 46341,
                              65536,  kMax32 - 1, kMax32};
    // The fixed seed makes the random part the same on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int i = 0; i < 14; ++i) v.push_back(static_cast<int32_t>(rng()));
    return v;
}

std::vector<int64_t> Values64() {
    std::vector<int64_t> v;
    for (int32_t x : Values32()) v.push_back(x);
    for (int64_t x : {kMin64, kMin64 + 1, kMax64 - 1, kMax64, int64_t{1} << 32, -(int64_t{1} << 32),
                      int64_t{1} << 62, -(int64_t{1} << 62), int64_t{3600000}, int64_t{-3600000},
                      int64_t{7200000}, int64_t{15000000000}})
        v.push_back(x);
    std::mt19937_64 rng(11);
    for (int i = 0; i < 14; ++i) v.push_back(static_cast<int64_t>(rng()));
    return v;
}

int32_t SinReference(int32_t angle) {
    // Reducing to 0..3599 first keeps the argument of std::sin small, where the result is most
    // exact. Rounding rather than truncating matters at values such as 300, which must give 5000
    // even if the double lands just below a half.
    const auto m = static_cast<int>(FloorMod(angle, 3600));
    return static_cast<int32_t>(std::lround(std::sin(m * std::acos(-1.0) / 1800.0) * 10000.0));
}

TEST(EdgeGrid, ScalarOperationsOfOneValue) {
    for (int32_t v : Values32()) {
        EXPECT_EQ(MathUtils::RoundD4(v), Wrap32(Quot(Wrap32(Wide{v} + 5000), 10000) * 10000)) << v;
        EXPECT_EQ(MathUtils::Abs(v), Wrap32(v < 0 ? -Wide{v} : Wide{v})) << v;
        EXPECT_EQ(MathUtils::SinD4(v), SinReference(v)) << v;
        // The added quarter turn wraps in 32 bits before the angle is reduced. Since 2^32 is not a
        // multiple of 3600, reducing first would give another answer near kMax32.
        EXPECT_EQ(MathUtils::CosD4(v), SinReference(Wrap32(Wide{v} + 900))) << v;
        // Arguments outside 0..10000 use the nearest end of the table. The expected values come
        // from the same tables, so this checks the index chosen and not the entries.
        const int32_t index = v < 0 ? 0 : (v > 10000 ? 10000 : v);
        EXPECT_EQ(MathUtils::AcosD4(v), MOBA::MathAcos::tables[index]) << v;
        EXPECT_EQ(MathUtils::AsinD4(v), MOBA::MathAsin::tables[index]) << v;
    }
    for (int64_t v : Values64()) {
        // The product wraps at 64 bits before the division, so the order of the two steps shows
        // for large inputs.
        EXPECT_EQ(MathUtils::Rad2Deg(v), Quot(Wrap64(Wide{v} * 573), 10000)) << static_cast<long long>(v);
        for (int64_t turn : {int64_t{3600}, int64_t{3600000}}) {
            // A value equal to the turn is kept, which is why 1 is taken off and put back: with
            // turn 3600, 7200 gives 3599 + 1 = 3600 and 3601 gives 1. Negative values use the
            // plain modulo, so -3600 gives 0.
            const Wide expected = v > turn ? FloorMod(Wide{v} - 1, turn) + 1 : (v < 0 ? FloorMod(v, turn) : Wide{v});
            const int64_t got = turn == 3600 ? MathUtils::clampAngleD1(v) : MathUtils::clampAngleD4(v);
            EXPECT_EQ(got, static_cast<int64_t>(expected)) << static_cast<long long>(v) << " turn " << turn;
        }
        (void)MathUtils::SqrtD4(v);
    }
}

TEST(EdgeGrid, ScalarOperationsOfTwoAndThreeValues) {
    const auto v32 = Values32();
    const auto v64 = Values64();
    for (int32_t a : v32) {
        for (int32_t b : v32) {
            EXPECT_EQ(MathUtils::Mul(a, b), Wrap32(Quot(Wide{a} * b, 10000))) << a << " " << b;
            EXPECT_EQ(MathUtils::Div(a, b), Wrap32(Quot(Wide{a} * 10000, b))) << a << " " << b;
            // The raw product of the magnitudes, where 0 and -2147483648 count as 1.
            const Wide pa = a == kMin32 ? 1 : (a < 0 ? -Wide{a} : (a == 0 ? 1 : Wide{a}));
            const Wide pb = b == kMin32 ? 1 : (b < 0 ? -Wide{b} : (b == 0 ? 1 : Wide{b}));
            EXPECT_EQ(MathUtils::multiplyExceedIntD4(a, b), pa * pb > kMax32) << a << " " << b;
            for (int32_t t : v32) {
                // The difference b - a wraps to 32 bits before it is multiplied, and the whole sum
                // is divided once at the end.
                const Wide expected = Quot(Wide{a} * 10000 + Wide{t} * Wrap32(Wide{b} - a), 10000);
                // ASSERT stops at the first mismatch; this line runs for each triple of values,
                // and EXPECT would report them all.
                ASSERT_EQ(MathUtils::LerpD4(a, b, t), Wrap32(expected)) << a << " " << b << " " << t;
            }
        }
    }
    for (int64_t a : v64) {
        for (int64_t b : v64) {
            EXPECT_EQ(MathUtils::Product(a, b), Quot(Wrap64(Wide{a} * b), 10000));
            // Here the multiplication by 10000 wraps before the division, unlike the 32-bit Div
            // above, which divides the exact product.
            EXPECT_EQ(MathUtils::Divid(a, b), Wrap64(Quot(Wrap64(Wide{a} * 10000), b)));
        }
    }
}

TEST(EdgeGrid, VectorOperations) {
    const auto v32 = Values32();
    std::mt19937 rng(3);
    auto pick = [&] { return v32[rng() % v32.size()]; };
    for (int i = 0; i < 20000; ++i) {
        const LogicVector3 a(pick(), pick(), pick());
        const LogicVector3 b(pick(), pick(), pick());
        const int32_t n = pick();

        // Each quotient is cut to 32 bits before the sum, which is then cut again.
        const Wide dot = Wide{Wrap32(Quot(Wide{a.x} * b.x, 10000))} + Wrap32(Quot(Wide{a.y} * b.y, 10000)) +
                         Wrap32(Quot(Wide{a.z} * b.z, 10000));
        ASSERT_EQ(LogicVector3::DotD4(a, b), Wrap32(dot));
        // Each component subtracts the exact products and divides once; dividing the products
        // separately would truncate twice.
        const LogicVector3 cross(Wrap32(Quot(Wide{a.y} * b.z - Wide{a.z} * b.y, 10000)),
                                 Wrap32(Quot(Wide{a.z} * b.x - Wide{a.x} * b.z, 10000)),
                                 Wrap32(Quot(Wide{a.x} * b.y - Wide{a.y} * b.x, 10000)));
        ASSERT_EQ(LogicVector3::CrossD4(a, b), cross);
        ASSERT_EQ(a.magnitudeSq(), Wrap64(Wide{a.x} * a.x + Wide{a.y} * a.y + Wide{a.z} * a.z));
        ASSERT_EQ(a * n, LogicVector3(Wrap32(Wide{a.x} * n), Wrap32(Wide{a.y} * n), Wrap32(Wide{a.z} * n)));
        ASSERT_EQ(a - n, LogicVector3(Wrap32(Wide{a.x} - n), Wrap32(Wide{a.y} - n), Wrap32(Wide{a.z} - n)));
        ASSERT_EQ(n - a, LogicVector3(Wrap32(Wide{n} - a.x), Wrap32(Wide{n} - a.y), Wrap32(Wide{n} - a.z)));
        ASSERT_EQ(a / n, LogicVector3(Wrap32(Quot(a.x, n)), Wrap32(Quot(a.y, n)), Wrap32(Quot(a.z, n))));

        LogicVector3 rotated = a;
        rotated.Rotate(n);
        // The library's own sine and cosine are used, so a mismatch here points at the rotation
        // formula or its rounding and not at the tables.
        const Wide s = MathUtils::SinD4(n);
        const Wide c = MathUtils::CosD4(n);
        ASSERT_EQ(rotated, LogicVector3(Wrap32(Quot(a.x * c - a.z * s, 10000)), a.y, Wrap32(Quot(a.x * s + a.z * c, 10000))));

        // No reference needed here: these must only stay defined.
        LogicVector3 normalised = a;
        normalised.NormalizeD4();
        (void)a.ForwardOnDir(n);
        (void)a.TransformPosAsDir2D(b);
        // The factor makes the length exceed 32 bits, and its square exceeds 64 bits for large n,
        // so CompareLen is tested with a wrapped square.
        const int64_t len = Wide{n} * 46341;
        const int order = a.CompareLen(len);
        const Wide sq = Wrap64(Wide{a.x} * a.x + Wide{a.y} * a.y + Wide{a.z} * a.z);
        const Wide lenSq = Wrap64(Wide{len} * len);
        // A negative length counts as shorter than the vector without looking at the squares,
        // which would lose its sign.
        ASSERT_EQ(order, len < 0 ? 1 : (sq > lenSq ? 1 : (sq == lenSq ? 0 : -1)));
        LogicVector3 scaled = a;
        (void)scaled.ProductD4(n);
        (void)LogicVector3::LerpD4(a, b, n);
    }
}

}  // namespace
