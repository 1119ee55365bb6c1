#pragma once

// The MathUtils area tests of the battle logic. Included by QuaternionD4.h,
// so every holder of a LogicVector3 has them. The sector and the band work in
// the horizontal plane and reject by squared distances before any root.

#include "fixedmath/Arithmetic.h"
#include "fixedmath/LogicVector3.h"
#include "fixedmath/MathUtils.h"
#include "fixedmath/QuaternionD4.h"

#include <cstdint>

namespace MOBA {

// angle is the whole opening in D1. A point on the circle passes; one on
// either edge of the sector does not.
constexpr bool MathUtils::InSector(LogicVector3 From, LogicVector3 To, LogicVector3 faceTo, int32_t radius,
                                   int32_t angle) noexcept {
    LogicVector3 d = To - From;
    d.y = 0;
    LogicVector3 f = faceTo;
    f.y = 0;
    if (Abs(d.x) > radius && Abs(d.z) > radius) return false;
    if (radius < 0) return false;
    const int64_t distSq = Arith::Add64(static_cast<int64_t>(d.x) * d.x, static_cast<int64_t>(d.z) * d.z);
    if (distSq > static_cast<int64_t>(radius) * radius) return false;
    d.NormalizeD4();
    f.NormalizeD4();
    return CosD4(angle / 2) < LogicVector3::DotD4(d, f);
}

// radius is the band's full width. A segment shorter than half a unit is a
// disc about p1; otherwise the band ends flat at both ends, bounds included.
constexpr bool MathUtils::InRect(LogicVector3 p1, LogicVector3 p2, LogicVector3 pos, int64_t radius) noexcept {
    const int32_t h = Arith::Low32(radius / 2);
    LogicVector3 d{Arith::Sub32(p2.x, p1.x), 0, Arith::Sub32(p2.z, p1.z)};
    const int64_t qx = Arith::Sub32(pos.x, p1.x);
    const int64_t qz = Arith::Sub32(pos.z, p1.z);
    const int64_t lenSq = Arith::Add64(static_cast<int64_t>(d.x) * d.x, static_cast<int64_t>(d.z) * d.z);
    if (lenSq <= 24999999) return h >= 0 && Arith::Add64(qx * qx, qz * qz) <= static_cast<int64_t>(h) * h;
    const int32_t L = d.magnitudeD4();
    d.NormalizeD4();
    const int32_t along = Arith::Low32((d.x * qx + d.z * qz) / lPointUnit);
    const int32_t side = Arith::Low32((d.x * qz - d.z * qx) / lPointUnit);
    // Compared in 64 bits so that a negative half-width fails every point,
    // even the most negative one, whose negation would wrap.
    const int64_t half = h;
    return 0 <= along && along <= L && -half <= side && side <= half;
}

// iHeight is the extent along faceTo and iLen the extent across it, both
// centred on center; the turn is in three dimensions, bounds inclusive.
constexpr bool MathUtils::InRect(LogicVector3 target, LogicVector3 center, LogicVector3 faceTo, int32_t iLen,
                                 int32_t iHeight) noexcept {
    const QuaternionD4 q = LogicVector3::right.getRotationTo(faceTo);
    const QuaternionD4 r = q.UnitInverse();
    const LogicVector3 t = r * target;
    const LogicVector3 c = r * center;
    const int32_t hH = iHeight / 2;
    const int32_t hL = iLen / 2;
    return Arith::Sub32(c.x, hH) <= t.x && t.x <= Arith::Add32(c.x, hH) && Arith::Sub32(c.z, hL) <= t.z &&
           t.z <= Arith::Add32(c.z, hL);
}

}  // namespace MOBA
