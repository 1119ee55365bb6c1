/*
 * Checks a cylinder cut down to a sector, in a fixed-point form (10000 to the unit, angles in
 * tenths of a degree) and a float form in units and degrees. For both it covers how construction
 * flattens the facing and brings the angle into range, then point containment, then overlap with a
 * box, which builds on containment of its corners. The two forms differ on negative angles and on
 * directions behind the facing, so their tables are not interchangeable. A closing random
 * comparison holds both against an independent double calculation, away from the boundaries.
 */
#include "ShapeTestSupport.h"

#include "collision/SectorCylinder.h"
#include "collision/SectorCylinderD4.h"
#include "platform/base/Errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace shapes_test;

namespace {

// Sits at the origin facing +z with radius 10 units; height 20000 is split about the centre, so
// the faces lie at y = +-10000.
SectorCylinderD4 ForwardSector(int32_t angle) { return {{0, 0, 0}, {0, 0, 10000}, 100000, 20000, angle}; }

TEST(SectorCylinderD4, SetFlattensAndNormalisesForwardAndWrapsTheAngle) {
    struct Case {
        LogicVector3 forward;
        int32_t angle;
        LogicVector3 storedForward;
        int32_t storedAngle;
    };
    // The y part is dropped before scaling to length 10000: {30000, 7, 40000} has flat length
    // 50000 and becomes {6000, 0, 8000}. A vertical forward therefore ends as zero. Wrapping
    // leaves exactly 3600 alone, so 7200 stops at 3600 while 3601 goes on to 1.
    const Case cases[] = {
        {{0, 5, 20000}, 900, {0, 0, 10000}, 900},
        {{30, 0, 40}, 900, {30, 0, 40}, 900},  // shorter than 100: left as it is
        {{30000, 7, 40000}, 900, {6000, 0, 8000}, 900},
        {{0, 10000, 0}, -900, {0, 0, 0}, 2700},
        {{0, 0, 10000}, 3600, {0, 0, 10000}, 3600},
        {{0, 0, 10000}, 7200, {0, 0, 10000}, 3600},
        {{0, 0, 10000}, -3600, {0, 0, 10000}, 0},
        {{0, 0, 10000}, 3601, {0, 0, 10000}, 1},
    };
    for (const auto& c : cases) {
        SectorCylinderD4 s;
        s.Set({1, 2, 3}, c.forward, 5, 6, c.angle);
        EXPECT_EQ(s.m_center, LogicVector3(1, 2, 3));
        EXPECT_EQ(s.m_forward, c.storedForward) << testing::PrintToString(c.forward);
        EXPECT_EQ(s.m_radius, 5);
        EXPECT_EQ(s.m_height, 6);
        EXPECT_EQ(s.m_angle, c.storedAngle) << c.angle;
    }
}

TEST(SectorCylinderD4, ContainsTestsHeightRadiusAndAngle) {
    struct Case {
        const char* what;
        int32_t angle, height;
        LogicVector3 point;
        bool inside;
    };
    // The angle off the facing is compared with half the opening, limits included. For 900 the
    // half is 450: {40000, 0, 50000} lies about 387 off and is inside, {60000, 0, 50000} about 502
    // and is outside. Sideways and behind both read 900, which 1800 / 2 admits but 1799 / 2 = 899
    // does not. Halving is integer division, so height 20001 keeps its faces at +-10000.
    const Case cases[] = {
        {"straight ahead", 900, 20000, {0, 0, 50000}, true},
        {"a quarter turn away reads 900", 900, 20000, {50000, 0, 0}, false},
        {"within the half opening", 900, 20000, {40000, 0, 50000}, true},
        {"beyond the half opening", 900, 20000, {60000, 0, 50000}, false},
        {"top face", 900, 20000, {0, 10000, 50000}, true},
        {"above the top face", 900, 20000, {0, 10001, 50000}, false},
        {"bottom face", 900, 20000, {0, -10000, 50000}, true},
        {"below the bottom face", 900, 20000, {0, -10001, 50000}, false},
        {"odd height halves down: same faces", 900, 20001, {0, 10000, 50000}, true},
        {"odd height halves down: above", 900, 20001, {0, 10001, 50000}, false},
        {"on the rim", 900, 20000, {0, 0, 100000}, true},
        {"beyond the rim", 900, 20000, {0, 0, 100001}, false},
        {"the centre's own axis reads 900", 900, 20000, {0, 5000, 0}, false},
        {"half turn: sideways reads 900", 1800, 20000, {50000, 0, 0}, true},
        {"half turn: behind reads 900", 1800, 20000, {0, 0, -50000}, true},
        {"just under half a turn: sideways", 1799, 20000, {50000, 0, 0}, false},
        {"just under half a turn: behind", 1799, 20000, {0, 0, -50000}, false},
        {"-900 is stored as 2700", -900, 20000, {0, 0, -50000}, true},
        {"angle 0 is the whole circle", 0, 20000, {0, 0, -50000}, true},
        {"angle 3600 is the whole circle", 3600, 20000, {-50000, 0, -50000}, true},
        {"angle 7200 is the whole circle", 7200, 20000, {0, 0, -50000}, true},
        {"whole circle still has a rim", 3600, 20000, {80000, 0, -80000}, false},
    };
    for (const auto& c : cases) {
        const SectorCylinderD4 s{{0, 0, 0}, {0, 0, 10000}, 100000, c.height, c.angle};
        EXPECT_EQ(s.Contains(c.point), c.inside) << c.what;
    }

    // Away from the origin every difference is taken from the centre.
    const SectorCylinderD4 moved{{-70000, 30000, 20000}, {10000, 0, 0}, 100000, 20000, 900};
    // Offset from the centre is {50000, 10000, 0}: straight ahead along +x and exactly on the top
    // face. The next point is 50000 to the side.
    EXPECT_TRUE(moved.Contains({-20000, 40000, 20000}));
    EXPECT_FALSE(moved.Contains({-70000, 30000, 70000}));
}

TEST(SectorCylinderD4, IntersectsABox) {
    struct Case {
        const char* what;
        int32_t angle;
        LogicVector3 center, size;
        bool hit;
    };
    // The first box has its near corners at z = 95000, about 95500 from the axis and so within the
    // rim. The box around the centre has its corners 141000 out, none inside, so the hit has to
    // come from the cylinder's centre lying in the box.
    const Case cases[] = {
        {"one corner inside", 900, {0, 0, 105000}, {20000, 20000, 20000}, true},
        {"box around the cylinder's centre", 900, {0, 0, 0}, {200000, 20000, 200000}, true},
        {"behind the sector although the circle reaches it", 900, {0, 0, -60000}, {20000, 20000, 20000}, false},
        {"behind, whole circle", 3600, {0, 0, -60000}, {20000, 20000, 20000}, true},
        {"above the cylinder", 900, {0, 30000, 50000}, {20000, 20000, 20000}, false},
        {"beyond the rim", 3600, {0, 0, 120000}, {20000, 20000, 20000}, false},
        {"far away", 3600, {0, 0, 500000}, {20000, 20000, 20000}, false},
    };
    for (const auto& c : cases) {
        const SectorCylinderD4 s = ForwardSector(c.angle);
        EXPECT_EQ(s.Intersects(WorldBoxD4(c.center, c.size)), c.hit) << c.what;
    }
}

TEST(SectorCylinderD4, FarBoxesAreRejectedBeforeAnyCornerIsRead) {
    const SectorCylinderD4 s = ForwardSector(3600);
    OBBD4 far = WorldBoxD4({0, 0, 500000}, {20000, 20000, 20000});
    far._vertexs.clear();
    EXPECT_FALSE(s.Intersects(far));

    // The near face lies at z = 100000 with corners 10000 to the side, about 100500 from the axis:
    // just past the rim, yet close enough that the early rejection does not apply.
    OBBD4 near = WorldBoxD4({0, 0, 110000}, {20000, 20000, 20000});
    near._vertexs.resize(4);  // none of 0..3 inside, so corner 5 is read
    EXPECT_THROW(s.Intersects(near), OutOfRangeError);
}

TEST(SectorCylinder, OneCornerInsideIsEnoughWhenCornersZeroAndFiveLieOutsideTheOpening) {
    // Facing +x -z with 15 degrees each side: corners 0 and 5 of the box lie
    // 18.4 degrees off, corner 2 straight ahead. The angle test of corners 0
    // and 5 alone would reject the box.
    const SectorCylinderD4 d4{{0, 0, 0}, {10000, 0, -10000}, 100000, 20000, 300};
    const OBBD4 box = WorldBoxD4({30000, 0, -30000}, {20000, 20000, 20000});
    EXPECT_FALSE(d4.Contains(box._vertexs[0]));
    EXPECT_FALSE(d4.Contains(box._vertexs[5]));
    EXPECT_TRUE(d4.Intersects(box));

    const SectorCylinder f{V3{0, 0, 0}, V3{1, 0, -1}, 10, 2, 30};
    EXPECT_TRUE(f.Intersects(OBB(V3{3, 0, -3}, V3{2, 2, 2})));
}

TEST(SectorCylinderFloat, ClampAngleWrapsWholeTurnsThenClamps) {
    struct Case {
        float angle, min, max, expected;
    };
    // Wrapping brings the angle into -360 to 360 before the limits apply. So -400 becomes -40 and
    // then 0 under a minimum of 0, but stays -40 when the minimum is -360.
    const Case cases[] = {
        {-90, 0, 360, 0},      {400, 0, 360, 40},       {-400, 0, 360, 0},      {720, 0, 360, 360},
        {360, 0, 360, 360},    {-360, 0, 360, 0},       {0, 0, 360, 0},         {359.5f, 0, 360, 359.5f},
        {-400, -360, 360, -40}, {-720, -360, 360, -360}, {1080.5f, 0, 360, 0.5f}, {100, 0, 90, 90},
    };
    for (const auto& c : cases) EXPECT_EQ(SectorCylinder::ClampAngle(c.angle, c.min, c.max), c.expected) << c.angle;
    EXPECT_TRUE(std::isnan(SectorCylinder::ClampAngle(std::nanf(""), 0, 360)));
}

// One turn at a time, as the angle wrapping reads; exact below 2^27.
float WrapTurnByTurn(float angle) {
    while (angle < -360.0f) angle += 360.0f;
    while (angle > 360.0f) angle -= 360.0f;
    // The comparisons are strict, so a whole number of turns ends on 360 or -360, not on 0.
    return angle;
}

TEST(SectorCylinderFloat, ClampAngleMatchesTurnByTurnWrappingAndAlwaysEnds) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> wide(-2e6f, 2e6f);
    for (int i = 0; i < 20000; ++i) {
        // Every fourth value is a whole number of turns, a boundary that plain random floats would
        // hardly ever land on.
        const float a = i % 4 == 0 ? std::round(wide(rng) / 360.0f) * 360.0f : wide(rng);
        ASSERT_EQ(SectorCylinder::ClampAngle(a, -360, 360), WrapTurnByTurn(a)) << a;
    }
    // A turn-by-turn loop would never end here: adding 360 no longer changes the value.
    const float huge = SectorCylinder::ClampAngle(1e30f, 0, 360);
    // Neighbouring floats near 1e30 lie far more than 360 apart, so just the range is checked, not
    // a particular angle.
    EXPECT_TRUE(huge >= 0.0f && huge <= 360.0f) << huge;
    EXPECT_EQ(SectorCylinder::ClampAngle(-1e30f, 0, 360), 0.0f);
    EXPECT_TRUE(std::isnan(SectorCylinder::ClampAngle(std::numeric_limits<float>::infinity(), 0, 360)));
}

