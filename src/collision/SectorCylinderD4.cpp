/*
 * Decides in integer arithmetic whether a point or a box meets an upright cylinder that may be
 * narrowed to a horizontal sector. Set flattens the direction and wraps the angle, and the tests
 * rely on both. Contains checks height, radius, then angle; Intersects rejects by distance, tries
 * Contains on the corners, then weighs height, angle and circle for boxes with no corner inside.
 */
#include "collision/SectorCylinderD4.h"

#include "collision/OBBD4.h"
#include "fixedmath/Arithmetic.h"
#include "fixedmath/MathUtils.h"

namespace Arith = MOBA::Arith;
using MOBA::LogicVector3;
using MOBA::MathUtils;

SectorCylinderD4::SectorCylinderD4(const LogicVector3& center, const LogicVector3& forward, int32_t radius,
                                   int32_t height, int32_t angle) noexcept {
    Set(center, forward, radius, height, angle);
}

void SectorCylinderD4::Set(const LogicVector3& center, const LogicVector3& forward, int32_t radius, int32_t height,
                           int32_t angle) noexcept {
    m_center = center;
    m_forward = {forward.x, 0, forward.z};
    // Comes after y is dropped, so a tilted forward still gets full horizontal length.
    m_forward.NormalizeD4();
    m_radius = radius;
    m_height = height;
    // 4500 becomes 900, while 3600 and 7200 both give 3600, the whole circle.
    m_angle = static_cast<int32_t>(MathUtils::clampAngleD1(angle));
}

LogicVector3 SectorCylinderD4::FlatOffset(const LogicVector3& p) const noexcept {
    return {Arith::Sub32(p.x, m_center.x), 0, Arith::Sub32(p.z, m_center.z)};
}

bool SectorCylinderD4::LimitsAngle() const noexcept { return m_angle >= 1 && m_angle <= 3599; }

int64_t SectorCylinderD4::AngleFromForward(LogicVector3 u) const noexcept {
    // A zero u stays zero, so c is 0 and the angle reads 900.
    u.NormalizeD4();
    const int32_t c = LogicVector3::DotD4(m_forward, u);
    return MathUtils::Rad2Deg(MathUtils::AcosD4(c));
}

bool SectorCylinderD4::Contains(const LogicVector3& point) const noexcept {
    const int32_t h2 = m_height / 2;
    if (Arith::Add32(m_center.y, h2) < point.y || point.y < Arith::Sub32(m_center.y, h2)) return false;

    const LogicVector3 v = FlatOffset(point);
    // Squared in 64 bits: a radius of 50000 already gives 2500000000, beyond 32 bits.
    if (v.magnitudeSq() > static_cast<int64_t>(m_radius) * m_radius) return false;

    if (!LimitsAngle()) return true;
    return AngleFromForward(v) <= m_angle / 2;
}

bool SectorCylinderD4::Intersects(const OBBD4& obb) const {
    // Quick rejection: farther than the box's size plus the radius along it.
    const LogicVector3 d = obb.Center() - m_center;
    LogicVector3 n = obb._size;
    n.NormalizeD4();
    auto reach = [&](int32_t size, int32_t along) {
        return Arith::Add32(size, Arith::Mul32(m_radius, along) / MathUtils::iPointUnit);
    };
    // Parallel to _size, so its length is roughly that of _size plus the radius.
    const LogicVector3 e{reach(obb._size.x, n.x), reach(obb._size.y, n.y), reach(obb._size.z, n.z)};
    if (d.magnitudeSq() > e.magnitudeSq()) return false;

    for (const LogicVector3& corner : obb._vertexs)
        if (Contains(corner)) return true;

    const int32_t h2 = m_height / 2;
    const LogicVector3 lowest = obb.GetMinPoint();
    const LogicVector3 highest = obb.GetMaxPoint();
    if (Arith::Add32(m_center.y, h2) < lowest.y || highest.y < Arith::Sub32(m_center.y, h2)) return false;

    if (LimitsAngle()) {
        const int64_t half = m_angle / 2;
        const int64_t a5 = AngleFromForward(FlatOffset(lowest));
        const int64_t a0 = AngleFromForward(FlatOffset(highest));
        if (a5 > half && a0 > half) return false;
    }
    // Receives neither height nor angle, so both must be ruled out before it.
    return OBBD4::AABBIntersectsCircle(obb, m_center, m_radius);
}
