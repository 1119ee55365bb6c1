#pragma once

#include "fixedmath/Arithmetic.h"
#include "fixedmath/LogicVector3.h"
#include "fixedmath/MathUtils.h"
#include "platform/engine/Math.h"

#include <cstdint>
#include <type_traits>

namespace MOBA {

// Deterministic rotation in D4: a unit quaternion has norm 10000. The product
// is Hamilton's and q turns v into q v q^-1, so a positive angle about +y
// turns +z toward +x (the opposite sense to LogicVector3::Rotate). Angles are
// D4 degrees, halved into D1 by one truncating division by 2000, so they
// resolve in steps of 0.2 degree.
struct QuaternionD4 {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int32_t w = 0;

    static const QuaternionD4 identity;
    // Free for the battle logic to set; nothing here reads it.
    static LogicVector3 DefaultDir;

    constexpr QuaternionD4() noexcept = default;
    // w comes first.
    constexpr QuaternionD4(int32_t _w, int32_t _x, int32_t _y, int32_t _z) noexcept : x(_x), y(_y), z(_z), w(_w) {}

    friend constexpr bool operator==(const QuaternionD4&, const QuaternionD4&) noexcept = default;

    // In place. The axis is not normalised: a unit axis is expected.
    constexpr void FromAngleAxis(int32_t AngleD4, const LogicVector3& rkAxis) noexcept {
        const int32_t h = AngleD4 / 2000;
        const int32_t s = MathUtils::SinD4(h);
        x = Arith::Mul32(s, rkAxis.x) / MathUtils::iPointUnit;
        y = Arith::Mul32(s, rkAxis.y) / MathUtils::iPointUnit;
        z = Arith::Mul32(s, rkAxis.z) / MathUtils::iPointUnit;
        w = MathUtils::CosD4(h);
    }

    // To norm 10000 in place; returns the old Norm() cut to 32 bits. A
    // quaternion whose squared sum is below 10000 becomes all zero.
    constexpr int32_t normalise() noexcept {
        const int64_t norm = Norm();
        const int64_t len = MathUtils::SqrtD4(norm);
        const int64_t f = Arith::Div64(100000000, len);
        x = ScaleD4(f, x);
        y = ScaleD4(f, y);
        z = ScaleD4(f, z);
        w = ScaleD4(f, w);
        return Arith::Low32(norm);
    }

    // Scales every component in place by a D4 factor.
    constexpr void product(int64_t flagD4) noexcept {
        x = ScaleD4(flagD4, x);
        y = ScaleD4(flagD4, y);
        z = ScaleD4(flagD4, z);
        w = ScaleD4(flagD4, w);
    }

    // The conjugate over the squared norm; all zero for a squared sum below
    // 10000.
    constexpr QuaternionD4 Inverse() const noexcept {
        const int64_t sum = SquaredSum();
        if (sum < 10000) return {};
        const int64_t k = 100000000 / (sum / MathUtils::lPointUnit);
        return {ScaleD4(k, w), ScaleD4(k, Arith::Neg32(x)), ScaleD4(k, Arith::Neg32(y)), ScaleD4(k, Arith::Neg32(z))};
    }

    // The inverse of a unit quaternion: its conjugate.
    constexpr QuaternionD4 UnitInverse() const noexcept {
        return {w, Arith::Neg32(x), Arith::Neg32(y), Arith::Neg32(z)};
    }

    // v + 2w (p x v) + 2 p x (p x v) with p = (x, y, z). The two final products
    // are 32-bit: for a unit quaternion they cannot wrap while |v| <= 107374.
    constexpr LogicVector3 Rotate(const LogicVector3& v) const noexcept {
        const LogicVector3 p{x, y, z};
        const LogicVector3 u = LogicVector3::CrossD4(p, v);
        const LogicVector3 uu = LogicVector3::CrossD4(p, u);
        const int32_t w2 = Arith::Mul32(w, 20000) / MathUtils::iPointUnit;
        return {TurnComponent(v.x, w2, u.x, uu.x), TurnComponent(v.y, w2, u.y, uu.y),
                TurnComponent(v.z, w2, u.z, uu.z)};
    }

    // The engine's rotation with three decimals: the fourth is dropped.
    constexpr engine::Quat GetPellumRot() const noexcept {
        return {MathUtils::IntD4ToFloatD3(x), MathUtils::IntD4ToFloatD3(y), MathUtils::IntD4ToFloatD3(z),
                MathUtils::IntD4ToFloatD3(w)};
    }

