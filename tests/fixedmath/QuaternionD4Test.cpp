/*
 * Checks the fixed-point quaternion, whose components count ten-thousandths, along with the
 * vector, angle and transform functions built on it. Chosen cases are compared exactly, so they
 * also pin the truncation in the last digits. Random cases test properties, such as a turn being
 * undone by its inverse, within tolerances that leave room for that truncation. Each random test
 * seeds its own generator with a constant, so no test depends on another having run. Q and
 * AngleAxis build values for the expressions, and Length and Distance measure errors in floating
 * point.
 */
#include "fixedmath/QuaternionD4.h"

#include "Printers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

using MOBA::LogicTransform;
using MOBA::LogicVector3;
using MOBA::MathUtils;
using MOBA::QuaternionD4;

namespace {

// Components in field order x, y, z, w (the constructor takes w first).
QuaternionD4 Q(int32_t x, int32_t y, int32_t z, int32_t w) { return QuaternionD4(w, x, y, z); }

// FromAngleAxis fills an existing object; returning it by value lets a turn be written inside a
// larger product.
QuaternionD4 AngleAxis(int32_t angleD4, LogicVector3 axis) {
    QuaternionD4 q;
    q.FromAngleAxis(angleD4, axis);
    return q;
}

// Takes the root in double so that the measuring adds no fixed-point error of its own.
double Length(const LogicVector3& v) { return std::sqrt(static_cast<double>(v.magnitudeSq())); }

// How far apart two vectors are, in D4 units.
double Distance(const LogicVector3& a, const LogicVector3& b) { return Length(a - b); }

}  // namespace

TEST(QuaternionD4, ConstructorTakesWFirstAndIdentityIsUnit) {
    const QuaternionD4 q(4, 1, 2, 3);
    EXPECT_EQ(q.x, 1);
    EXPECT_EQ(q.y, 2);
    EXPECT_EQ(q.z, 3);
    EXPECT_EQ(q.w, 4);
    EXPECT_EQ(QuaternionD4::identity, Q(0, 0, 0, 10000));
    // A default-constructed quaternion is all zeros, not the identity, so it is not a rotation
    // until it is filled.
    EXPECT_EQ(QuaternionD4(), Q(0, 0, 0, 0));
    EXPECT_EQ(QuaternionD4::DefaultDir, LogicVector3(0, 0, 10000));
}

TEST(QuaternionD4, FromAngleAxisHalvesIntoTenthsOfADegreeAndKeepsTheAxisLength) {
    struct Case {
        int32_t angle;
        LogicVector3 axis;
        QuaternionD4 expected;
    };
    // The half angle in tenths of a degree is angle / 2000: 900000 gives 450, or 45 degrees, whose
    // sine and cosine are 7071. The axis is multiplied in as it stands, so an axis of length 20000
    // gives 14142, and only an axis of length 10000 gives a unit quaternion.
    const Case cases[] = {
        {900000, LogicVector3::up, Q(0, 7071, 0, 7071)},
        {1999, LogicVector3::up, QuaternionD4::identity},  // the half angle truncates to 0
        {2000, LogicVector3::up, Q(0, 17, 0, 10000)},
        {900000, LogicVector3(0, 20000, 0), Q(0, 14142, 0, 7071)},
        {-900000, LogicVector3::right, Q(-7071, 0, 0, 7071)},
        {1800000, LogicVector3::forward, Q(0, 0, 10000, 0)},
    };
    for (const Case& c : cases) EXPECT_EQ(AngleAxis(c.angle, c.axis), c.expected) << c.angle;

    // Every component is overwritten.
    QuaternionD4 q = Q(5, 6, 7, 8);
    q.FromAngleAxis(0, LogicVector3::up);
    EXPECT_EQ(q, QuaternionD4::identity);
}

