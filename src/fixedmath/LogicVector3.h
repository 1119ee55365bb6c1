#pragma once

#include "fixedmath/Arithmetic.h"
#include "fixedmath/MathUtils.h"
#include "platform/engine/Math.h"

#include <concepts>
#include <cstdint>
#include <string>
#include <type_traits>

namespace MOBA {

// A float 3-vector of the engine: public single-precision x, y and z.
template <class V>
concept FloatVector3 = requires(const V& v) {
    requires std::same_as<std::remove_cvref_t<decltype(v.x)>, float>;
    requires std::same_as<std::remove_cvref_t<decltype(v.y)>, float>;
    requires std::same_as<std::remove_cvref_t<decltype(v.z)>, float>;
};

// The deterministic 3-vector of the battle simulation: three D4 integers,
// x right, y up, z forward. The operators work on raw components in 32 bits
// and wrap; the D4 operations carry their own rescaling and widths.
struct LogicVector3 {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;

    static const LogicVector3 forward;
    static const LogicVector3 back;
    static const LogicVector3 right;
    static const LogicVector3 left;
    static const LogicVector3 down;
    static const LogicVector3 up;
    static const LogicVector3 zero;
    static const LogicVector3 one;

    constexpr LogicVector3() noexcept = default;
    constexpr LogicVector3(int32_t x_, int32_t y_, int32_t z_) noexcept : x(x_), y(y_), z(z_) {}

    constexpr void Set(int32_t x_, int32_t y_, int32_t z_) noexcept {
        x = x_;
        y = y_;
        z = z_;
    }
    constexpr void Set(const LogicVector3& src) noexcept { *this = src; }

    static constexpr LogicVector3 Zero() noexcept;
    static constexpr LogicVector3 One() noexcept;

    // --- raw operators, per component in 32 bits ---

    friend constexpr LogicVector3 operator+(const LogicVector3& a, const LogicVector3& b) noexcept {
        return {Arith::Add32(a.x, b.x), Arith::Add32(a.y, b.y), Arith::Add32(a.z, b.z)};
    }
    friend constexpr LogicVector3 operator-(const LogicVector3& a, const LogicVector3& b) noexcept {
        return {Arith::Sub32(a.x, b.x), Arith::Sub32(a.y, b.y), Arith::Sub32(a.z, b.z)};
    }
    friend constexpr LogicVector3 operator+(const LogicVector3& a, int32_t n) noexcept {
        return {Arith::Add32(a.x, n), Arith::Add32(a.y, n), Arith::Add32(a.z, n)};
    }
    friend constexpr LogicVector3 operator+(int32_t n, const LogicVector3& a) noexcept { return a + n; }
    friend constexpr LogicVector3 operator-(const LogicVector3& a, int32_t n) noexcept {
        return {Arith::Sub32(a.x, n), Arith::Sub32(a.y, n), Arith::Sub32(a.z, n)};
    }
    friend constexpr LogicVector3 operator-(int32_t n, const LogicVector3& a) noexcept {
        return {Arith::Sub32(n, a.x), Arith::Sub32(n, a.y), Arith::Sub32(n, a.z)};
    }
    friend constexpr LogicVector3 operator-(const LogicVector3& a) noexcept {
        return {Arith::Neg32(a.x), Arith::Neg32(a.y), Arith::Neg32(a.z)};
    }
    friend constexpr LogicVector3 operator*(const LogicVector3& a, int32_t n) noexcept {
        return {Arith::Mul32(a.x, n), Arith::Mul32(a.y, n), Arith::Mul32(a.z, n)};
    }
    // Only the low 32 bits of a 64-bit factor reach the low 32 bits of the product.
    friend constexpr LogicVector3 operator*(const LogicVector3& a, int64_t n) noexcept { return a * Arith::Low32(n); }
    // A divisor of 0 gives the zero vector.
    friend constexpr LogicVector3 operator/(const LogicVector3& a, int32_t n) noexcept {
        return {Arith::Div32(a.x, n), Arith::Div32(a.y, n), Arith::Div32(a.z, n)};
    }
    friend constexpr bool operator==(const LogicVector3& a, const LogicVector3& b) noexcept {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }
    friend constexpr bool operator!=(const LogicVector3& a, const LogicVector3& b) noexcept { return !(a == b); }

    // --- D4 operations ---

