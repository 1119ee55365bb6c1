/*
 * Does oriented-box tests in integers where 10000 stands for 1.0. Set derives the corners from the
 * fields; the box-against-box tests and the point getters read those corners, while Contains, the
 * circle test and the sphere test use centre, offset and size and ignore the axes. Intersects
 * sends each axis through AxisProjection, GetInterval, ProjectPoint and Project in turn. Products
 * are taken in 32 bits before their division, which limits the usable sizes and distances.
 */
#include "collision/OBBD4.h"

#include "collision/CornerTable.h"
#include "fixedmath/Arithmetic.h"
#include "fixedmath/MathUtils.h"
#include "platform/base/Errors.h"

#include <array>

namespace Arith = MOBA::Arith;
using MOBA::LogicVector3;
using MOBA::MathUtils;

namespace collision_detail {

// Shared by the corner checks of the float box and the ray test too, so a missing corner raises
// the same error type everywhere it is checked.
void ThrowMissingCorner() { throw OutOfRangeError("Index was outside the bounds of the array."); }

}  // namespace collision_detail

namespace {

using collision_detail::kCornerSigns;

LogicVector3 Signed(int8_t sign, const LogicVector3& v) noexcept { return sign < 0 ? -v : v; }

// Integer halving truncates: a size of 5 gives 2, so such a box reaches from -2 to 2 around its
// centre.
LogicVector3 HalfSize(const LogicVector3& size) noexcept { return size / 2; }

// Clamps an offset into -h..h with the 32-bit clamp: below the lower bound
// gives it, otherwise above the upper bound gives that.
int32_t ClampOffset(int32_t d, int32_t h) noexcept { return MathUtils::Clamp(d, Arith::Neg32(h), h); }

}  // namespace

OBBD4::OBBD4() : _vertexs(collision_detail::kCornerCount) {}

void OBBD4::Set(const Vector& axisX, const Vector& axisY, const Vector& axisZ, const Vector& center,
                const Vector& size, const Vector& centerOffset) {
    _axisX = axisX;
    _axisY = axisY;
    _axisZ = axisZ;
    _center = center;
    _size = size;
    _centerOffset = centerOffset;

    // Must follow the assignments above, since Center reads the stored centre and offset.
    const Vector c = Center();
    // Raw products: the axes keep their D4 scale until the division below,
    // which also takes the half, so corners truncate toward the centre.
    const Vector x = _axisX * _size.x;
    const Vector y = _axisY * _size.y;
    const Vector z = _axisZ * _size.z;
    // An axis component of 10000 and a size of 30000 give 300000000, and dividing by 20000 leaves
    // 15000, half the edge. With that component, a size above 214748 exceeds the 32-bit range and
    // wraps.
    for (std::size_t i = 0; i < kCornerSigns.size(); ++i) {
        const auto& s = kCornerSigns[i];
        const Vector sum = Signed(s.x, x) + Signed(s.y, y) + Signed(s.z, z);
        if (i >= _vertexs.size()) collision_detail::ThrowMissingCorner();
        _vertexs[i] = c + sum / 20000;
    }
}

void OBBD4::Set(const Vector& center, const Vector& size, const Vector& centerOffset) {
    Set(LogicVector3::right, LogicVector3::up, LogicVector3::forward, center, size, centerOffset);
}

OBBD4::Vector OBBD4::Center() const noexcept { return _center + _centerOffset; }

const OBBD4::Vector& OBBD4::Corner(std::size_t i) const {
    if (i >= _vertexs.size()) collision_detail::ThrowMissingCorner();
    return _vertexs[i];
}

// One lookup instead of a scan, which relies on world axes and sizes that are not negative. After
// a quarter turn about y, corner 5 no longer holds the lowest x and z together.
OBBD4::Vector OBBD4::GetMinPoint() const { return Corner(collision_detail::kMinCorner); }

OBBD4::Vector OBBD4::GetMaxPoint() const { return Corner(collision_detail::kMaxCorner); }

std::vector<OBBD4::Vector> OBBD4::GetFrontPoints(const Vector& /*moveDir*/) const {
    // This order walks around the face: each corner differs from the next in one sign only.
    return {Corner(0), Corner(1), Corner(6), Corner(7)};
}

OBBD4::Vector OBBD4::Project(const Vector& vector, const Vector& onNormal) noexcept {
    // The D4 dot product drops a factor of 10000, so a normal of length 99 gives 9801 / 10000 = 0
    // and takes the zero branch, which also keeps 0 out of the divisor below. Length 100 gives 1
    // and passes.
    const int32_t sq = LogicVector3::DotD4(onNormal, onNormal);
    if (sq <= 0) return LogicVector3::zero;
    // For normal (10000, 0, 0) and vector (30000, 40000, 0), d is 30000 and sq is 10000, so x
    // becomes 10000 * 30000 / 10000 = 30000.
    const int32_t d = LogicVector3::DotD4(onNormal, vector);
    // The 32-bit product comes first and may wrap; sq > 0, so Div32 only truncates.
    return {Arith::Div32(Arith::Mul32(onNormal.x, d), sq), Arith::Div32(Arith::Mul32(onNormal.y, d), sq),
            Arith::Div32(Arith::Mul32(onNormal.z, d), sq)};
}

// The magnitude has no direction, so the sign of the dot product puts the point on its side of the
// origin. The sign is taken from the truncated projection, not from the point itself.
int32_t OBBD4::ProjectPoint(const Vector& point, const Vector& axis) noexcept {
    const Vector p = Project(point, axis);
    return Arith::Mul32(p.magnitudeD4(), MathUtils::SignD4(LogicVector3::DotD4(p, axis)));
}