    // Each component one 64-bit sum of four products, divided by 10000 once.
    friend constexpr QuaternionD4 operator*(const QuaternionD4& a, const QuaternionD4& b) noexcept {
        const int64_t px = Sum4(Wide(a.w, b.x), Wide(a.x, b.w), Wide(a.y, b.z), -Wide(a.z, b.y));
        const int64_t py = Sum4(Wide(a.w, b.y), Wide(a.y, b.w), Wide(a.z, b.x), -Wide(a.x, b.z));
        const int64_t pz = Sum4(Wide(a.w, b.z), Wide(a.z, b.w), Wide(a.x, b.y), -Wide(a.y, b.x));
        const int64_t pw = Sum4(Wide(a.w, b.w), -Wide(a.x, b.x), -Wide(a.y, b.y), -Wide(a.z, b.z));
        return {Arith::Low32(pw / MathUtils::lPointUnit), Arith::Low32(px / MathUtils::lPointUnit),
                Arith::Low32(py / MathUtils::lPointUnit), Arith::Low32(pz / MathUtils::lPointUnit)};
    }

    friend constexpr LogicVector3 operator*(const QuaternionD4& q, const LogicVector3& v) noexcept {
        return q.Rotate(v);
    }

    static constexpr QuaternionD4 Euler(const LogicVector3& euler) noexcept { return Euler(euler.x, euler.y, euler.z); }

    // Qz(yaw) Qy(pitch) Qx(roll): the first angle turns about z (forward), the
    // second about y (up), the third about x (right); roll acts first on a
    // vector. Every product has factors of at most 10000, so none wraps.
    static constexpr QuaternionD4 Euler(int32_t yaw, int32_t pitch, int32_t roll) noexcept {
        const int32_t hy = yaw / 2000;
        const int32_t hp = pitch / 2000;
        const int32_t hr = roll / 2000;
        const int32_t cY = MathUtils::CosD4(hy), sY = MathUtils::SinD4(hy);
        const int32_t cP = MathUtils::CosD4(hp), sP = MathUtils::SinD4(hp);
        const int32_t cR = MathUtils::CosD4(hr), sR = MathUtils::SinD4(hr);
        const int32_t A = cR * cP / MathUtils::iPointUnit;
        const int32_t B = sR * sP / MathUtils::iPointUnit;
        const int32_t C = sR * cP / MathUtils::iPointUnit;
        const int32_t D = cR * sP / MathUtils::iPointUnit;
        QuaternionD4 q;
        q.x = cY * C / MathUtils::iPointUnit - sY * D / MathUtils::iPointUnit;
        q.y = cY * D / MathUtils::iPointUnit + sY * C / MathUtils::iPointUnit;
        q.z = sY * A / MathUtils::iPointUnit - cY * B / MathUtils::iPointUnit;
        q.w = cY * A / MathUtils::iPointUnit + sY * B / MathUtils::iPointUnit;
        return q;
    }

    // The rotation taking forward (+z) toward `forward` with its up toward
    // `up`. A zero forward, or one parallel to up, gives a quaternion that is
    // not of unit length.
    static constexpr QuaternionD4 LookRotation(const LogicVector3& forward, const LogicVector3& up) noexcept {
        LogicVector3 f = forward;
        f.NormalizeD4();
        LogicVector3 r = LogicVector3::CrossD4(up, f);
        r.NormalizeD4();
        LogicVector3 u = LogicVector3::CrossD4(f, r);
        u.NormalizeD4();
        // Rows r, u, f.
        const int32_t m00 = r.x, m01 = r.y, m02 = r.z;
        const int32_t m10 = u.x, m11 = u.y, m12 = u.z;
        const int32_t m20 = f.x, m21 = f.y, m22 = f.z;
        using Arith::Add32;
        using Arith::Sub32;
        const int32_t trace = Add32(Add32(m00, m11), m22);
        QuaternionD4 q;
        if (trace > 0) {
            const Pivot p(Add32(trace, 10000));
            q.w = p.half;
            q.x = p.Part(Sub32(m12, m21));
            q.y = p.Part(Sub32(m20, m02));
            q.z = p.Part(Sub32(m01, m10));
        } else if (m00 >= m22 && m00 >= m11) {
            const Pivot p(Sub32(Sub32(Add32(10000, m00), m11), m22));
            q.x = p.half;
            q.y = p.Part(Add32(m01, m10));
            q.z = p.Part(Add32(m02, m20));
            q.w = p.Part(Sub32(m12, m21));
        } else if (m11 > m22) {
            const Pivot p(Sub32(Sub32(Add32(10000, m11), m00), m22));
            q.y = p.half;
            q.x = p.Part(Add32(m10, m01));
            q.z = p.Part(Add32(m21, m12));
            q.w = p.Part(Sub32(m20, m02));
        } else {
            const Pivot p(Sub32(Sub32(Add32(10000, m22), m00), m11));
            q.z = p.half;
            q.x = p.Part(Add32(m20, m02));
            q.y = p.Part(Add32(m21, m12));
            q.w = p.Part(Sub32(m01, m10));
        }
        return q;
    }

private:
    // The largest component of a matrix-to-quaternion step and the factor
    // that scales the others: half the root, and 0.5 / root.
    struct Pivot {
        int32_t half;
        int64_t k;
        constexpr explicit Pivot(int32_t n) noexcept {
            const int64_t num = MathUtils::SqrtD4(n);
            half = Arith::Low32(num / 2);
            k = Arith::Div64(5000 * MathUtils::lPointUnit, num);
        }
        constexpr int32_t Part(int32_t d) const noexcept { return ScaleD4(k, d); }
    };

