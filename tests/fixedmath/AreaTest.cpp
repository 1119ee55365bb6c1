/*
 * Pins down the exact integer results of the area tests: whether a point lies in a circular
 * sector, in a band along a segment or in a rectangle turned toward a facing. Lengths are
 * fixed-point with 10000 steps to a unit and sector openings are in tenths of a degree, so the
 * tables can place points one step to either side of an edge. Edges differ between shapes: the
 * sector includes its arc but not its straight edges, while the band and the rectangle include
 * theirs. A further test compares the sector with floating-point geometry at random points.
 */
#include "fixedmath/LogicVector3.h"
#include "fixedmath/MathUtils.h"

#include "Printers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

using MOBA::LogicVector3;
using MOBA::MathUtils;

TEST(AreaTests, SectorOfNinetyDegreesAlongForward) {
    const LogicVector3 from = LogicVector3::zero;
    struct Case {
        std::string name;
        LogicVector3 to;
        bool inside;
    };
    // The opening of 900 is the full angle, 45 degrees to each side. A point is inside only if the
    // cosine of the half angle is strictly below the dot product of the facing and the normalised
    // offset. So (29000, 0, 30000), about 44 degrees off, passes, while 45 degrees does not.
    const Case cases[] = {
        {"on the circle", {0, 0, 50000}, true},
        {"just past the circle", {0, 0, 50001}, false},
        {"the apex itself", {0, 0, 0}, false},  // the cosine of 45 degrees is not below 0
        {"on an edge", {30000, 0, 30000}, false},
        {"just inside an edge", {29000, 0, 30000}, true},
        {"high above", {0, 99999, 10000}, true},  // y is ignored
        {"behind", {0, 0, -10000}, false},
        {"beyond both coordinates", {40000, 0, 40000}, false},
        {"far along x", {50001, 0, 0}, false},
        // Too near the apex to normalise: the dot product stays tiny.
        {"near the apex", {0, 0, 99}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MathUtils::InSector(from, c.to, LogicVector3::forward, 50000, 900), c.inside) << c.name;
        // Only differences count, and the facing's y is dropped.
        const LogicVector3 shift{123456, -777, -987654};
        EXPECT_EQ(MathUtils::InSector(from + shift, c.to + shift, LogicVector3(0, 50000, 20000), 50000, 900), c.inside)
            << c.name;
    }
}