void OBBD4::GetInterval(const std::vector<Vector>& corners, const Vector& axis, int32_t& min, int32_t& max) {
    if (corners.empty()) collision_detail::ThrowMissingCorner();
    int32_t p = ProjectPoint(corners[0], axis);
    max = p;
    min = p;
    for (std::size_t i = 1; i < corners.size(); ++i) {
        p = ProjectPoint(corners[i], axis);
        min = MathUtils::Min(min, p);
        max = MathUtils::Max(max, p);
    }
}

// The axis comes by value because it is normalised in place, while the caller's axes stay const.
// True means a gap.
bool OBBD4::AxisProjection(const std::vector<Vector>& aCorners, const std::vector<Vector>& bCorners, Vector axis) {
    // A degenerate axis (shorter than 100) stays as it is; Project then
    // reads it as zero and both intervals collapse to [0, 0].
    axis.NormalizeD4();
    int32_t aMin = 0, aMax = 0, bMin = 0, bMax = 0;
    GetInterval(aCorners, axis, aMin, aMax);
    GetInterval(bCorners, axis, bMin, bMax);
    // Ranges that share even one value do not separate. Two ranges collapsed to [0, 0] pass this
    // first test, so a degenerate axis cannot part the boxes.
    if (aMin <= bMin && bMin <= aMax) return false;
    if (aMin <= bMax && bMax <= aMax) return false;
    if (bMin <= aMin && aMin <= bMax) return false;
    if (bMin <= aMax && aMax <= bMax) return false;
    return true;
}

bool OBBD4::Intersects(const OBBD4& obb) const {
    // Parallel edges give a zero cross product, which cannot separate; the face normals then
    // decide.
    const std::array<Vector, 15> axes{
        _axisX,
        _axisY,
        _axisZ,
        obb._axisX,
        obb._axisY,
        obb._axisZ,
        LogicVector3::CrossD4(_axisX, obb._axisX),
        LogicVector3::CrossD4(_axisX, obb._axisY),
        LogicVector3::CrossD4(_axisX, obb._axisZ),
        LogicVector3::CrossD4(_axisY, obb._axisX),
        LogicVector3::CrossD4(_axisY, obb._axisY),
        LogicVector3::CrossD4(_axisY, obb._axisZ),
        LogicVector3::CrossD4(_axisZ, obb._axisX),
        LogicVector3::CrossD4(_axisZ, obb._axisY),
        LogicVector3::CrossD4(_axisZ, obb._axisZ),
    };
    // Every axis is tested, so the cost is the same for every pair of boxes.
    bool separated = false;
    for (const Vector& axis : axes) separated |= AxisProjection(_vertexs, obb._vertexs, axis);
    return !separated;
}

// Strict comparisons make touching boxes miss, unlike Intersects: x ranges 0..10000 and
// 10000..20000 fail at the first test.
bool OBBD4::AxisymmetricIntersects(const OBBD4& obb) const {
    const Vector& thisMax = Corner(collision_detail::kMaxCorner);
    const Vector& thisMin = Corner(collision_detail::kMinCorner);
    const Vector& otherMax = obb.Corner(collision_detail::kMaxCorner);
    const Vector& otherMin = obb.Corner(collision_detail::kMinCorner);
    return thisMax.x > otherMin.x && thisMax.z > otherMin.z && thisMax.y > otherMin.y && thisMin.x < otherMax.x &&
           thisMin.y < otherMax.y && thisMin.z < otherMax.z;
}

// Uses the fields alone, so it follows a moved centre even before Set runs again. A negative size
// leaves an empty range and contains nothing.
bool OBBD4::Contains(const Vector& point) const noexcept {
    const Vector d = point - Center();
    const Vector h = HalfSize(_size);
    auto within = [](int32_t v, int32_t half) { return Arith::Neg32(half) <= v && v <= half; };
    return within(d.x, h.x) && within(d.y, h.y) && within(d.z, h.z);
}

bool OBBD4::AABBIntersectsCircle(const OBBD4& aabb, const Vector& circleCenter, int64_t radius) noexcept {
    const Vector c = aabb.Center();
    const Vector d = circleCenter - c;
    const Vector h = HalfSize(aabb._size);
    // With size 40000 and an offset of 50000, the clamp gives 20000 and the gap is 30000; a radius
    // of 30000 just misses.
    const int32_t qx = ClampOffset(d.x, h.x);
    const int32_t qz = ClampOffset(d.z, h.z);
    const Vector v{Arith::Sub32(Arith::Add32(c.x, qx), circleCenter.x), 0,
                   Arith::Sub32(Arith::Add32(c.z, qz), circleCenter.z)};
    // Comparing squares avoids a root and its rounding; the radius is squared in 64 bits.
    return v.magnitudeSq() < Arith::Mul64(radius, radius);
}

bool OBBD4::AABBIntersectsSphere(const OBBD4& aabb, const Vector& sphereCenter, int64_t radius) noexcept {
    const Vector c = aabb.Center();
    const Vector d = sphereCenter - c;
    const Vector h = HalfSize(aabb._size);
    const Vector q{ClampOffset(d.x, h.x), ClampOffset(d.y, h.y), ClampOffset(d.z, h.z)};
    const Vector v = c + q - sphereCenter;
    // A centre inside the box clamps to itself, so the gap is 0 and any positive radius hits.
    // Lengths are compared here, not squares, so a negative radius never hits.
    return static_cast<int64_t>(v.magnitudeD4()) < radius;
}
