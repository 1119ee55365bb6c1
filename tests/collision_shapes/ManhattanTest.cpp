/*
 * Checks the tables of block offsets grouped by Manhattan distance, and the query for blocks
 * inside a cylinder. The tables cover the cube from -32 to 32 on each axis, so distances run from
 * 0 to 96; a second set holds the same offsets times 10000 and is filled from the first when it is
 * built, which makes the order of writes and calls matter. The cylinder query is held against
 * literal lists, a brute-force scan that uses the cylinder class, and plain arithmetic that
 * doesn't. Order and repeated blocks count in all three.
 */
#include "ShapeTestSupport.h"

#include "collision/Manhattan.h"
#include "collision/SectorCylinderD4.h"
#include "fixedmath/MathUtils.h"
#include "fixedmath/MathUtilsConversions.h"
#include "platform/base/Errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <tuple>
#include <vector>

using engine::Vec3Int;
using MOBA::Manhattan;
using shapes_test::LogicVector3;

namespace {

// Copies the view into a vector, because a span has no equality operator to compare with the
// expected list.
std::vector<Vec3Int> Blocks(std::span<const Vec3Int> s) { return {s.begin(), s.end()}; }

TEST(Manhattan, DistanceAddsAbsoluteDifferencesAndWraps) {
    const Manhattan m;
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    struct Case {
        Vec3Int a, b;
        int32_t expected;
    };
    // The corners of the cube are 3 * 64 = 192 apart. The last three rows need 32-bit wrapping:
    // kMax + kMax, for example, gives -2. Swapping the points changes nothing even there, since
    // the minimum negated is itself again.
    const Case cases[] = {
        {{1, 2, 3}, {-1, 0, 5}, 6},
        {{0, 0, 0}, {0, 0, 0}, 0},
        {{-32, -32, -32}, {32, 32, 32}, 192},
        {{kMin, 0, 0}, {0, 0, 0}, kMin},           // the absolute value of the minimum stays negative
        {{kMax, 0, 0}, {-1, 0, 0}, kMin},          // the difference wraps
        {{kMax, kMax, 0}, {0, 0, 0}, -2},          // so does the sum
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m.Distance(c.a, c.b), c.expected);
        EXPECT_EQ(m.Distance(c.b, c.a), c.expected);
    }
}

TEST(Manhattan, ShellsAtTheNearDistancesInOrder) {
    Manhattan m;
    EXPECT_EQ(Blocks(m.GetBlocksAtDistance(0)), (std::vector<Vec3Int>{{0, 0, 0}}));
    EXPECT_EQ(Blocks(m.GetBlocksAtDistance(1)),
              (std::vector<Vec3Int>{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}}));
    EXPECT_EQ(Blocks(m.GetBlocksAtDistance(96)), (std::vector<Vec3Int>{{-32, -32, -32},
                                                                       {-32, -32, 32},
                                                                       {-32, 32, -32},
                                                                       {-32, 32, 32},
                                                                       {32, -32, -32},
                                                                       {32, -32, 32},
                                                                       {32, 32, -32},
                                                                       {32, 32, 32}}));
}

TEST(Manhattan, ShellSizesAndContents) {
    Manhattan m;
    struct Size {
        int32_t d;
        std::size_t count;
    };
    // A full shell has 4 * d * d + 2 blocks. At 33 that is 4358, less the 6 tips such as (33, 0,
    // 0) that stick out of the cube, so 4352. At 95 one axis is 31 and the others 32: 3 choices
    // times 8 signs make 24.
    const Size sizes[] = {{0, 1},     {1, 6},     {2, 18},    {3, 38},   {32, 4098},
                          {33, 4352}, {49, 6336}, {94, 48},   {95, 24},  {96, 8}};
    for (const auto& s : sizes) EXPECT_EQ(m.GetBlocksAtDistance(s.d).size(), s.count) << s.d;

    std::size_t total = 0, largest = 0;
    const Vec3Int origin{};
    for (int32_t d = 0; d <= 96; ++d) {
        const auto shell = m.GetBlocksAtDistance(d);
        total += shell.size();
        largest = std::max(largest, shell.size());
        // The formula holds while the shell fits in the cube, up to 32. Distance 0 is left out
        // because it would give 2 for a single block.
        if (d >= 1 && d <= 32) {
            EXPECT_EQ(shell.size(), static_cast<std::size_t>(4 * d * d + 2)) << d;
        }
        for (std::size_t i = 0; i < shell.size(); ++i) {
            const Vec3Int& b = shell[i];
            ASSERT_EQ(m.Distance(origin, b), d);
            ASSERT_TRUE(std::abs(b.x) <= 32 && std::abs(b.y) <= 32 && std::abs(b.z) <= 32);
            if (i > 0) {
                const Vec3Int& p = shell[i - 1];
                // Strictly ascending order also rules out duplicates. Together with the distance
                // and range checks above and the total below, it proves that each block of the
                // cube is listed exactly once.
                ASSERT_LT(std::tie(p.x, p.y, p.z), std::tie(b.x, b.y, b.z)) << "x, then y, then z ascending";
            }
        }
    }
    EXPECT_EQ(total, 65u * 65u * 65u);
    EXPECT_EQ(largest, 6336u);
}