    // Three 64-bit products, each divided by 10000 on its own, added in 32 bits.
    static constexpr int32_t DotD4(const LogicVector3& a, const LogicVector3& b) noexcept {
        const int32_t px = Arith::Low32(static_cast<int64_t>(a.x) * b.x / MathUtils::lPointUnit);
        const int32_t py = Arith::Low32(static_cast<int64_t>(a.y) * b.y / MathUtils::lPointUnit);
        const int32_t pz = Arith::Low32(static_cast<int64_t>(a.z) * b.z / MathUtils::lPointUnit);
        return Arith::Add32(Arith::Add32(px, py), pz);
    }

    // Each difference of two 64-bit products divided by 10000 once.
    static constexpr LogicVector3 CrossD4(const LogicVector3& a, const LogicVector3& b) noexcept {
        return {CrossTerm(a.y, b.z, a.z, b.y), CrossTerm(a.z, b.x, a.x, b.z), CrossTerm(a.x, b.y, a.y, b.x)};
    }
    constexpr LogicVector3 CrossD4(const LogicVector3& b) const noexcept { return CrossD4(*this, b); }

    // Scales the receiver in place by a D4 factor and returns the new value.
    constexpr LogicVector3 ProductD4(int32_t val) noexcept {
        x = ScaleD4(x, val);
        y = ScaleD4(y, val);
        z = ScaleD4(z, val);
        return *this;
    }

    // Not clamped: a blend outside 0..10000 extrapolates.
    static constexpr LogicVector3 LerpD4(const LogicVector3& a, const LogicVector3& b, int32_t iBlendD4) noexcept {
        return {MathUtils::LerpD4(a.x, b.x, iBlendD4), MathUtils::LerpD4(a.y, b.y, iBlendD4),
                MathUtils::LerpD4(a.z, b.z, iBlendD4)};
    }

    // Squared length, raw (not divided by 10000), wrapping in 64 bits.
    constexpr int64_t magnitudeSq() const noexcept {
        const int64_t xx = static_cast<int64_t>(x) * x;
        const int64_t yy = static_cast<int64_t>(y) * y;
        const int64_t zz = static_cast<int64_t>(z) * z;
        return Arith::Add64(Arith::Add64(xx, yy), zz);
    }

    // Length in D4; 0 for every vector shorter than 100, because the squared
    // length is cut to a multiple of 10000 before the square root.
    constexpr int32_t magnitudeD4() const noexcept {
        return Arith::Low32(MathUtils::SqrtD4(magnitudeSq() / MathUtils::lPointUnit));
    }

    // To length 10000 in place; a vector of length 0 stays as it is.
    constexpr void NormalizeD4() noexcept {
        const int32_t m = magnitudeD4();
        if (m == 0) return;
        x = ScaleTo(x, MathUtils::iPointUnit, m);
        y = ScaleTo(y, MathUtils::iPointUnit, m);
        z = ScaleTo(z, MathUtils::iPointUnit, m);
    }

    // Along the receiver with length iLen; zero when the receiver's length is 0.
    constexpr LogicVector3 ForwardOnDir(int32_t iLen) const noexcept {
        const int32_t m = magnitudeD4();
        if (m == 0) return {};
        return {ScaleTo(x, iLen, m), ScaleTo(y, iLen, m), ScaleTo(z, iLen, m)};
    }

    constexpr bool IsZero() const noexcept { return x == 0 && y == 0 && z == 0; }

    // 1, 0 or -1 as the length is greater than, equal to or less than len;
    // a negative len counts as exceeded.
    constexpr int32_t CompareLen(int64_t len) const noexcept {
        if (len < 0) return 1;
        const int64_t sq = magnitudeSq();
        const int64_t lenSq = Arith::Mul64(len, len);
        if (sq > lenSq) return 1;
        return sq == lenSq ? 0 : -1;
    }

    // Turns the receiver about y by a D1 angle (despite the name): a positive
    // angle turns +x toward +z.
    constexpr void Rotate(int32_t angleD4) noexcept {
        const int64_t s = MathUtils::SinD4(angleD4);
        const int64_t c = MathUtils::CosD4(angleD4);
        const int64_t ox = x;
        const int64_t oz = z;
        x = Arith::Low32((ox * c - oz * s) / MathUtils::lPointUnit);
        z = Arith::Low32((ox * s + oz * c) / MathUtils::lPointUnit);
    }