TEST(SectorCylinderFloat, SetFlattensForwardAndClampsTheAngle) {
    const SectorCylinder s{V3{1, 2, 3}, V3{3, 7, 4}, 5, 6, -90};
    EXPECT_EQ(s.m_center, (V3{1, 2, 3}));
    EXPECT_FLOAT_EQ(s.m_forward.x, 0.6f);
    EXPECT_EQ(s.m_forward.y, 0.0f);
    EXPECT_FLOAT_EQ(s.m_forward.z, 0.8f);
    EXPECT_EQ(s.m_angle, 0.0f) << "a negative angle is the whole circle";
    // The point lies 4 behind the centre, within radius 5, so it can be inside only if the angle
    // is ignored. The fixed form differs: there -900 wraps to 2700.
    EXPECT_TRUE(s.Contains(V3{1, 2, -1}));
}

TEST(SectorCylinderFloat, ContainsTestsHeightRadiusAndAngle) {
    struct Case {
        const char* what;
        float angle;
        V3 point;
        bool inside;
    };
    // Unlike the fixed form, directions behind are told apart: {0.5, 0, -5} is about 174.3 degrees
    // off, inside the 175 that an opening of 350 allows.
    const Case cases[] = {
        {"straight ahead", 90, {0, 0, 5}, true},
        {"a quarter turn away", 90, {5, 0, 0}, false},
        {"within the half opening, right", 90, {3, 0, 5}, true},
        {"within the half opening, left", 90, {-3, 0, 5}, true},
        {"beyond the half opening", 90, {6, 0, 5}, false},
        {"behind", 90, {0, 0, -5}, false},
        {"behind, wide opening", 350, {0.5f, 0, -5}, true},
        {"top face", 90, {0, 1, 5}, true},
        {"above the top face", 90, {0, 1.001f, 5}, false},
        {"on the rim", 90, {0, 0, 10}, true},
        {"beyond the rim", 90, {0, 0, 10.001f}, false},
        {"angle 0: height and radius only", 0, {0, -1, -10}, true},
        {"angle 360: height and radius only", 360, {-6, 1, -8}, true},
        {"angle 360: the rim still counts", 360, {-6, 0, -8.01f}, false},
    };
    for (const auto& c : cases) {
        const SectorCylinder s{V3{0, 0, 0}, V3{0, 0, 1}, 10, 2, c.angle};
        EXPECT_EQ(s.Contains(c.point), c.inside) << c.what;
    }
}