TEST(Manhattan, LogicShellsAreTheSameOffsetsInD4) {
    Manhattan m;
    const auto first = m.GetLogicBlocksAtDistance(1);
    // Stops the test before the two fixed indices below could read past a short shell.
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first[0], LogicVector3(-10000, 0, 0));
    EXPECT_EQ(first[1], LogicVector3(0, -10000, 0));
    for (int32_t d = 0; d <= 96; ++d) {
        const auto blocks = m.GetBlocksAtDistance(d);
        const auto logic = m.GetLogicBlocksAtDistance(d);
        ASSERT_EQ(blocks.size(), logic.size()) << d;
        for (std::size_t i = 0; i < blocks.size(); ++i)
            ASSERT_EQ(logic[i], LogicVector3(blocks[i].x * 10000, blocks[i].y * 10000, blocks[i].z * 10000));
    }
}

TEST(Manhattan, CallsHandOutTheStoredArrays) {
    Manhattan m;
    const auto a = m.GetBlocksAtDistance(5);
    const auto b = m.GetBlocksAtDistance(5);
    EXPECT_EQ(a.data(), b.data());
    EXPECT_EQ(a.size(), b.size());
    // The span points into the object's own table, so this write changes it. It has to come before
    // the first D4 request on this object, as the next check relies on the D4 tables being built
    // from the changed blocks.
    a[0] = {99, 99, 99};
    EXPECT_EQ(m.GetBlocksAtDistance(5)[0], (Vec3Int{99, 99, 99})) << "a write shows in later calls";
    EXPECT_EQ(m.GetLogicBlocksAtDistance(5)[0], LogicVector3(990000, 990000, 990000))
        << "D4 tables built after the write follow it";
    EXPECT_EQ(m.GetLogicBlocksAtDistance(7).data(), m.GetLogicBlocksAtDistance(7).data());

    Manhattan other;  // tables belong to one object
    EXPECT_NE(other.GetBlocksAtDistance(5).data(), a.data());
    EXPECT_EQ(other.GetBlocksAtDistance(5)[0], (Vec3Int{-5, 0, 0}));
}

TEST(Manhattan, DistancesOutsideTheTablesAreIndexErrors) {
    for (const int32_t n : {-1, 97, 1000, std::numeric_limits<int32_t>::min()}) {
        // A new object for each distance makes the failing call the very first one, so the later
        // check shows that a throw leaves the tables usable.
        Manhattan m;
        EXPECT_THROW(m.GetBlocksAtDistance(n), OutOfRangeError) << n;
        EXPECT_THROW(m.GetLogicBlocksAtDistance(n), OutOfRangeError) << n;
        EXPECT_EQ(m.GetBlocksAtDistance(96).size(), 8u) << "the tables were built all the same";
    }
    Manhattan fresh;
    EXPECT_THROW(fresh.GetLogicBlocksAtDistance(97), OutOfRangeError);
    EXPECT_EQ(fresh.GetLogicBlocksAtDistance(0).size(), 1u);
}

TEST(Manhattan, BlocksInsideACylinder) {
    const Manhattan m;
    struct Case {
        const char* what;
        LogicVector3 center;
        int32_t radius, height;
        std::vector<Vec3Int> expected;
    };
    // Candidates lie whole blocks away from the centre, and each that passes is rounded by itself,
    // so a block can repeat. In the first case x = -10000 becomes (-10000 + 5000) / 10000, which
    // truncates to 0; z = -10000 and the centre give block 0 too, hence three equal entries. In
    // the fourth, half the height is 20000, so layers -2 to 2 round to -1, 0, 0, 1 and 2.
    const Case cases[] = {
        {"one block around the origin: rounding merges three candidates",
         {0, 0, 0},
         10000,
         10000,
         {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}}},
        {"half a block off: flat cylinder",
         {5000, 0, 0},
         10000,
         0,
         {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 1}, {2, 0, 0}}},
        {"only the centre itself", {-12000, 0, 0}, 0, 0, {{0, 0, 0}}},
        {"taller than wide: the height sets the reach",
         {0, 0, 0},
         0,
         40000,
         {{0, -1, 0}, {0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 2, 0}}},  // -10000 rounds to block 0
        {"negative radius and height, reach -1: the centre fails the height", {0, 0, 0}, -20000, -20000, {}},
        {"reach below -1: no candidate at all", {0, 0, 0}, -30000, -40000, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m.GetBlocksInsideCylinder(c.center, c.radius, c.height), c.expected) << c.what;
}

