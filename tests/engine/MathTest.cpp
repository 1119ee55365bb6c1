/*
 * Checks the engine's float-to-integer conversions, rotations, vectors, boxes and matrices. Exact
 * results are compared for equality and those that pass through trigonometry or roots within a
 * tolerance. Angles are in degrees and are read back within 0 to 360.
 */
#include "platform/engine/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace engine;

TEST(Math, FloatToIntegerConversionsRoundAndClampAsDocumented) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float value;
        int32_t even, floor, ceil;
    };
    // Ties go to the even neighbour, so 1.5 and 2.5 both give 2. Finite values out of range clamp
    // to the nearer limit, but +infinity gives INT32_MIN, so it cannot go through the same clamp
    // as 3e9.
    const Case cases[] = {
        {0.5f, 0, 0, 1},       {1.5f, 2, 1, 2},        {2.5f, 2, 2, 3},
        {-1.5f, -2, -2, -1},   {-0.5f, 0, -1, 0},      {-0.7f, -1, -1, 0},
        {3e9f, INT32_MAX, INT32_MAX, INT32_MAX},       {-3e9f, INT32_MIN, INT32_MIN, INT32_MIN},
        {inf, INT32_MIN, INT32_MIN, INT32_MIN},        {-inf, INT32_MIN, INT32_MIN, INT32_MIN},
        {nan, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoundToEven(c.value), c.even) << c.value;
        EXPECT_EQ(FloorToInt32(c.value), c.floor) << c.value;
        EXPECT_EQ(CeilToInt32(c.value), c.ceil) << c.value;
    }
}

TEST(Math, LookTowardGivesTheYawOfLevelDirectionsInZeroTo360) {
    struct Case {
        Vec3 direction;
        float yaw;
    };
    const Case cases[] = {{{0, 0, 1}, 0}, {{1, 0, 0}, 90}, {{0, 0, -1}, 180}, {{-1, 0, 0}, 270}, {{1, 0, 1}, 45}};
    for (const auto& c : cases) {
        const Vec3 euler = Quat::LookToward(c.direction).EulerDegrees();
        EXPECT_NEAR(euler.y, c.yaw, 1e-3) << c.direction.x << "," << c.direction.z;
        EXPECT_GE(euler.x, 0.0f);
        EXPECT_LT(euler.x, 360.0f);
        // Adding 180 before the remainder lets a roll just below 360 pass as well as one just
        // above 0: 359.9999 becomes 179.9999.
        EXPECT_NEAR(std::fmod(euler.z + 180.0f, 360.0f), 180.0f, 1e-3);  // no roll
    }
    // A positive turn about up takes forward toward right.
    const Vec3 turned = Quat::FromEuler({0, 90, 0}) * Vec3::Forward();
    EXPECT_NEAR(turned.x, 1, 1e-6);
    EXPECT_NEAR(turned.z, 0, 1e-6);
    EXPECT_NEAR(Quat::FromEuler({0, -90, 0}).EulerDegrees().y, 270, 1e-3);
    const Vec3 up = Quat::LookToward({0, 1, 0}) * Vec3::Forward();
    EXPECT_NEAR(up.y, 1, 1e-5);
    EXPECT_EQ(Quat::LookToward(Vec3::Zero()), Quat::Identity());
}

TEST(Math, EulerAnglesRoundTripThroughAQuaternion) {
    const Vec3 angles[] = {{10, 20, 30}, {350, 100, 5}, {45, 0, 270}, {300, 200, 100}};
    for (const auto& a : angles) {
        const Quat q = Quat::FromEuler(a);
        const Quat back = Quat::FromEuler(q.EulerDegrees());
        const Vec3 v{0.3f, -0.5f, 0.8f};
        // Turned vectors are compared instead of angles or components, because different angle
        // triples, and also q and -q, can describe the same rotation.
        const Vec3 p = q * v, r = back * v;
        EXPECT_NEAR(p.x, r.x, 1e-4);
        EXPECT_NEAR(p.y, r.y, 1e-4);
        EXPECT_NEAR(p.z, r.z, 1e-4);
    }
}

TEST(Math, NormalizeBoundsAndMatrices) {
    const Vec3 n = UnitLength({3, 0, 4});
    EXPECT_NEAR(n.x, 0.6f, 1e-6);
    EXPECT_NEAR(n.Length(), 1.0f, 1e-6);
    EXPECT_EQ(UnitLength({0, 0, 0}), Vec3::Zero());

    const FloatBox box = FloatBox::FromCenterSize({1, 1, 1}, {2, 4, 6});
    EXPECT_EQ(box.extents, (Vec3{1, 2, 3}));
    EXPECT_EQ(box.Min(), (Vec3{0, -1, -2}));
    EXPECT_EQ(box.Max(), (Vec3{2, 3, 4}));

    // At(0, 3) is the x shift. In the second product the scale also acts on the shift, 2 * 5 = 10.
    Matrix4 shift = Matrix4::Identity();
    shift.At(0, 3) = 5;
    Matrix4 scale = Matrix4::Identity();
    scale.At(0, 0) = 2;
    EXPECT_EQ((shift * scale).At(0, 3), 5);   // scale first, then shift
    EXPECT_EQ((scale * shift).At(0, 3), 10);  // shift first, then scale
}