TEST(SectorCylinderFloat, StraightAheadIsInsideForEveryOpening) {
    const V3 forwards[] = {{0, 0, 1}, {1, 0, 1}, {-3, 0, 0.5f}, {0.2f, 9, -0.7f}};
    for (const V3 f : forwards)
        for (const float angle : {0.001f, 0.01f, 1.0f, 45.0f, 90.0f, 179.9f, 359.9f}) {
            // Tiny openings expose rounding: a cosine just 6e-8 short of 1 already reads as about
            // 0.02 degrees, far more than the 0.0005 that an opening of 0.001 allows each side.
            const SectorCylinder s{V3{1, 2, 3}, f, 10, 4, angle};
            for (const float t : {0.5f, 3.0f, 9.5f})
                EXPECT_TRUE(s.Contains(s.m_center + s.m_forward * t)) << angle << " at " << t;
        }
}

TEST(SectorCylinderFloat, StraightBehindIsOutsideForEveryFacing) {
    // Opposite directions once read as no turn for facings near the x axis.
    for (int degrees = 0; degrees < 360; degrees += 15) {
        const float r = static_cast<float>(degrees) * 3.14159265f / 180.0f;
        const V3 facing{std::sin(r), 0.0f, std::cos(r)};
        // Half of 359 is 179.5, so straight behind, at 180, must still fall outside.
        for (const float angle : {90.0f, 359.0f}) {
            const SectorCylinder s{V3{0, 0, 0}, facing, 10, 4, angle};
            EXPECT_FALSE(s.Contains(s.m_forward * -5.0f)) << "facing " << degrees << ", opening " << angle;
        }
    }
}

