#pragma once

#include "platform/engine/Math.h"

#include <limits>

// Single-precision steps shared by the float shapes, each in the order the
// results depend on: every operation rounds on its own.
namespace collision_detail {

// (x + y) + z, each product rounded first.
inline float Dot(const engine::Vec3& a, const engine::Vec3& b) noexcept {
    const float xy = a.x * b.x + a.y * b.y;
    return xy + a.z * b.z;
}

inline float SquaredLength(const engine::Vec3& v) noexcept { return Dot(v, v); }

// Below the lower bound gives it; otherwise above the upper bound gives that.
// NaN passes through.
inline float Clamp(float value, float min, float max) noexcept {
    if (value < min) return min;
    if (value > max) return max;
    return value;
}

// The projection of v on the line of n; the zero vector when n·n is below
// the smallest positive float. Each component is n.c × (v·n), then / n·n.
inline engine::Vec3 Project(const engine::Vec3& v, const engine::Vec3& n) noexcept {
    const float sq = Dot(n, n);
    if (sq < std::numeric_limits<float>::denorm_min()) return engine::Vec3::Zero();
    const float d = Dot(v, n);
    return {n.x * d / sq, n.y * d / sq, n.z * d / sq};
}

}  // namespace collision_detail
