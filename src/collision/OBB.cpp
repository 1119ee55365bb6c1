/*
 * Derives the eight corners of a float box from its axes, centre, size and offset, and answers
 * geometric questions about the box. Set stores the six fields and then computes the corners. The
 * extremes, the separating-axis test and the drawing read those corners, while the circle test and
 * the hash go straight to centre and size. A field written without a call to Set therefore changes
 * some answers and not others. Intersects passes fifteen axes to AxisProjection, which has
 * GetInterval and ProjectPoint reduce each corner list to a range.
 */
#include "collision/OBB.h"

#include "collision/CornerTable.h"
#include "collision/FloatSteps.h"
#include "collision/OBBD4.h"

#include <array>
#include <bit>

using collision_detail::kCornerSigns;
using MOBA::LogicVector3;

namespace {

engine::Vec3 Signed(int8_t sign, const engine::Vec3& v) noexcept { return sign < 0 ? -v : v; }

// The bit pattern of a float as a signed integer, with both zeros giving 0.
int32_t FloatBits(float f) noexcept { return f == 0.0f ? 0 : std::bit_cast<int32_t>(f); }

// Shifting as unsigned drops the high bits without signed overflow: 0x40000000 shifted by 2 gives
// 0.
int32_t ShiftLeft(int32_t v, int bits) noexcept {
    return static_cast<int32_t>(static_cast<uint32_t>(v) << bits);
}

// The unequal shifts keep swapped components apart: (1, 0, 0) gives 0x3F800000, (0, 1, 0) gives
// 0xFE000000 and (0, 0, 1) gives 0x0FE00000.
int32_t VectorHash(const engine::Vec3& v) noexcept {
    // The right shift of a signed value is arithmetic.
    return FloatBits(v.x) ^ ShiftLeft(FloatBits(v.y), 2) ^ (FloatBits(v.z) >> 2);
}

// The outline as one strip along all twelve edges, five of them twice.
constexpr std::array<std::size_t, 18> kOutline{0, 1, 2, 3, 0, 7, 6, 5, 4, 7, 4, 3, 4, 5, 2, 5, 6, 1};

}  // namespace

OBB OBB::Zero{engine::Vec3::Zero(), engine::Vec3::Zero()};

// The slots are made here because Set writes into existing ones and does not grow the vector.
OBB::OBB() : _vertexs(collision_detail::kCornerCount) {}

OBB::OBB(const Vector& center, const Vector& size) : OBB() {
    Set(engine::Vec3::Right(), engine::Vec3::Up(), engine::Vec3::Forward(), center, size, engine::Vec3::Zero());
}

void OBB::Set(const Vector& axisX, const Vector& axisY, const Vector& axisZ, const Vector& center, const Vector& size,
              const Vector& centerOffset) {
    _axisX = axisX;
    _axisY = axisY;
    _axisZ = axisZ;
    _center = center;
    _size = size;
    _centerOffset = centerOffset;

    // Center reads the fields just stored, so this must follow the assignments. The products below
    // span whole edges; the half is taken later, on their sum.
    const Vector c = Center();
    const Vector x = _axisX * _size.x;
    const Vector y = _axisY * _size.y;
    const Vector z = _axisZ * _size.z;
    for (std::size_t i = 0; i < kCornerSigns.size(); ++i) {
        const auto& s = kCornerSigns[i];
        // Each float addition rounds, so x and y are joined first, then z, then the half; another
        // grouping could change the last bits of a corner. With size (2, 4, 6) on the world axes
        // and centre 0, corner 0 lands on (1, 2, 3) and corner 5 on (-1, -2, -3).
        const Vector xy = Signed(s.x, x) + Signed(s.y, y);
        const Vector sum = xy + Signed(s.z, z);
        const Vector half = sum * 0.5f;
        // Callers can resize the public vector. By the time this throws, the fields and the
        // earlier corners are already overwritten.
        if (i >= _vertexs.size()) collision_detail::ThrowMissingCorner();
        _vertexs[i] = c + half;
    }
}

void OBB::Set(const OBBD4& obbd4) {
    auto toFloat = [](const LogicVector3& v) { return v.ToFloat<engine::Vec3>(); };
    Set(toFloat(obbd4._axisX), toFloat(obbd4._axisY), toFloat(obbd4._axisZ), toFloat(obbd4._center),
        toFloat(obbd4._size), toFloat(obbd4._centerOffset));
}

OBB::Vector OBB::Center() const noexcept { return _center + _centerOffset; }

const OBB::Vector& OBB::Corner(std::size_t i) const {
    if (i >= _vertexs.size()) collision_detail::ThrowMissingCorner();
    return _vertexs[i];
}

OBB::Vector OBB::GetMinPoint() const {
    Vector m = Corner(0);
    // Scans all corners because the axes may be rotated, so no fixed corner is the lowest in x, y
    // and z at once.
    for (std::size_t i = 0; i < collision_detail::kCornerCount; ++i) {
        const Vector& p = Corner(i);
        if (p.x < m.x) m.x = p.x;
        if (p.y < m.y) m.y = p.y;
        if (p.z < m.z) m.z = p.z;
    }
    return m;
}

OBB::Vector OBB::GetMaxPoint() const {
    Vector m = Corner(0);
    for (std::size_t i = 0; i < collision_detail::kCornerCount; ++i) {
        const Vector& p = Corner(i);
        if (p.x > m.x) m.x = p.x;
        if (p.y > m.y) m.y = p.y;
        if (p.z > m.z) m.z = p.z;
    }
    return m;
}

