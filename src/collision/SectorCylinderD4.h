#pragma once

#include "fixedmath/LogicVector3.h"

#include <cstdint>

class OBBD4;

// A vertical cylinder around a mid-height centre, optionally cut to a
// horizontal sector around a forward direction, in D4 fixed point. The
// opening angle is in D1 and limits the sector only from 1 to 3599; any
// other value is the whole circle.
struct SectorCylinderD4 {
    MOBA::LogicVector3 m_center;
    MOBA::LogicVector3 m_forward;  // horizontal, normalised when long enough
    int32_t m_radius = 0;
    int32_t m_height = 0;  // full height
    int32_t m_angle = 0;   // full opening, half on each side of m_forward

    SectorCylinderD4() = default;
    SectorCylinderD4(const MOBA::LogicVector3& center, const MOBA::LogicVector3& forward, int32_t radius,
                     int32_t height, int32_t angle) noexcept;

    // A negative angle wraps to its complement in a full turn (-900 is 2700).
    void Set(const MOBA::LogicVector3& center, const MOBA::LogicVector3& forward, int32_t radius, int32_t height,
             int32_t angle) noexcept;

    // Faces and rim are inside.
    bool Contains(const MOBA::LogicVector3& point) const noexcept;
    // True at the first corner inside; the box must carry its corners.
    bool Intersects(const OBBD4& obb) const;

private:
    bool LimitsAngle() const noexcept;
    // From the centre to p in the horizontal plane (y set to 0), in 32 bits.
    MOBA::LogicVector3 FlatOffset(const MOBA::LogicVector3& p) const noexcept;
    // D1 angle of a horizontal vector from m_forward; every direction more
    // than a quarter turn away reads 900.
    int64_t AngleFromForward(MOBA::LogicVector3 u) const noexcept;
};