TEST(QuaternionD4, NormaliseInverseAndScaling) {
    QuaternionD4 doubled = Q(0, 0, 0, 20000);
    // The return value is the squared length in D4 from before the scaling: 20000 x 20000 / 10000
    // = 40000.
    EXPECT_EQ(doubled.normalise(), 40000);
    EXPECT_EQ(doubled, QuaternionD4::identity);

    QuaternionD4 tiny = Q(1, 2, 3, 4);
    // The squares sum to 30, and 30 / 10000 truncates to 0. The result is then all zeros, and the
    // returned 0 is how a caller can tell.
    EXPECT_EQ(tiny.normalise(), 0);
    EXPECT_EQ(tiny, Q(0, 0, 0, 0));

    struct InverseCase {
        QuaternionD4 q;
        QuaternionD4 expected;
    };
    // Inverse divides the conjugate by the truncated squared length: for w 20000 that is 20000 x
    // 10000 / 40000 = 5000. With w 99 the squared length 9801 truncates to 0 and the result is all
    // zeros.
    const InverseCase inverses[] = {
        {Q(0, 0, 0, 20000), Q(0, 0, 0, 5000)},
        {Q(0, 7071, 0, 7071), Q(0, -7071, 0, 7071)},
        {Q(0, 0, 0, 99), Q(0, 0, 0, 0)},
        {Q(0, 0, 0, 100), Q(0, 0, 0, 1000000)},  // squared sum exactly 10000
    };
    for (const InverseCase& c : inverses) EXPECT_EQ(c.q.Inverse(), c.expected);

    // UnitInverse only negates x, y and z and does not divide, so it undoes a rotation only for a
    // quaternion of unit length.
    EXPECT_EQ(Q(1, -2, 3, 4).UnitInverse(), Q(-1, 2, -3, 4));
    EXPECT_EQ(Q(INT32_MIN, 0, 0, 0).UnitInverse(), Q(INT32_MIN, 0, 0, 0));  // the negation wraps

    QuaternionD4 scaled = Q(10000, -3, 7071, 20000);
    scaled.product(5000);
    EXPECT_EQ(scaled, Q(5000, -1, 3535, 10000));
    // A 64-bit factor takes part in full before the division.
    QuaternionD4 wide = Q(1, 0, 0, 0);
    // The low 32 bits of 2^33 are all zero, so a factor narrowed to 32 bits would give 0 here and
    // not 858993.
    wide.product(int64_t{1} << 33);
    EXPECT_EQ(wide.x, static_cast<int32_t>((int64_t{1} << 33) / 10000));
}

TEST(QuaternionD4, HamiltonProductDividesEachSumOnce) {
    const QuaternionD4 quarter = Q(0, 7071, 0, 7071);
    // 7071 is slightly less than 10000 times the root of one half, so two quarter turns give 2 x
    // 7071 x 7071 / 10000 = 9999 and not 10000.
    EXPECT_EQ(quarter * quarter, Q(0, 9999, 0, 0));
    EXPECT_EQ(QuaternionD4::identity * quarter, quarter);
    // i * j = k; j * i = -k.
    const QuaternionD4 i = Q(10000, 0, 0, 0), j = Q(0, 10000, 0, 0), k = Q(0, 0, 10000, 0);
    EXPECT_EQ(i * j, k);
    EXPECT_EQ(j * i, Q(0, 0, -10000, 0));
    EXPECT_EQ(j * k, i);
    // One division of the whole sum: x = 5000 * 1 + 1 * 5000 gives 1, where a
    // division of each product would give 0.
    EXPECT_EQ(Q(1, 0, 0, 5000) * Q(1, 0, 0, 5000), Q(1, 0, 0, 2499));
}

TEST(QuaternionD4, RotateUsesThirtyTwoBitProductsThatWrapPastTheStatedLength) {
    const QuaternionD4 half = Q(0, 10000, 0, 0);
    // With y at 10000, 2 x 10000 x 107374 = 2147480000 still fits in an int32_t. One unit more
    // gives 2147500000, which does not, and the next check expects a wrong vector from it.
    EXPECT_EQ(half.Rotate(LogicVector3(0, 0, 107374)), LogicVector3(0, 0, -107374));
    EXPECT_NE(half.Rotate(LogicVector3(0, 0, 107375)), LogicVector3(0, 0, -107375));
    EXPECT_EQ(half * LogicVector3(0, 0, 107374), half.Rotate(LogicVector3(0, 0, 107374)));
    EXPECT_EQ(QuaternionD4::identity.Rotate(LogicVector3(123, -456, 789)), LogicVector3(123, -456, 789));
}

