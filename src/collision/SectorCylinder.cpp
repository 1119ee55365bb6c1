#include "collision/SectorCylinder.h"

#include "collision/FloatSteps.h"
#include "collision/OBB.h"

#include <cmath>

using engine::Vec3;

namespace {

// The rotation that turns `from` onto `to` (both unit length or zero) about
// the axis square to both; a zero direction gives no rotation. The angle
// comes from atan2 of the cross and dot products, so equal directions give
// exactly none.
engine::Quat FromToRotation(const Vec3& from, const Vec3& to) noexcept {
    if (from == Vec3::Zero() || to == Vec3::Zero()) return engine::Quat::Identity();
    const Vec3 cross = Vec3::CrossProduct(from, to);
    const float dot = collision_detail::Dot(from, to);
    const float degrees = std::atan2(cross.Length(), dot) * (180.0f / 3.14159265f);
    Vec3 axis = engine::UnitLength(cross);
    if (axis == Vec3::Zero()) {
        if (dot > 0.0f) return engine::Quat::Identity();
        // Opposite directions: half a turn about an axis square to both. For
        // horizontal directions that is the vertical, so the horizontal angle
        // reads a half turn whatever the facing; a tilted axis would read 0
        // for some facings and put the point straight behind inside.
        const Vec3 horizontal{from.x, 0.0f, from.z};
        axis = horizontal == Vec3::Zero() ? engine::UnitLength(Vec3::CrossProduct(from, Vec3::Right())) : Vec3::Up();
    }
    return engine::Quat::FromAxisAngle(axis, degrees);
}

}  // namespace

SectorCylinder::SectorCylinder(const Vec3& center, const Vec3& forward, float radius, float height,
                               float angle) noexcept {
    Set(center, forward, radius, height, angle);
}

void SectorCylinder::Set(const Vec3& center, const Vec3& forward, float radius, float height, float angle) noexcept {
    m_center = center;
    m_forward = engine::UnitLength(Vec3{forward.x, 0.0f, forward.z});
    m_radius = radius;
    m_height = height;
    m_angle = ClampAngle(angle, 0.0f, 360.0f);
}

float SectorCylinder::ClampAngle(float angle, float min, float max) noexcept {
    // Whole turns come off in one exact remainder rather than one turn at a
    // time: the same value wherever a turn-by-turn loop is exact (below 2^27
    // in magnitude), and it ends for every input, where such a loop never
    // would from 2^33 on, nor for the infinities (which give NaN here).
    if (angle < -360.0f) {
        const float r = std::fmod(angle, 360.0f);
        angle = r == 0.0f ? -360.0f : r;
    }
    if (angle > 360.0f) {
        const float r = std::fmod(angle, 360.0f);
        angle = r == 0.0f ? 360.0f : r;
    }
    return collision_detail::Clamp(angle, min, max);
}

Vec3 SectorCylinder::FlatOffset(const Vec3& p) const noexcept {
    return {p.x - m_center.x, 0.0f, p.z - m_center.z};
}

bool SectorCylinder::LimitsAngle() const noexcept { return 0.0f < m_angle && m_angle < 360.0f; }

float SectorCylinder::AngleFromForward(const Vec3& direction) const noexcept {
    const engine::Quat turn = FromToRotation(engine::UnitLength(direction), m_forward);
    float a = turn.EulerDegrees().y;
    if (a > 180.0f) a = 360.0f - a;
    return a;
}

bool SectorCylinder::Contains(const Vec3& point) const noexcept {
    const float half = m_height * 0.5f;
    if (m_center.y + half < point.y || point.y < m_center.y - half) return false;

    const Vec3 v = FlatOffset(point);
    if (collision_detail::SquaredLength(v) > m_radius * m_radius) return false;

    if (LimitsAngle() && AngleFromForward(v) > m_angle * 0.5f) return false;
    return true;
}

bool SectorCylinder::Intersects(const OBB& obb) const {
    const Vec3 d = obb.Center() - m_center;
    const Vec3 e = obb._size + engine::UnitLength(obb._size) * m_radius;
    if (collision_detail::SquaredLength(d) > collision_detail::SquaredLength(e)) return false;

    for (const Vec3& corner : obb._vertexs)
        if (Contains(corner)) return true;

    const float half = m_height * 0.5f;
    const Vec3 lowest = obb.GetMinPoint();
    const Vec3 highest = obb.GetMaxPoint();
    if (m_center.y + half < lowest.y || highest.y < m_center.y - half) return false;

    if (LimitsAngle()) {
        const float halfAngle = m_angle * 0.5f;
        const float amax = AngleFromForward(FlatOffset(highest));
        const float amin = AngleFromForward(FlatOffset(lowest));
        if (amax > halfAngle && amin > halfAngle) return false;
    }
    return OBB::AABBIntersectsCircle(obb, m_center, m_radius);
}