// The full cube of candidates the cylinder query once scanned, every one put
// to the cylinder's test: the reference for the answer and its order.
std::vector<Vec3Int> CubeScan(const LogicVector3& center, int32_t radius, int32_t height) {
    const SectorCylinderD4 cylinder{center, LogicVector3::zero, radius, height, 3600};
    // Division truncates, so one more step is added to cover the remainder: radius 67891 with
    // height 30000 gives 6 + 1 = 7. Candidates beyond the rim cost time but not correctness, as
    // Contains rejects them.
    const int32_t reach = std::max(radius, height / 2) / 10000 + 1;
    // Multiplies as unsigned, where overflow is defined to wrap; signed overflow would be
    // undefined.
    auto step = [](int32_t n) { return static_cast<int32_t>(static_cast<uint32_t>(n) * 10000u); };
    std::vector<Vec3Int> blocks;
    // The nesting fixes the order of the result: x outermost, then y, then z. A negative reach
    // runs no loop at all and gives an empty list.
    for (int32_t a = -reach; a <= reach; ++a)
        for (int32_t b = -reach; b <= reach; ++b)
            for (int32_t c = -reach; c <= reach; ++c) {
                const LogicVector3 p = center + LogicVector3{step(a), step(b), step(c)};
                if (cylinder.Contains(p)) blocks.push_back(MOBA::MathUtils::LogicVector3ToVector3Int(p));
            }
    return blocks;
}

TEST(Manhattan, CylinderBlocksComeInTheOrderOfTheFullCubeScan) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct Case {
        const char* what;
        LogicVector3 center;
        int32_t radius, height;
    };
    const Case cases[] = {
        {"flat and wide", {5000, 0, -3000}, 120000, 20000},
        {"radius between whole blocks", {1234, -5678, 9012}, 67891, 30000},
        {"rim exactly on candidates", {0, 0, 0}, 50000, 0},
        {"tall and thin: the height sets the reach", {-7000, 2000, 4000}, 15000, 250000},
        {"odd height, faces between layers", {0, 3333, 0}, 40000, 45001},
        {"zero radius", {2500, 0, 2500}, 0, 80000},
        {"zero height", {0, 4999, 0}, 80000, 0},
        {"negative radius still admits its circle", {0, 0, 0}, -30000, 100000},
        {"negative height: no layer passes", {0, 0, 0}, 30000, -20000},
        {"reach -1", {0, 0, 0}, -10000, -10000},
        {"reach below -1", {0, 0, 0}, -30000, -40000},
        {"centre near the top of the range: x wraps", {kMax - 5000, 0, kMin + 5000}, 60000, 20000},
        {"top face wraps below the centre", {0, kMax - 20000, 0}, 30000, 60000},
        {"bottom face wraps above the centre", {0, kMin + 20000, 0}, 30000, 60000},
        {"candidates wrap in every axis", {kMax - 1, kMin + 1, kMax - 1}, 110000, 200000},
    };
    const Manhattan m;
    for (const auto& c : cases) {
        const auto expected = CubeScan(c.center, c.radius, c.height);
        EXPECT_EQ(m.GetBlocksInsideCylinder(c.center, c.radius, c.height), expected) << c.what;
    }
    // Half of height 20000 admits layers -1, 0 and 1, and a circle of radius 12 steps holds 441
    // grid points. Without this check, a scan that found nothing would agree with a query that
    // found nothing.
    EXPECT_EQ(CubeScan({5000, 0, -3000}, 120000, 20000).size(), 3u * 441u) << "the reference itself sees the circle";
}

TEST(Manhattan, CylinderBlocksMatchTheCylinderTest) {
    // Every candidate that passes is listed once per candidate, in order.
    const Manhattan m;
    const LogicVector3 center{3000, -7000, 12000};
    const auto blocks = m.GetBlocksInsideCylinder(center, 25000, 30000);
    std::vector<Vec3Int> expected;
    // 25000 / 10000 + 1 is 3, the reach for this radius; half the height, 15000, is smaller and
    // doesn't extend it.
    for (int a = -3; a <= 3; ++a)
        for (int b = -3; b <= 3; ++b)
            for (int c = -3; c <= 3; ++c) {
                const int64_t x = int64_t{a} * 10000, y = int64_t{b} * 10000, z = int64_t{c} * 10000;
                // Works on offsets from the centre: layers -1 to 1 pass, and a step pair passes
                // when a * a + c * c is at most 6.25, so (2, 1) is in and (2, 2) is out. The
                // centre is added only for rounding, which truncates toward zero: x = 3000 - 10000
                // + 5000 = -2000 gives block 0, the same as the centre's own 8000.
                if (std::abs(y) <= 15000 && x * x + z * z <= int64_t{25000} * 25000)
                    expected.push_back({static_cast<int32_t>((center.x + x + 5000) / 10000),
                                        static_cast<int32_t>((center.y + y + 5000) / 10000),
                                        static_cast<int32_t>((center.z + z + 5000) / 10000)});
            }
    EXPECT_EQ(blocks, expected);
    EXPECT_FALSE(blocks.empty());
}

}  // namespace