TEST(QuaternionD4, EulerTurnsAboutZThenYThenXForItsThreeComponents) {
    struct Case {
        LogicVector3 euler;
        QuaternionD4 expected;
    };
    // The first component turns about z, the second about y and the third about x. A full turn has
    // a half angle of 180 degrees, so w comes out as -10000; that is the same rotation as the
    // identity with every sign reversed.
    const Case cases[] = {
        {{0, 900000, 0}, Q(0, 7071, 0, 7071)},
        {{900000, 0, 0}, Q(0, 0, 7071, 7071)},
        {{0, 0, 900000}, Q(7071, 0, 0, 7071)},
        {{0, 3600000, 0}, Q(0, 0, 0, -10000)},
        {{0, 0, 0}, QuaternionD4::identity},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QuaternionD4::Euler(c.euler), c.expected) << c.euler.x << "," << c.euler.y << "," << c.euler.z;
        EXPECT_EQ(QuaternionD4::Euler(c.euler.x, c.euler.y, c.euler.z), c.expected);
    }

    // The 9999 and the leftover 2 come from truncation, so an exact comparison with
    // LogicVector3::right would fail.
    EXPECT_EQ(MathUtils::EulerToForward({0, 900000, 0}), LogicVector3(9999, 0, 2));
    EXPECT_EQ(MathUtils::EulerToForward({0, 0, 900000}), LogicVector3(0, -9999, 2));
    // About z: +x toward +y.
    const LogicVector3 rolledRight = QuaternionD4::Euler(900000, 0, 0) * LogicVector3::right;
    EXPECT_LT(Distance(rolledRight, LogicVector3::up), 5);

    // The composite is the product of the three single-axis turns, z outermost.
    std::mt19937 rng(3);
    std::uniform_int_distribution<int32_t> angle(-3600000, 3600000);
    for (int i = 0; i < 200; ++i) {
        const int32_t yaw = angle(rng), pitch = angle(rng), roll = angle(rng);
        // In a product the right factor acts first, so this turns about x, then y, then z.
        const QuaternionD4 composed =
            AngleAxis(yaw, LogicVector3::forward) * AngleAxis(pitch, LogicVector3::up) * AngleAxis(roll, LogicVector3::right);
        const QuaternionD4 e = QuaternionD4::Euler(yaw, pitch, roll);
        // The differences are summed because each side truncates at different points, so a
        // component can be off by a few steps.
        EXPECT_LE(std::abs(e.x - composed.x) + std::abs(e.y - composed.y) + std::abs(e.z - composed.z) +
                      std::abs(e.w - composed.w),
                  12)
            << yaw << " " << pitch << " " << roll;
    }
}