TEST(SectorCylinderFloat, IntersectsABox) {
    struct Case {
        const char* what;
        float angle;
        V3 center, size;
        bool hit;
    };
    const Case cases[] = {
        {"one corner inside", 90, {0, 0, 10.5f}, {2, 2, 2}, true},
        {"box around the cylinder's centre", 90, {0, 0, 0}, {20, 2, 20}, true},
        {"behind the sector although the circle reaches it", 90, {0, 0, -6}, {2, 2, 2}, false},
        {"behind, whole circle", 360, {0, 0, -6}, {2, 2, 2}, true},
        {"above the cylinder", 90, {0, 3, 5}, {2, 2, 2}, false},
        {"beyond the rim", 360, {0, 0, 12}, {2, 2, 2}, false},
        {"far away", 360, {0, 0, 50}, {2, 2, 2}, false},
    };
    for (const auto& c : cases) {
        const SectorCylinder s{V3{0, 0, 0}, V3{0, 0, 1}, 10, 2, c.angle};
        EXPECT_EQ(s.Intersects(OBB(c.center, c.size)), c.hit) << c.what;
    }
    OBB far(V3{0, 0, 50}, V3{2, 2, 2});
    // With no corners left, the false result must come from the distance alone.
    far._vertexs.clear();
    EXPECT_FALSE(SectorCylinder(V3{0, 0, 0}, V3{0, 0, 1}, 10, 2, 90).Intersects(far));
}