TEST(AreaTests, SectorOpeningAndRadiusEdges) {
    struct Case {
        int32_t angle;
        int32_t radius;
        LogicVector3 to;
        bool inside;
    };
    // At the apex the offset has no direction and the dot product is 0, so the opening alone
    // decides. For 1800 the half angle is 90 degrees and its cosine 0 is not below 0; for 1802 it
    // is 90.1 degrees with a slightly negative cosine, and the apex is in. A radius of 0 still
    // holds the apex, a negative one holds nothing.
    const Case cases[] = {
        {3600, 50000, {0, 0, -10000}, false},  // the cosine of 180 degrees equals the dot product
        {3600, 50000, {0, 0, 0}, true},
        {3600, 50000, {10000, 0, -10000}, true},
        {1800, 50000, {0, 0, 0}, false},
        {1802, 50000, {0, 0, 0}, true},
        {1800, 50000, {10000, 0, 1}, true},
        {1800, 50000, {10000, 0, 0}, false},
        {900, -1, {0, 0, 0}, false},
        {3600, -1, {0, 0, 0}, false},
        {3600, -50000, {0, 0, 10000}, false},
        {3600, 0, {0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MathUtils::InSector(LogicVector3::zero, c.to, LogicVector3::forward, c.radius, c.angle), c.inside)
            << c.angle << " " << c.radius << " " << c.to.x << "," << c.to.z;
    }
    // A zero facing compares the cosine with 0.
    EXPECT_TRUE(MathUtils::InSector(LogicVector3::zero, {0, 0, 10000}, LogicVector3::zero, 50000, 1802));
    EXPECT_FALSE(MathUtils::InSector(LogicVector3::zero, {0, 0, 10000}, LogicVector3::zero, 50000, 1800));
}

TEST(AreaTests, SectorAgreesWithExactGeometryAwayFromItsEdges) {
    // The fixed seed repeats the same points on every run with a given standard library; the
    // mapping done by the distributions may differ between libraries.
    std::mt19937 rng(17);
    std::uniform_int_distribution<int32_t> coord(-60000, 60000);
    std::uniform_int_distribution<int32_t> opening(100, 3500);
    int inside = 0;
    for (int i = 0; i < 2000; ++i) {
        const LogicVector3 to(coord(rng), coord(rng), coord(rng));
        const int32_t angle = opening(rng);
        // The random y is left out, since the sector must ignore it.
        const double dist = std::hypot(double(to.x), double(to.z));
        // Half of an opening in tenths of a degree, turned into degrees: 900 / 20 is 45.
        const double halfDeg = angle / 20.0;
        // The absolute x folds left and right together, so the angle runs from 0 straight ahead to
        // 180 straight behind.
        const double offDeg = std::atan2(std::abs(double(to.x)), double(to.z)) * 180.0 / 3.14159265358979;
        // Skip points near the arc or the edges, where truncation decides.
        if (std::abs(dist - 50000) < 100 || std::abs(offDeg - halfDeg) < 0.5 || dist < 1000) continue;
        const bool expected = dist < 50000 && offDeg < halfDeg;
        EXPECT_EQ(MathUtils::InSector(LogicVector3::zero, to, LogicVector3::forward, 50000, angle), expected)
            << to.x << "," << to.z << " " << angle;
        inside += expected;
    }
    // If hardly any sample fell inside, the agreement above would say little about points that
    // should be accepted.
    EXPECT_GT(inside, 100);
}

TEST(AreaTests, BandAlongASegment) {
    struct Case {
        std::string name;
        LogicVector3 p2;
        LogicVector3 pos;
        bool inside;
    };
    // A width of 20000 puts the sides 10000 from the line. A segment shorter than half a unit
    // becomes a disc of that radius around p1, which also reaches behind p1; from 5000 on, the
    // band starts at p1 and stops at p2. The diagonal points are offset from the middle (30000,
    // 40000) at a right angle: (-8000, 6000) is exactly 10000 long, (-8400, 6300) is 10500.
    const Case cases[] = {
        {"short: disc edge", {4999, 0, 0}, {0, 0, 10000}, true},
        {"short: past the disc", {4999, 0, 0}, {0, 0, 10001}, false},
        {"short: disc behind p1", {4999, 0, 0}, {-7071, 0, -7071}, true},
        {"half a unit: inside", {5000, 0, 0}, {0, 0, 9000}, true},
        {"half a unit: beyond p2", {5000, 0, 0}, {6000, 0, 0}, false},
        {"side edge", {100000, 0, 0}, {50000, 0, 10000}, true},
        {"other side edge", {100000, 0, 0}, {50000, 0, -10000}, true},
        {"past the side", {100000, 0, 0}, {50000, 0, 10001}, false},
        {"behind p1", {100000, 0, 0}, {-1, 0, 0}, false},
        {"at p2", {100000, 0, 0}, {100000, 0, 0}, true},
        {"beyond p2", {100000, 0, 0}, {100001, 0, 0}, false},
        {"square end corner", {100000, 0, 0}, {100000, 0, 10000}, true},
        {"y ignored", {100000, 50000, 0}, {50000, -99999, 0}, true},
        {"diagonal segment", {60000, 0, 80000}, {30000 - 8000, 0, 40000 + 6000}, true},
        {"diagonal, past the side", {60000, 0, 80000}, {30000 - 8400, 0, 40000 + 6300}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MathUtils::InRect(LogicVector3::zero, c.p2, c.pos, 20000), c.inside) << c.name;
        // The same band moved away from the origin.
        const LogicVector3 shift{-3000000, 0, 7000000};
        EXPECT_EQ(MathUtils::InRect(shift, c.p2 + shift, c.pos + shift, 20000), c.inside) << c.name;
    }
    // The radius is the full width; an odd one loses half a step.
    EXPECT_TRUE(MathUtils::InRect(LogicVector3::zero, {100000, 0, 0}, {50000, 0, 10000}, 20001));
    EXPECT_FALSE(MathUtils::InRect(LogicVector3::zero, {100000, 0, 0}, {50000, 0, 10001}, 20001));
}

TEST(AreaTests, SquaredDistancesWrapInSixtyFourBits) {
    // Both squares of -2147483648 add up to 2^63, which wraps to the most
    // negative 64-bit value: the distance tests then pass (defined wrapping,
    // never signed overflow).
    const LogicVector3 far{INT32_MIN, 0, INT32_MIN};
    // Asks only that two equal calls agree at this extreme; which answer they give is left open.
    EXPECT_EQ(MathUtils::InSector(LogicVector3::zero, far, far, 50000, 3600),
              MathUtils::InSector(LogicVector3::zero, far, far, 50000, 3600));
    // The segment is a single step long, so the disc test applies, and the wrapped negative square
    // is below the square of the half width.
    EXPECT_TRUE(MathUtils::InRect(LogicVector3::zero, {1, 0, 0}, far, 20000));
}

TEST(AreaTests, NegativeWidthsEmptyTheBandAndTheDisc) {
    // Points on the long segment or one step beside it, which a band of ordinary width would hold,
    // so only the width can shut them out.
    const LogicVector3 points[] = {{0, 0, 0}, {50000, 0, 0}, {2500, 0, 0}, {0, 0, 1}};
    // 2^32 halves to 2^31, whose low 32 bits are the most negative value.
    for (int64_t radius : {int64_t{-2}, int64_t{-3}, int64_t{-20000}, int64_t{1} << 32}) {
        for (const LogicVector3& p : points) {
            EXPECT_FALSE(MathUtils::InRect(LogicVector3::zero, {100000, 0, 0}, p, radius)) << radius;
            EXPECT_FALSE(MathUtils::InRect(LogicVector3::zero, {4000, 0, 0}, p, radius)) << radius;
        }
    }
    // 1 and -1 halve to 0: a zero half-width still holds p1 and the segment's line.
    for (int64_t radius : {-1, 0, 1}) {
        EXPECT_TRUE(MathUtils::InRect(LogicVector3::zero, {4000, 0, 0}, LogicVector3::zero, radius)) << radius;
        EXPECT_FALSE(MathUtils::InRect(LogicVector3::zero, {4000, 0, 0}, {0, 0, 1}, radius)) << radius;
        EXPECT_TRUE(MathUtils::InRect(LogicVector3::zero, {100000, 0, 0}, {5, 0, 0}, radius)) << radius;
        EXPECT_FALSE(MathUtils::InRect(LogicVector3::zero, {100000, 0, 0}, {5, 0, 1}, radius)) << radius;
    }
}

TEST(AreaTests, RectangleTurnedTowardAFacing) {
    struct Case {
        std::string name;
        LogicVector3 faceTo;
        LogicVector3 target;
        bool inside;
    };
    // The rectangle is centred, with its length along the facing, so it reaches 50000 ahead and
    // behind and 10000 to each side. Unlike the band it therefore holds points behind the facing.
    // The diagonal targets are both about 40000 away: along the facing that is within the half
    // length, across it far beyond the half width.
    const Case cases[] = {
        {"along right", LogicVector3::right, {40000, 0, 0}, true},
        {"across right", LogicVector3::right, {0, 0, 40000}, false},
        {"along forward", LogicVector3::forward, {0, 0, 40000}, true},
        {"across forward", LogicVector3::forward, {40000, 0, 0}, false},
        {"diagonal, four units along", {7071, 0, 7071}, {28284, 0, 28284}, true},
        {"diagonal, four units across", {7071, 0, 7071}, {28284, 0, -28284}, false},
        {"front edge", LogicVector3::right, {50000, 0, 10000}, true},
        {"back edge", LogicVector3::right, {-50000, 0, -10000}, true},
        {"past the front", LogicVector3::right, {50001, 0, 0}, false},
        {"past the side", LogicVector3::right, {0, 0, 10001}, false},
        {"behind along left", LogicVector3::left, {-40000, 0, 5000}, true},
        {"long facing", {0, 0, 30000}, {0, 0, -45000}, true},
        // A facing off the plane turns in three dimensions.
        {"up, along", LogicVector3::up, {0, 40000, 0}, true},
        {"up, past the end", LogicVector3::up, {0, 60000, 0}, false},
    };
    for (const Case& c : cases) {
        // This five-argument form takes the target first and the centre second, whereas the band
        // form starts with the segment and takes the point third.
        EXPECT_EQ(MathUtils::InRect(c.target, LogicVector3::zero, c.faceTo, 20000, 100000), c.inside) << c.name;
    }
    // Centred on center; odd extents lose half a step.
    const LogicVector3 center{100000, 0, -30000};
    // 20001 and 100001 halve to 10000 and 50000, so the corner at exactly those distances is in
    // and one step further along is out.
    EXPECT_TRUE(MathUtils::InRect(center + LogicVector3(50000, 0, 10000), center, LogicVector3::right, 20001, 100001));
    EXPECT_FALSE(MathUtils::InRect(center + LogicVector3(50001, 0, 0), center, LogicVector3::right, 20001, 100001));
    // A width of -2 halves to -1, which shuts out even the centre.
    EXPECT_FALSE(MathUtils::InRect(center, center, LogicVector3::right, -2, 100000));
}
