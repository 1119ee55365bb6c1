/*
 * Provides the vector, rotation and matrix arithmetic and the float to integer conversions.
 * Rotations are kept as quaternions and pass through a 3x3 matrix where axes or angles are needed:
 * LookToward builds a matrix from three axes and converts it, while EulerDegrees reads angles back
 * out of one. Everything here works on its arguments alone, with no shared state.
 */
#include "platform/engine/Math.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace engine {
namespace {

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;

// Brings an angle into 0 up to but not including 360: -90 becomes 270 and 725 becomes 5. fmod
// keeps the sign of its input, hence the first correction.
float wrapDegrees(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0.0f) d += 360.0f;
    if (d >= 360.0f) d -= 360.0f;  // a tiny negative plus 360 rounds up to 360
    return d;
}

struct Rotation3 {
    float m[3][3];
};

// Expects a unit quaternion; any other length would give a matrix that is not a pure rotation.
// Columns are the turned x, y and z axes.
Rotation3 toMatrix(const Quat& q) {
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    return {{{1 - 2 * (yy + zz), 2 * (xy - wz), 2 * (xz + wy)},
             {2 * (xy + wz), 1 - 2 * (xx + zz), 2 * (yz - wx)},
             {2 * (xz - wy), 2 * (yz + wx), 1 - 2 * (xx + yy)}}};
}

// Each branch takes the root for a component that is well away from zero, then divides by it to
// get the others. The identity has trace 3, so s = 4 and w = 1. A half turn about y has diagonal
// -1, 1, -1 and trace -1, so the third branch gives s = 4 and y = 1, where the first would have
// divided by zero.
Quat fromMatrix(const Rotation3& r) {
    const auto& m = r.m;
    Quat q;
    const float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s, 0.25f * s};
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        const float s = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2.0f;
        q = {0.25f * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[2][1] - m[1][2]) / s};
    } else if (m[1][1] > m[2][2]) {
        const float s = std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]) * 2.0f;
        q = {(m[0][1] + m[1][0]) / s, 0.25f * s, (m[1][2] + m[2][1]) / s, (m[0][2] - m[2][0]) / s};
    } else {
        const float s = std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]) * 2.0f;
        q = {(m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25f * s, (m[1][0] - m[0][1]) / s};
    }
    return q;
}

}  // namespace

float Vec3::Length() const { return std::sqrt(x * x + y * y + z * z); }

Vec3 Vec3::Divided(Vec3 a, Vec3 b) {
    auto div = [](float p, float q) { return q == 0.0f ? 0.0f : p / q; };
    return {div(a.x, b.x), div(a.y, b.y), div(a.z, b.z)};
}

Vec3 UnitLength(Vec3 v) {
    const float length = v.Length();
    // The negated test also sends a NaN length to zero.
    if (!(length > 1e-5f)) return Vec3::Zero();
    return v / length;
}

Quat operator*(Quat a, Quat b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Rotates without building a matrix, using v + 2w(u x v) + 2u x (u x v), which holds for unit
// quaternions only.
Vec3 operator*(Quat q, Vec3 v) {
    const Vec3 u{q.x, q.y, q.z};
    const Vec3 t = Vec3::CrossProduct(u, v) * 2.0f;
    return v + t * q.w + Vec3::CrossProduct(u, t);
}

Quat Quat::FromAxisAngle(Vec3 axis, float degrees) {
    const Vec3 n = UnitLength(axis);
    const float half = degrees * kDegToRad * 0.5f;
    const float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::FromEuler(Vec3 degrees) {
    return FromAxisAngle(Vec3::Up(), degrees.y) * FromAxisAngle(Vec3::Right(), degrees.x) *
           FromAxisAngle(Vec3::Forward(), degrees.z);
}

Quat Quat::LookToward(Vec3 forward, Vec3 up) {
    const Vec3 f = UnitLength(forward);
    if (f == Vec3::Zero()) return Identity();
    Vec3 right = UnitLength(Vec3::CrossProduct(up, f));
    // When up is parallel to the direction, the cross product vanishes and another up is needed.
    // For f = (0, 1, 0) the substitute (0, 0, -1) gives right = (1, 0, 0); looking straight down
    // gives the same right.
    if (right == Vec3::Zero()) right = UnitLength(Vec3::CrossProduct(Vec3{0.0f, 0.0f, f.y > 0.0f ? -1.0f : 1.0f}, f));
    const Vec3 u = Vec3::CrossProduct(f, right);
    Rotation3 r{{{right.x, u.x, f.x}, {right.y, u.y, f.y}, {right.z, u.z, f.z}}};
    return fromMatrix(r);
}

Vec3 Quat::EulerDegrees() const {
    const auto r = toMatrix(*this);
    // Rounding can push this entry slightly past 1, and asin would then return NaN. A turn of 30
    // about x alone gives 0.5 here.
    const float sinX = std::clamp(-r.m[1][2], -1.0f, 1.0f);
    float ex, ey, ez;
    if (std::fabs(sinX) > 0.99999f) {
        // Looking straight up or down: the turn about z folds into the one about y.
        ex = std::asin(sinX);
        // Near the poles the entries used by the other branch all approach zero, so the angle
        // about y is read from the first column instead.
        ey = std::atan2(-r.m[2][0], r.m[0][0]);
        ez = 0.0f;
    } else {
        ex = std::asin(sinX);
        ey = std::atan2(r.m[0][2], r.m[2][2]);
        ez = std::atan2(r.m[1][0], r.m[1][1]);
    }
    return {wrapDegrees(ex * kRadToDeg), wrapDegrees(ey * kRadToDeg), wrapDegrees(ez * kRadToDeg)};
}

Matrix4 Matrix4::Identity() {
    Matrix4 r;
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
    return r;
}

Matrix4 operator*(const Matrix4& a, const Matrix4& b) {
    // The product is built in a separate matrix, so assigning it back to either operand is fine.
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    return r;
}

// The range is tested before the cast because converting an out-of-range double to int32_t is
// undefined. Values inside it lose their fraction toward zero, so -2.7 gives -2.
int32_t ToInt32Clamped(double value) {
    if (std::isnan(value)) return 0;
    if (std::isinf(value)) return std::numeric_limits<int32_t>::min();
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// nearbyint follows the current rounding mode, which by default sends ties to even: 2.5 gives 2
// and 3.5 gives 4.
int32_t RoundToEven(float value) { return ToInt32Clamped(std::nearbyint(static_cast<double>(value))); }
int32_t FloorToInt32(float value) { return ToInt32Clamped(std::floor(static_cast<double>(value))); }
int32_t CeilToInt32(float value) { return ToInt32Clamped(std::ceil(static_cast<double>(value))); }

}  // namespace engine
