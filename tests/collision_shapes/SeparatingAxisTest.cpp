/*
 * Checks the separating-axis intersection of the float box OBB and the fixed-point box OBBD4, in
 * which 10000 stands for 1.0. CandidateAxes rebuilds the fifteen axes, SeparatingAxes puts them
 * through SeparatingAxisProbe, and the expected sets name them by number from 1. Hand-placed boxes
 * pin down touching faces, parallel edges, rounding, 32-bit wrap, missing corners and NaN.
 * RandomBoxes then feeds pairs to both forms, and bounds on spheres around and inside the boxes
 * supply the expected answer without the code under test.
 */
#include "ShapeTestSupport.h"

#include "platform/base/Errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <set>
#include <vector>

using namespace shapes_test;

namespace {

const LogicVector3 kUnitCube{10000, 10000, 10000};

// The fifteen candidate axes in the order of the test: this box's axes,
// the other's, then this axis i x other axis j.
std::array<LogicVector3, 15> CandidateAxes(const OBBD4& a, const OBBD4& b) {
    const LogicVector3 ta[3] = {a._axisX, a._axisY, a._axisZ};
    const LogicVector3 tb[3] = {b._axisX, b._axisY, b._axisZ};
    std::array<LogicVector3, 15> axes{ta[0], ta[1], ta[2], tb[0], tb[1], tb[2]};
    // Pair (i, j) lands at index 6 + 3i + j and is reported one higher: a's y with b's z gives 6 +
    // 3 + 2 = 11, so number 12. Passing the boxes in the other order swaps numbers 1-3 with 4-6.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) axes[6 + 3 * i + j] = LogicVector3::CrossD4(ta[i], tb[j]);
    return axes;
}

// Axis numbers (1 to 15) that separate the two boxes.
std::set<int> SeparatingAxes(const OBBD4& a, const OBBD4& b) {
    std::set<int> found;
    const auto axes = CandidateAxes(a, b);
    for (int k = 0; k < 15; ++k)
        if (SeparatingAxisProbe::Separates(a, b, axes[k])) found.insert(k + 1);
    return found;
}

OBB ToFloat(const OBBD4& d4) {
    OBB box;
    box.Set(d4);
    return box;
}

// The eighth-turned box about y.
OBBD4 EighthTurned(LogicVector3 center) {
    // 7071 is 0.7071, the sine and cosine of 45 degrees. With an edge of 20000 the box reaches
    // about 14142 from its centre along world x and z, but 10000 along y.
    return TurnedBoxD4({7071, 0, 7071}, {0, 10000, 0}, {-7071, 0, 7071}, center, {20000, 20000, 20000});
}

TEST(SeparatingAxis, ABoxIntersectsItselfAndAnyBoxWithTheSameCorners) {
    const OBBD4 turned = EighthTurned({1234, -567, 890});
    EXPECT_TRUE(turned.Intersects(turned));
    OBBD4 sameCorners;  // different axes and fields, same corners
    // Axes and corners are copied but centre and size are not, so the answer has to come from the
    // first two.
    sameCorners._axisX = turned._axisX;
    sameCorners._axisY = turned._axisY;
    sameCorners._axisZ = turned._axisZ;
    sameCorners._vertexs = turned._vertexs;
    EXPECT_TRUE(sameCorners.Intersects(turned));
    EXPECT_TRUE(turned.Intersects(sameCorners));
    const OBB f = ToFloat(turned);
    EXPECT_TRUE(f.Intersects(f));
}

TEST(SeparatingAxis, TouchingAndNearlyTouchingBoxesAlongX) {
    const OBBD4 a = WorldBoxD4({0, 0, 0}, kUnitCube);
    struct Case {
        int32_t gapCentre;
        bool d4Intersects;
        std::set<int> separating;
    };
    // The near face of b is at gapCentre - 5000, the far face of a at 5000. At 10002 that is 5002
    // against 5000, which survives the rounding. Numbers 12 (y x z) and 14 (z x y) lie along x
    // too, so they separate together with 1 and 4.
    const Case cases[] = {
        {9999, true, {}},
        {10000, true, {}},  // faces touch
        {10001, true, {}},  // 5001 reads 5000: the one-unit gap disappears
        {10002, false, {1, 4, 12, 14}},
        {30000, false, {1, 4, 12, 14}},
    };
    for (const auto& c : cases) {
        const OBBD4 b = WorldBoxD4({c.gapCentre, 0, 0}, kUnitCube);
        EXPECT_EQ(a.Intersects(b), c.d4Intersects) << c.gapCentre;
        EXPECT_EQ(b.Intersects(a), c.d4Intersects) << c.gapCentre;
        EXPECT_EQ(SeparatingAxes(a, b), c.separating) << c.gapCentre;
    }

    const OBB fa(V3{0, 0, 0}, V3{1, 1, 1});
    EXPECT_TRUE(fa.Intersects(OBB(V3{1, 0, 0}, V3{1, 1, 1}))) << "touching floats intersect";
    EXPECT_FALSE(fa.Intersects(OBB(V3{1.0001f, 0, 0}, V3{1, 1, 1})));
    EXPECT_FALSE(OBB(V3{1.0001f, 0, 0}, V3{1, 1, 1}).Intersects(fa));
}

TEST(SeparatingAxis, ParallelEdgesGiveZeroAxesThatNeverSeparate) {
    const OBBD4 a = WorldBoxD4({0, 0, 0}, kUnitCube);
    const OBBD4 far = WorldBoxD4({40000, 50000, -60000}, kUnitCube);
    const auto axes = CandidateAxes(a, far);
    // With equal axes, i x i is the zero vector. Every corner projects to 0 on it, so both
    // intervals are the single value 0 and meet at any distance. Read as a gap, it would make all
    // parallel boxes count as apart.
    for (int k : {7, 11, 15}) {
        EXPECT_EQ(axes[k - 1], LogicVector3::zero) << k;
        EXPECT_FALSE(SeparatingAxisProbe::Separates(a, far, axes[k - 1])) << k;
    }
    // A cross product shorter than 100 is left unnormalised and also reads zero.
    EXPECT_FALSE(SeparatingAxisProbe::Separates(a, far, {50, -60, 40}));
    EXPECT_FALSE(a.Intersects(far));

    const OBB fa = ToFloat(a), ffar = ToFloat(far);
    EXPECT_FALSE(SeparatingAxisProbe::Separates(fa, ffar, V3::Zero()));
    EXPECT_FALSE(fa.Intersects(ffar));

    // Parallel boxes are decided by the six face axes: overlapping in x and
    // z but apart in y.
    const OBBD4 above = WorldBoxD4({3000, 10002, -2000}, kUnitCube);
    EXPECT_EQ(SeparatingAxes(a, above), (std::set<int>{2, 5, 9, 13}));
}

TEST(SeparatingAxis, TurnedBoxesAreSeparatedByTheirOwnAxes) {
    const OBBD4 a = WorldBoxD4({0, 0, 0}, {20000, 20000, 20000});
    struct Case {
        LogicVector3 center;
        bool intersects;
    };
    const Case cases[] = {{{20000, 0, 20000}, false}, {{16000, 0, 16000}, true}};
    for (const auto& c : cases) {
        const OBBD4 turned = EighthTurned(c.center);
        // The turned box's extent on the world axes overlaps the first box.
        int32_t minX = turned._vertexs[0].x, minZ = turned._vertexs[0].z;
        // The lowest corner is near 20000 - 14142 = 5858 or 16000 - 14142 = 1858, so in both cases
        // world x and z show no gap.
        for (const auto& p : turned._vertexs) minX = std::min(minX, p.x), minZ = std::min(minZ, p.z);
        EXPECT_LT(minX, 10000);
        EXPECT_LT(minZ, 10000);
        EXPECT_EQ(a.Intersects(turned), c.intersects) << testing::PrintToString(c.center);
        EXPECT_EQ(turned.Intersects(a), c.intersects) << testing::PrintToString(c.center);
        EXPECT_EQ(ToFloat(a).Intersects(ToFloat(turned)), c.intersects) << testing::PrintToString(c.center);
        EXPECT_EQ(ToFloat(turned).Intersects(ToFloat(a)), c.intersects) << testing::PrintToString(c.center);
    }
    // On the turned box's x axis the centres are 2.0 * 1.414 = 2.83 apart, more than the two
    // reaches 1.41 + 1.0 = 2.41; a centre at 1.6 gives 2.26 and overlaps. Number 12, a's y x the
    // turned z, is the same direction.
    const std::set<int> separating = SeparatingAxes(a, EighthTurned({20000, 0, 20000}));
    EXPECT_EQ(separating, (std::set<int>{4, 12}));
}

TEST(SeparatingAxis, ProjectionOfAVectorOnANormal) {
    struct Case {
        LogicVector3 vector, normal, expected;
    };
    // The result is normal * dot(vector, normal) / sq, where sq is dot(normal, normal) and each
    // product is divided by 10000 and truncated. For {0, 150, 0}, sq is 22500 / 10000 = 2 and the
    // dot product 600, so 150 * 600 / 2 = 45000 instead of 40000. A sq of 0 has to give the zero
    // vector, as it cannot be divided by.
    const Case cases[] = {
        {{12345, 0, 0}, {10000, 0, 0}, {12345, 0, 0}},
        {{12345, 777, -3}, {99, -99, 50}, {0, 0, 0}},  // all components within +-99: sq is 0
        {{12345, 777, -3}, {0, 0, 0}, {0, 0, 0}},
        {{30000, 40000, 0}, {0, 20000, 0}, {0, 40000, 0}},
        {{30000, 40000, 0}, {0, 150, 0}, {0, 45000, 0}},  // truncations in the dot products
        {{214748, 0, 0}, {10000, 0, 0}, {214748, 0, 0}},
        {{214749, 0, 0}, {10000, 0, 0}, {-214747, 0, 0}},  // the 32-bit product wraps
        {{10000, 10000, 0}, {7071, 7071, 0}, {10001, 10001, 0}},  // 99998082 / 9998
    };
    for (const auto& c : cases)
        EXPECT_EQ(OBBD4::Project(c.vector, c.normal), c.expected)
            << testing::PrintToString(c.vector) << " on " << testing::PrintToString(c.normal);
}

TEST(SeparatingAxis, SignedProjectionOfAPoint) {
    struct Case {
        LogicVector3 point, axis;
        int32_t expected;
    };
    // The sign tells whether the point lies along the axis or against it, so -30000 on a negative
    // axis is +30000. The length carries fixed-point error: 12345 gives 12344, 150 gives 157 and
    // 99 gives 0.
    const Case cases[] = {
        {{12345, -50, 70}, {10000, 0, 0}, 12344},
        {{-12345, 0, 0}, {10000, 0, 0}, -12344},
        {{99, 0, 0}, {10000, 0, 0}, 0},
        {{150, 0, 0}, {10000, 0, 0}, 157},
        {{0, 0, 0}, {10000, 0, 0}, 0},
        {{-30000, 999, 0}, {-10000, 0, 0}, 30000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SeparatingAxisProbe::ProjectPoint(c.point, c.axis), c.expected) << testing::PrintToString(c.point);

    EXPECT_EQ(SeparatingAxisProbe::ProjectPoint(V3{-3, 4, 0}, V3{2, 0, 0}), -3.0f) << "axis length does not matter";
    EXPECT_EQ(SeparatingAxisProbe::ProjectPoint(V3{3, 4, 0}, V3{0, 0, 0}), 0.0f);
}

TEST(SeparatingAxis, FarCornersBeyondTheRangeWrap) {
    // 2000 apart, but the far corners lie beyond 214748 from the origin.
    const OBBD4 a = WorldBoxD4({200000, 0, 0}, kUnitCube);
    // The far face of b is at 217000. Its product with 10000 wraps to -2124967296, which reads as
    // -212496, so b's interval runs back across a's and the gap from 205000 to 207000 is lost.
    const OBBD4 b = WorldBoxD4({212000, 0, 0}, kUnitCube);
    EXPECT_TRUE(a.Intersects(b));
    // Within the range the same gap separates.
    EXPECT_FALSE(WorldBoxD4({100000, 0, 0}, kUnitCube).Intersects(WorldBoxD4({112000, 0, 0}, kUnitCube)));
}

TEST(SeparatingAxis, EmptyCornerArrayIsAnIndexError) {
    OBBD4 a = WorldBoxD4({0, 0, 0}, kUnitCube);
    const OBBD4 b = WorldBoxD4({0, 0, 0}, kUnitCube);
    a._vertexs.clear();
    EXPECT_THROW(a.Intersects(b), OutOfRangeError);
    EXPECT_THROW(b.Intersects(a), OutOfRangeError);
    OBB fa(V3{0, 0, 0}, V3{1, 1, 1});
    fa._vertexs.clear();
    EXPECT_THROW(fa.Intersects(OBB(V3{0, 0, 0}, V3{1, 1, 1})), OutOfRangeError);
}

// Random boxes turned about y and then tilted about x, in D4.
struct RandomBoxes {
    // The fixed seed makes runs with the same standard library repeat the same boxes, so a
    // reported pair number can be reproduced.
    std::mt19937 rng{20261226};

    OBBD4 Next(int32_t spread) { return Near({0, 0, 0}, spread); }

    OBBD4 Near(LogicVector3 around, int32_t spread) {
        std::uniform_real_distribution<double> angle(0.0, 2.0 * std::acos(-1.0));
        std::uniform_int_distribution<int32_t> pos(-spread, spread);
        std::uniform_int_distribution<int32_t> size(2000, 40000);
        const double yaw = angle(rng), tilt = angle(rng) / 8;
        auto d4 = [](double v) { return static_cast<int32_t>(std::lround(v * 10000)); };
        const double cy = std::cos(yaw), sy = std::sin(yaw), ct = std::cos(tilt), st = std::sin(tilt);
        const LogicVector3 ax{d4(cy), 0, d4(-sy)};
        const LogicVector3 ay{d4(sy * st), d4(ct), d4(cy * st)};
        const LogicVector3 az{d4(sy * ct), d4(-st), d4(cy * ct)};
        const LogicVector3 center = around + LogicVector3{pos(rng), pos(rng), pos(rng)};
        return TurnedBoxD4(ax, ay, az, center, {size(rng), size(rng), size(rng)});
    }
};

double Distance(const LogicVector3& a, const LogicVector3& b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Radius of the sphere about the centre that holds the whole box, however it is turned.
double HalfDiagonal(const OBBD4& box) {
    const LogicVector3 s = box._size;
    return 0.5 * std::sqrt(double(s.x) * s.x + double(s.y) * s.y + double(s.z) * s.z);
}

// Radius of the largest sphere about the centre that fits inside the box.
double SmallestHalf(const OBBD4& box) { return 0.5 * std::min({box._size.x, box._size.y, box._size.z}); }

TEST(SeparatingAxis, SymmetricAndTheTwoFormsAgreeOnClearCases) {
    RandomBoxes boxes;
    int clearlyApart = 0, clearlyOverlapping = 0;
    for (int i = 0; i < 2000; ++i) {
        const OBBD4 a = boxes.Next(40000);
        const OBBD4 b = i % 2 ? boxes.Near(a._center, 3000) : boxes.Next(40000);
        const OBB fa = ToFloat(a), fb = ToFloat(b);
        const bool d4 = a.Intersects(b);
        const bool f = fa.Intersects(fb);
        ASSERT_EQ(b.Intersects(a), d4) << "D4 pair " << i;
        ASSERT_EQ(fb.Intersects(fa), f) << "float pair " << i;

        const double gap = Distance(a.Center(), b.Center());
        // Outer spheres that are apart prove the boxes apart, and a centre of b within a's inner
        // sphere proves an overlap; 300 (0.03) leaves room for D4 rounding. Pairs between the two
        // bounds are checked for symmetry only, since rounding may decide them differently in the
        // two forms.
        if (gap > HalfDiagonal(a) + HalfDiagonal(b) + 300) {
            ++clearlyApart;
            ASSERT_FALSE(d4) << "pair " << i;
            ASSERT_FALSE(f) << "pair " << i;
        } else if (gap + 300 < SmallestHalf(a)) {  // b's centre lies inside a
            ++clearlyOverlapping;
            ASSERT_TRUE(d4) << "pair " << i;
            ASSERT_TRUE(f) << "pair " << i;
        }
    }
    // Without these counts the loop could pass with hardly a clear pair in it.
    EXPECT_GT(clearlyApart, 100);
    EXPECT_GT(clearlyOverlapping, 10);
}

}  // namespace

namespace {

// Only x is NaN here, but 0 * NaN is NaN as well, so a projection on the y or z axis is spoilt
// too.
TEST(SeparatingAxis, NotANumberCornersSeparateInSinglePrecision) {
    // Every inclusive bound test fails on a NaN interval, so each axis separates.
    const OBB a(V3{std::nanf(""), 0, 0}, V3{1, 1, 1});
    const OBB b(V3{0, 0, 0}, V3{1, 1, 1});
    EXPECT_FALSE(a.Intersects(b));
    EXPECT_FALSE(b.Intersects(a));
}

}  // namespace