TEST(QuaternionD4, LookRotationBuildsTheFrameOfForwardAndUp) {
    struct Case {
        std::string name;
        LogicVector3 forward;
        LogicVector3 up;
        QuaternionD4 expected;
    };
    // Forward is brought to unit length, so a forward of 50000 still gives the identity. The down
    // row passes forward as its up vector, because up must not be parallel to the direction looked
    // along.
    const Case cases[] = {
        {"forward", LogicVector3::forward, LogicVector3::up, QuaternionD4::identity},
        {"right", LogicVector3::right, LogicVector3::up, Q(0, 7070, 0, 7071)},
        {"left", LogicVector3::left, LogicVector3::up, Q(0, -7070, 0, 7071)},
        {"back", LogicVector3::back, LogicVector3::up, Q(0, 10000, 0, 0)},
        {"down", LogicVector3::down, LogicVector3::forward, Q(7070, 0, 0, 7071)},
        {"long forward, long up", LogicVector3(0, 0, 50000), LogicVector3(0, 20000, 0), QuaternionD4::identity},
        // up is not normalised: a short one leaves a right axis too short to
        // normalise, and the frame shrinks.
        {"short up", LogicVector3::forward, LogicVector3(0, 3, 0), Q(0, 0, 0, 7072)},
    };
    for (const Case& c : cases) EXPECT_EQ(QuaternionD4::LookRotation(c.forward, c.up), c.expected) << c.name;

    // Degenerate frames give something, not unit length, and raise nothing.
    const QuaternionD4 parallel = QuaternionD4::LookRotation(LogicVector3::up, LogicVector3::up);
    const QuaternionD4 zero = QuaternionD4::LookRotation(LogicVector3::zero, LogicVector3::up);
    for (const QuaternionD4& q : {parallel, zero}) {
        // A unit quaternion has a squared sum of 10000 x 10000 = 100000000. Both results must miss
        // it by more than one percent, so a caller cannot use them as rotations.
        const int64_t sq = int64_t{q.x} * q.x + int64_t{q.y} * q.y + int64_t{q.z} * q.z + int64_t{q.w} * q.w;
        EXPECT_GT(std::abs(sq - 100000000), 1000000);
    }

    // For level directions the look rotation carries forward onto them.
    for (int32_t deg = 0; deg < 360; deg += 15) {
        LogicVector3 dir = LogicVector3(10000, 0, 0);
        // Rotate takes tenths of a degree, hence the factor 10.
        dir.Rotate(deg * 10);
        const LogicVector3 turned = QuaternionD4::LookRotation(dir, LogicVector3::up) * LogicVector3::forward;
        EXPECT_LT(Distance(turned, dir), 10) << deg;
    }
}

TEST(QuaternionD4, GetPellumRotDropsTheFourthDecimal) {
    // Each component is divided by 10 as an integer and then by 1000: 7071 becomes 707 and then
    // 0.707. The truncation is toward zero, so -12345 gives -1.234 and both 9 and -9 give 0.
    const engine::Quat q = Q(0, 7071, 0, 7071).GetPellumRot();
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.707f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 0.707f);
    const engine::Quat n = Q(-12345, 9, 10000, -9).GetPellumRot();
    EXPECT_EQ(n.x, -1.234f);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_EQ(n.z, 1.0f);
    EXPECT_EQ(n.w, 0.0f);
}