OBBD4 OBB::ToObbD4() const {
    OBBD4 box;
    box.Set(LogicVector3::FromFloat(_axisX), LogicVector3::FromFloat(_axisY), LogicVector3::FromFloat(_axisZ),
            LogicVector3::FromFloat(_center), LogicVector3::FromFloat(_size), LogicVector3::FromFloat(_centerOffset));
    return box;
}

// Signed position of the point along the axis: the length of the projection loses its direction,
// and the dot product restores it. Point (3, 4, 0) on axis (-1, 0, 0) projects to (3, 0, 0) and
// gives -3.
float OBB::ProjectPoint(const Vector& point, const Vector& axis) noexcept {
    const Vector p = collision_detail::Project(point, axis);
    const float side = collision_detail::Dot(axis, p) >= 0.0f ? 1.0f : -1.0f;
    return p.Length() * side;
}

void OBB::GetInterval(const std::vector<Vector>& corners, const Vector& axis, float& min, float& max) {
    if (corners.empty()) collision_detail::ThrowMissingCorner();
    // Seeding both bounds from the first corner avoids a sentinel value; an empty list has no seed
    // and throws above.
    float p = ProjectPoint(corners[0], axis);
    max = p;
    min = p;
    for (std::size_t i = 1; i < corners.size(); ++i) {
        p = ProjectPoint(corners[i], axis);
        min = min < p ? min : p;
        max = max > p ? max : p;
    }
}

// True means a gap on this axis. Ranges [0, 2] and [3, 5] fail all four tests and separate; [0, 2]
// and [2, 5] share the value 2 and do not. A range lying wholly inside the other is caught as
// well.
bool OBB::AxisProjection(const std::vector<Vector>& aCorners, const std::vector<Vector>& bCorners,
                         const Vector& axis) {
    float aMin = 0, aMax = 0, bMin = 0, bMax = 0;
    GetInterval(aCorners, axis, aMin, aMax);
    GetInterval(bCorners, axis, bMin, bMax);
    // Four inclusive tests rather than two strict ones: a NaN bound fails
    // all of them and so separates.
    if (aMin <= bMin && bMin <= aMax) return false;
    if (aMin <= bMax && bMax <= aMax) return false;
    if (bMin <= aMin && aMin <= bMax) return false;
    if (bMin <= aMax && aMax <= bMax) return false;
    return true;
}

bool OBB::Intersects(const OBB& aabb) const {
    auto cross = [](const Vector& a, const Vector& b) { return engine::UnitLength(Vector::CrossProduct(a, b)); };
    // Two boxes that are apart show a gap along a face normal of either box or along the cross
    // product of one edge from each. The nine products are needed for boxes that pass edge to
    // edge.
    const std::array<Vector, 15> axes{
        _axisX,
        _axisY,
        _axisZ,
        aabb._axisX,
        aabb._axisY,
        aabb._axisZ,
        cross(_axisX, aabb._axisX),
        cross(_axisX, aabb._axisY),
        cross(_axisX, aabb._axisZ),
        cross(_axisY, aabb._axisX),
        cross(_axisY, aabb._axisY),
        cross(_axisY, aabb._axisZ),
        cross(_axisZ, aabb._axisX),
        cross(_axisZ, aabb._axisY),
        cross(_axisZ, aabb._axisZ),
    };
    bool separated = false;
    // A gap on one axis is enough to part the boxes. The |= does not short-circuit, so the
    // remaining axes are still tested.
    for (const Vector& axis : axes) separated |= AxisProjection(_vertexs, aabb._vertexs, axis);
    return !separated;
}

bool OBB::AABBIntersectsCircle(const OBB& aabb, const Vector& circleCenter, float radius) noexcept {
    const Vector c = aabb._center + aabb._centerOffset;
    const Vector d = circleCenter - c;
    // Clamping the offset finds the footprint point nearest the circle. For a 4 x 4 box at the
    // origin and a circle at x = 5, the offset 5 clamps to 2 and the gap is 3, so radius 3 misses
    // and 3.5 hits.
    const float qx = collision_detail::Clamp(d.x, aabb._size.x * -0.5f, aabb._size.x * 0.5f);
    const float qz = collision_detail::Clamp(d.z, aabb._size.z * -0.5f, aabb._size.z * 0.5f);
    const Vector v{(qx + c.x) - circleCenter.x, 0.0f, (qz + c.z) - circleCenter.z};
    return v.Length() < radius;
}

void OBB::DrawLine_LineRender(engine::LineStrip& lineRender, bool bRender, float lineWidth) const {
    // Hiding returns before any corner is read, so it works on a box with too few corners.
    if (!bRender) {
        lineRender.SetEnabled(false);
        return;
    }
    // Every corner is read before the line changes, so a box with too few
    // corners leaves the line as it was.
    std::array<Vector, kOutline.size()> points;
    for (std::size_t i = 0; i < kOutline.size(); ++i) points[i] = Corner(kOutline[i]);
    lineRender.SetPointCount(static_cast<int>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i) lineRender.SetPoint(static_cast<int>(i), points[i]);
    constexpr engine::Rgba kOpaqueBlue{0.0f, 0.0f, 1.0f, 1.0f};
    lineRender.SetStartColour(kOpaqueBlue);
    lineRender.SetEndColour(kOpaqueBlue);
    lineRender.SetStartWidth(lineWidth);
    lineRender.SetEndWidth(lineWidth);
    lineRender.SetEnabled(true);
}

// The shift keeps a box whose centre equals its size from cancelling to 0.
int32_t OBB::GetHashCode() const noexcept { return VectorHash(_center) ^ ShiftLeft(VectorHash(_size), 2); }
