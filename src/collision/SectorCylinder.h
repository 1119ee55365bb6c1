#pragma once

#include "platform/engine/Math.h"

class OBB;

// The single-precision twin of SectorCylinderD4, with the opening angle in
// degrees: it limits the sector only above 0 and below 360.
struct SectorCylinder {
    engine::Vec3 m_center;
    engine::Vec3 m_forward;  // horizontal, unit length (or zero)
    float m_radius = 0.0f;
    float m_height = 0.0f;  // full height
    float m_angle = 0.0f;   // full opening, half on each side of m_forward

    SectorCylinder() = default;
    SectorCylinder(const engine::Vec3& center, const engine::Vec3& forward, float radius, float height,
                   float angle) noexcept;

    // Every negative angle becomes 0, the whole circle.
    void Set(const engine::Vec3& center, const engine::Vec3& forward, float radius, float height,
             float angle) noexcept;

    // Brings angle within one turn of zero by whole turns, then clamps it to
    // [min, max]: with 0 and 360, -90 gives 0, 400 gives 40, 720 gives 360.
    static float ClampAngle(float angle, float min, float max) noexcept;

    // Faces and rim are inside.
    bool Contains(const engine::Vec3& point) const noexcept;
    // True at the first corner inside; the box must carry its corners.
    bool Intersects(const OBB& obb) const;

private:
    bool LimitsAngle() const noexcept;
    // From the centre to p in the horizontal plane (y set to 0).
    engine::Vec3 FlatOffset(const engine::Vec3& p) const noexcept;
    // Degrees (0 to 180) between a horizontal direction and m_forward.
    float AngleFromForward(const engine::Vec3& direction) const noexcept;
};