TEST(QuaternionD4, GetRotationToTakesTheShortestArc) {
    struct Case {
        std::string name;
        LogicVector3 from;
        LogicVector3 to;
        QuaternionD4 expected;
    };
    // The components hold the sine and cosine of half the angle between the vectors: 45 degrees to
    // the diagonal gives those of 22.5 degrees, 3826 and 9239. The length of the target does not
    // matter, but a receiver only 5 units long gives nearly the identity where its direction calls
    // for a quarter turn.
    const Case cases[] = {
        {"forward to right", LogicVector3::forward, LogicVector3::right, Q(0, 7071, 0, 7071)},
        {"right to forward", LogicVector3::right, LogicVector3::forward, Q(0, -7071, 0, 7071)},
        {"same direction", LogicVector3::forward, LogicVector3(0, 0, 20000), QuaternionD4::identity},
        {"forward to back", LogicVector3::forward, LogicVector3::back, Q(0, -10000, 0, 0)},
        {"right to left", LogicVector3::right, LogicVector3::left, Q(0, 0, -10000, 0)},
        {"forward to diagonal", LogicVector3::forward, LogicVector3(10000, 0, 10000), Q(0, 3826, 0, 9239)},
        {"short receiver", LogicVector3(0, 0, 5), LogicVector3::right, Q(0, 4, 0, 10001)},
        // Opposite: the axis comes from the receiver itself, then is normalised.
        {"long forward to back", LogicVector3(0, 0, 30000), LogicVector3::back, Q(0, -10000, 0, 0)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.from.getRotationTo(c.to), c.expected) << c.name;

    // The rotation carries the receiver's direction onto dest's.
    std::mt19937 rng(5);
    std::uniform_int_distribution<int32_t> coord(-30000, 30000);
    for (int i = 0; i < 300; ++i) {
        LogicVector3 a(coord(rng), coord(rng), coord(rng));
        LogicVector3 b(coord(rng), coord(rng), coord(rng));
        // Very short vectors are skipped because so few units cannot hold a direction precisely
        // enough for the bound below.
        if (a.magnitudeD4() < 1000 || b.magnitudeD4() < 1000) continue;
        // Must come before the two normalising calls, which change a and b in place; the rotation
        // is meant to be built from the raw vectors.
        const QuaternionD4 q = a.getRotationTo(b);
        a.NormalizeD4();
        b.NormalizeD4();
        // Toward opposite directions the half-angle root gets small and its
        // truncation dominates; away from them the turn lands within 20.
        if (LogicVector3::DotD4(a, b) <= -9500) continue;
        EXPECT_LT(Distance(q * a, b), 20) << i;
    }
}

TEST(QuaternionD4, YawShortcutsWrapTheAngleFirst) {
    struct Case {
        int32_t angle;
        QuaternionD4 quat;
        LogicVector3 dir;
    };
    // The wrapped angle is halved, so its closed range shows in the sign of w: -3600000 wraps to 0
    // and gives w 10000, while 3600000 stays a full turn and gives -10000. Both are the same
    // rotation, and the directions agree.
    const Case cases[] = {
        {0, Q(0, 0, 0, 10000), {0, 0, 10000}},
        {-3600000, Q(0, 0, 0, 10000), {0, 0, 10000}},
        {3600000, Q(0, 0, 0, -10000), {0, 0, 10000}},
        {7200000, Q(0, 0, 0, -10000), {0, 0, 10000}},
        {-900000, Q(0, 7071, 0, -7071), {-9999, 0, 2}},
        {900000, Q(0, 7071, 0, 7071), {9999, 0, 2}},
        {450000, Q(0, 3827, 0, 9239), {7071, 0, 7072}},
        {1800000, Q(0, 10000, 0, 0), {0, 0, -10000}},
        {2700000, Q(0, 7071, 0, -7071), {-9999, 0, 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MathUtils::AngleD4ToQuat(c.angle), c.quat) << c.angle;
        EXPECT_EQ(MathUtils::AngleD4ToDir(c.angle), c.dir) << c.angle;
    }
}

// Senses of turning: a positive angle about up turns forward toward right,
// the opposite of LogicVector3::Rotate, which turns right toward forward.
TEST(QuaternionD4, PositiveYawTurnsForwardTowardRightOppositeToVectorRotate) {
    const LogicVector3 yawed = AngleAxis(100000, LogicVector3::up) * LogicVector3::forward;  // 10 degrees
    EXPECT_GT(yawed.x, 0);
    EXPECT_GT(yawed.z, 0);
    LogicVector3 turned = LogicVector3::forward;
    turned.Rotate(100);  // 10 degrees
    EXPECT_LT(turned.x, 0);

    std::mt19937 rng(9);
    // Even D1 angles: the quaternion's half angle is then exact.
    std::uniform_int_distribution<int32_t> d1(-1800, 1800);
    std::uniform_int_distribution<int32_t> coord(-40000, 40000);
    for (int i = 0; i < 300; ++i) {
        // a is in tenths of a degree. A draw of 101 gives 202, passed below as 202000 in D4, whose
        // half angle is exactly 101 tenths.
        const int32_t a = d1(rng) * 2;
        const LogicVector3 v(coord(rng), coord(rng), coord(rng));
        LogicVector3 byVector = v;
        // The sign is reversed because the two functions turn in opposite senses.
        byVector.Rotate(-a);
        const LogicVector3 byQuat = AngleAxis(a * 1000, LogicVector3::up) * v;
        EXPECT_LT(Distance(byQuat, byVector), 40) << a;
        // A turn about up must leave the height exactly as it was, so there is no tolerance here.
        EXPECT_EQ(byQuat.y, v.y);
    }
}

TEST(QuaternionD4, UnitRotationsKeepLengthsAndUndoByTheirInverse) {
    std::mt19937 rng(21);
    std::uniform_int_distribution<int32_t> angle(-3600000, 3600000);
    // The longest vector is 60000 times the root of 3, about 103923, which stays below the length
    // where the products in Rotate begin to wrap.
    std::uniform_int_distribution<int32_t> coord(-60000, 60000);
    const LogicVector3 axes[] = {LogicVector3::up, LogicVector3::right, LogicVector3::forward};
    for (int i = 0; i < 600; ++i) {
        QuaternionD4 q = QuaternionD4::Euler(angle(rng), angle(rng), angle(rng));
        // Euler's result is a few steps off unit length, and the length and inverse checks below
        // assume a unit quaternion.
        q.normalise();
        const QuaternionD4 single = AngleAxis(angle(rng), axes[i % 3]);
        const LogicVector3 v(coord(rng), coord(rng), coord(rng));
        const double len = Length(v);
        for (const QuaternionD4& r : {q, single}) {
            const LogicVector3 turned = r * v;
            // Within 0.06 percent (the norm of a unit quaternion is off by a
            // few D4 steps) and a few steps of truncation.
            EXPECT_NEAR(Length(turned), len, len * 0.0006 + 8) << i;
            // The allowance is about twice that of the length check because two rotations are
            // applied, each with its own truncation. UnitInverse and Inverse must both pass, since
            // they agree for unit quaternions.
            EXPECT_LT(Distance(r.UnitInverse() * turned, v), len * 0.0012 + 10) << i;
            EXPECT_LT(Distance(r.Inverse() * turned, v), len * 0.0012 + 10) << i;
        }
        // Turning by a product is turning by each, the right factor first.
        const LogicVector3 both = (q * single) * v;
        const LogicVector3 each = q * (single * v);
        EXPECT_LT(Distance(both, each), len * 0.0012 + 10) << i;
    }

    // Euler's truncated products leave its result within a few steps of unit norm.
    for (int i = 0; i < 600; ++i) {
        const QuaternionD4 e = QuaternionD4::Euler(angle(rng), angle(rng), angle(rng));
        const double norm = std::sqrt(double(e.x) * e.x + double(e.y) * e.y + double(e.z) * e.z + double(e.w) * e.w);
        // Ten steps are 0.1 percent of unit length; the quaternion is deliberately left
        // unnormalised here.
        EXPECT_NEAR(norm, 10000.0, 10.0) << i;
    }
}

TEST(LogicTransform, ForwardIsComputedOnceFromTheEulerAngles) {
    LogicTransform t(LogicVector3(1, 2, 3), LogicVector3(0, 900000, 0));
    EXPECT_EQ(t.position, LogicVector3(1, 2, 3));
    EXPECT_EQ(t.eulerAngles, LogicVector3(0, 900000, 0));
    // forward is worked out in the constructor and stored. Changing eulerAngles afterwards leaves
    // it as it was, so a new direction needs a new transform.
    EXPECT_EQ(t.forward, LogicVector3(9999, 0, 2));
    t.eulerAngles = LogicVector3::zero;
    EXPECT_EQ(t.forward, LogicVector3(9999, 0, 2));

    const LogicTransform none;
    // A default transform has a zero forward, not QuaternionD4::DefaultDir, so it gives no
    // direction to move or look along.
    EXPECT_EQ(none.forward, LogicVector3::zero);

    EXPECT_EQ(LogicTransform::DstToFloat(15000), 1.5f);
    EXPECT_EQ(LogicTransform::DstToFloat(-1), -1.0f / 10000.0f);
    // 16777217 is 2^24 + 1, which a float cannot hold; it becomes 16777216 before the division by
    // 10000.
    EXPECT_EQ(LogicTransform::DstToFloat(16777217), 16777216.0f / 10000.0f);
}