    static constexpr int64_t Wide(int32_t a, int32_t b) noexcept { return static_cast<int64_t>(a) * b; }
    // Four products of 32-bit values can leave the 64-bit range together.
    static constexpr int64_t Sum4(int64_t a, int64_t b, int64_t c, int64_t d) noexcept {
        return Arith::Add64(Arith::Add64(Arith::Add64(a, b), c), d);
    }
    constexpr int64_t SquaredSum() const noexcept { return Sum4(Wide(x, x), Wide(y, y), Wide(z, z), Wide(w, w)); }
    constexpr int64_t Norm() const noexcept { return SquaredSum() / MathUtils::lPointUnit; }

    // (f x c in 64 bits) / 10000, low 32 bits.
    static constexpr int32_t ScaleD4(int64_t f, int32_t c) noexcept {
        return Arith::Low32(Arith::Mul64(f, c) / MathUtils::lPointUnit);
    }
    static constexpr int32_t TurnComponent(int32_t v, int32_t w2, int32_t u, int32_t uu) noexcept {
        const int32_t a = Arith::Mul32(w2, u) / MathUtils::iPointUnit;
        const int32_t b = Arith::Mul32(uu, 20000) / MathUtils::iPointUnit;
        return Arith::Add32(Arith::Add32(v, a), b);
    }
};

inline constexpr QuaternionD4 QuaternionD4::identity{10000, 0, 0, 0};

static_assert(std::is_trivially_copyable_v<QuaternionD4> && sizeof(QuaternionD4) == 4 * sizeof(int32_t));

// A position, its Euler angles and the forward direction computed from them
// once, at construction: later changes to the fields do not update forward.
struct LogicTransform {
    LogicVector3 position;
    LogicVector3 eulerAngles;
    LogicVector3 forward;

    constexpr LogicTransform() noexcept = default;
    constexpr LogicTransform(const LogicVector3& _position, const LogicVector3& _euler) noexcept
        : position(_position), eulerAngles(_euler), forward(QuaternionD4::Euler(_euler) * LogicVector3::forward) {}

    static constexpr float DstToFloat(int32_t iDst) noexcept {
        const float f = Arith::Int32ToFloat(iDst);
        return f / MathUtils::fPointUnit;
    }
};

// Opposite directions turn half a turn about an axis across the receiver
// itself (right x v, or up x v when v lies along right); the axis is
// normalised, the result is not.
constexpr QuaternionD4 LogicVector3::getRotationTo(const LogicVector3& dest) const noexcept {
    LogicVector3 a = *this;
    a.NormalizeD4();
    LogicVector3 b = dest;
    b.NormalizeD4();
    const int32_t d = DotD4(a, b);
    if (d >= 10000) return QuaternionD4::identity;
    if (d <= -10000) {
        LogicVector3 axis = CrossD4(right, *this);
        if (axis.magnitudeD4() < 100) axis = CrossD4(up, *this);
        axis.NormalizeD4();
        QuaternionD4 q;
        q.FromAngleAxis(1800000, axis);
        return q;
    }
    const int64_t s = MathUtils::SqrtD4(Arith::Mul64(Arith::Add64(d, 10000), 2));
    const int64_t inv = Arith::Div64(100000000, s);
    const LogicVector3 c = CrossD4(a, b);
    QuaternionD4 q;
    q.x = Arith::Low32(Arith::Mul64(c.x, inv) / MathUtils::lPointUnit);
    q.y = Arith::Low32(Arith::Mul64(c.y, inv) / MathUtils::lPointUnit);
    q.z = Arith::Low32(Arith::Mul64(c.z, inv) / MathUtils::lPointUnit);
    q.w = Arith::Low32(Arith::Mul64(s, 5000) / MathUtils::lPointUnit);
    q.normalise();
    return q;
}

constexpr QuaternionD4 MathUtils::AngleD4ToQuat(int32_t lAngle) noexcept {
    QuaternionD4 q;
    q.FromAngleAxis(static_cast<int32_t>(clampAngleD4(lAngle)), LogicVector3::up);
    return q;
}

constexpr LogicVector3 MathUtils::AngleD4ToDir(int32_t lAngle) noexcept {
    return AngleD4ToQuat(lAngle) * LogicVector3::forward;
}

constexpr LogicVector3 MathUtils::EulerToForward(LogicVector3 euler) noexcept {
    return QuaternionD4::Euler(euler) * LogicVector3::forward;
}

}  // namespace MOBA

#include "fixedmath/MathUtilsAreas.h"
#include "fixedmath/MathUtilsConversions.h"