TEST(SectorCylinder, FixedAndFloatFormsAgreeAwayFromTheBoundaries) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int32_t> coord(-150000, 150000);
    std::uniform_int_distribution<int32_t> angleD1(1, 1700);  // beyond, D4 reads every rear direction as 900
    std::uniform_real_distribution<double> heading(0.0, 2.0 * std::acos(-1.0));
    int inside = 0, outside = 0;
    for (int i = 0; i < 4000; ++i) {
        const double h = heading(rng);
        const LogicVector3 forward{static_cast<int32_t>(std::lround(std::sin(h) * 10000)), 0,
                                   static_cast<int32_t>(std::lround(std::cos(h) * 10000))};
        const int32_t angle = angleD1(rng);
        const SectorCylinderD4 d4{{1000, -2000, 3000}, forward, 100000, 40000, angle};
        // Built from the stored centre and forward of d4, so both forms start from the same
        // rounded facing.
        const SectorCylinder f{d4.m_center.ToFloat<V3>(), d4.m_forward.ToFloat<V3>(), 10.0f, 4.0f, angle / 10.0f};
        // Braces fix the order of the three draws from left to right. Dividing y by 5 gives
        // +-30000, which falls on both sides of the faces.
        const LogicVector3 p{coord(rng), coord(rng) / 5, coord(rng)};

        const double dx = p.x - 1000.0, dy = p.y + 2000.0, dz = p.z - 3000.0;
        const double flat = std::hypot(dx, dz);
        // Rounding can push the ratio slightly past 1, where acos would return NaN; the clamp
        // prevents that.
        const double off = std::acos(std::clamp((dx * forward.x + dz * forward.z) / (flat * 10000.0), -1.0, 1.0)) *
                           180.0 / std::acos(-1.0);
        // Skips points within 100 of a face or the rim, within 1 degree of the opening's edge, or
        // so near the axis that their direction is unreliable. Dividing by 20 turns tenths into
        // degrees and halves them: 900 gives 45.
        const bool nearEdge = std::abs(std::abs(dy) - 20000) < 100 || std::abs(flat - 100000) < 100 || flat < 1000 ||
                              std::abs(off - angle / 20.0) < 1.0;
        if (nearEdge) continue;
        const bool expected = std::abs(dy) < 20000 && flat < 100000 && off < angle / 20.0;
        (expected ? inside : outside)++;
        ASSERT_EQ(d4.Contains(p), expected) << i;
        ASSERT_EQ(f.Contains(p.ToFloat<V3>()), expected) << i;
    }
    // Guards against a run in which nearly all points fall on one side and agreement proves
    // little.
    EXPECT_GT(inside, 100);
    EXPECT_GT(outside, 100);
}

}  // namespace