    // pos given in the horizontal frame whose first axis is the receiver's
    // horizontal direction, returned in world axes; pos.y is not used.
    constexpr LogicVector3 TransformPosAsDir2D(const LogicVector3& pos) const noexcept {
        LogicVector3 d{x, 0, z};
        d.NormalizeD4();
        const LogicVector3 p{Arith::Neg32(d.z), 0, d.x};
        return d.ForwardOnDir(pos.x) + p.ForwardOnDir(pos.z);
    }
    constexpr LogicVector3 TransformPosAsDir3D(const LogicVector3& pos) const noexcept {
        return TransformPosAsDir2D(pos);
    }

    // The shortest-arc rotation taking the receiver's direction to dest's
    // (defined in QuaternionD4.h).
    constexpr QuaternionD4 getRotationTo(const LogicVector3& dest) const noexcept;

    // Typed equality: a vector compares only with a vector.
    constexpr bool Equals(const LogicVector3& o) const noexcept { return *this == o; }

    // x ^ y ^ z mixed with a value drawn once per run: equal vectors hash
    // equally, but nothing kept or sent between devices may depend on it.
    int32_t GetHashCode() const noexcept;

    // "[LogicVector3:x=1, y=-2, z=3, magnitudeD4=0]"
    std::string ToString() const;

    // --- conversions with the engine's float vector ---

    // Each component times 10000 in single precision, truncated toward zero.
    template <FloatVector3 V>
    static constexpr LogicVector3 FromFloat(const V& vector3) noexcept {
        return {FromFloatComponent(vector3.x), FromFloatComponent(vector3.y), FromFloatComponent(vector3.z)};
    }

    // Each component to single precision, then divided by 10000 in single precision.
    template <FloatVector3 V = engine::Vec3>
    constexpr V ToFloat() const noexcept {
        return V{ToFloatComponent(x), ToFloatComponent(y), ToFloatComponent(z)};
    }

private:
    static constexpr int32_t CrossTerm(int32_t a1, int32_t b1, int32_t a2, int32_t b2) noexcept {
        const int64_t d = Arith::Sub64(static_cast<int64_t>(a1) * b1, static_cast<int64_t>(a2) * b2);
        return Arith::Low32(d / MathUtils::lPointUnit);
    }
    static constexpr int32_t ScaleD4(int32_t c, int32_t factor) noexcept {
        return Arith::Low32(static_cast<int64_t>(c) * factor / MathUtils::lPointUnit);
    }
    // c x len / m with m != 0; |c x len| < 2^62, so the quotient cannot overflow.
    static constexpr int32_t ScaleTo(int32_t c, int32_t len, int32_t m) noexcept {
        return Arith::Low32(static_cast<int64_t>(c) * len / m);
    }
    // One single-precision multiplication, then the clamping conversion:
    // nothing here can be fused or carried wider.
    static constexpr int32_t FromFloatComponent(float f) noexcept {
        const float scaled = f * MathUtils::fPointUnit;
        return Arith::FloatToInt32(scaled);
    }
    static constexpr float ToFloatComponent(int32_t c) noexcept {
        const float wide = Arith::Int32ToFloat(c);
        return wide / MathUtils::fPointUnit;
    }
};

inline constexpr LogicVector3 LogicVector3::forward{0, 0, 10000};
inline constexpr LogicVector3 LogicVector3::back{0, 0, -10000};
inline constexpr LogicVector3 LogicVector3::right{10000, 0, 0};
inline constexpr LogicVector3 LogicVector3::left{-10000, 0, 0};
inline constexpr LogicVector3 LogicVector3::down{0, -10000, 0};
inline constexpr LogicVector3 LogicVector3::up{0, 10000, 0};
inline constexpr LogicVector3 LogicVector3::zero{0, 0, 0};
inline constexpr LogicVector3 LogicVector3::one{10000, 10000, 10000};

constexpr LogicVector3 LogicVector3::Zero() noexcept { return zero; }
constexpr LogicVector3 LogicVector3::One() noexcept { return one; }

static_assert(std::is_trivially_copyable_v<LogicVector3> && std::is_standard_layout_v<LogicVector3>,
              "LogicVector3 is a plain value of three 32-bit integers");
static_assert(sizeof(LogicVector3) == 3 * sizeof(int32_t));

}  // namespace MOBA

// The rotation type and the MathUtils operations on vectors complete this
// header: whoever holds a LogicVector3 can call all of them.
#include "fixedmath/QuaternionD4.h"
