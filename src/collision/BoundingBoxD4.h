#pragma once

#include "fixedmath/Arithmetic.h"
#include "fixedmath/LogicVector3.h"
#include "fixedmath/MathUtils.h"

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

namespace MOBA {

// Axis-aligned box of the fixed-point collision side: a centre and a half
// size in D4. Nothing is enforced: extents may be zero or negative, and a box
// whose Min exceeds its Max on an axis contains no point. Every derived value
// is computed per component in 32 bits and wraps.
class BoundingBoxD4 {
public:
    constexpr BoundingBoxD4() noexcept = default;
    // An odd size component loses one unit: the half size truncates toward zero.
    constexpr BoundingBoxD4(const LogicVector3& center, const LogicVector3& size) noexcept
        : m_Center(center), m_Extents(Half(size)) {}

    constexpr void Set(const LogicVector3& center, const LogicVector3& size) noexcept {
        m_Center = center;
        m_Extents = Half(size);
    }

    // Keeps min exactly; on an axis of odd span the upper corner ends one
    // unit closer to min.
    constexpr void SetMinMax(const LogicVector3& min, const LogicVector3& max) noexcept {
        m_Extents = Half(max - min);
        m_Center = min + m_Extents;
    }

    constexpr LogicVector3 Center() const noexcept { return m_Center; }
    constexpr void Center(const LogicVector3& value) noexcept { m_Center = value; }
    constexpr LogicVector3 Extents() const noexcept { return m_Extents; }
    constexpr void Extents(const LogicVector3& value) noexcept { m_Extents = value; }

    constexpr LogicVector3 Size() const noexcept { return m_Extents * int32_t{2}; }
    constexpr void Size(const LogicVector3& value) noexcept { m_Extents = Half(value); }

    constexpr LogicVector3 Min() const noexcept { return m_Center - m_Extents; }
    constexpr void Min(const LogicVector3& value) noexcept { SetMinMax(value, Max()); }
    constexpr LogicVector3 Max() const noexcept { return m_Center + m_Extents; }
    constexpr void Max(const LogicVector3& value) noexcept { SetMinMax(Min(), value); }

    // Corners: Up/Down pick y, Right/Left pick x, Forward/Back pick z from Max/Min.
    constexpr LogicVector3 UpRightForward() const noexcept { return Corner(true, true, true); }
    constexpr LogicVector3 UpRightBack() const noexcept { return Corner(true, true, false); }
    constexpr LogicVector3 UpLeftForward() const noexcept { return Corner(false, true, true); }
    constexpr LogicVector3 UpLeftBack() const noexcept { return Corner(false, true, false); }
    constexpr LogicVector3 DownRightForward() const noexcept { return Corner(true, false, true); }
    constexpr LogicVector3 DownRightBack() const noexcept { return Corner(true, false, false); }
    constexpr LogicVector3 DownLeftForward() const noexcept { return Corner(false, false, true); }
    constexpr LogicVector3 DownLeftBack() const noexcept { return Corner(false, false, false); }

    // Inclusive: a point on a face, an edge or a corner is inside.
    constexpr bool Contains(const LogicVector3& point) const noexcept {
        const LogicVector3 min = Min();
        const LogicVector3 max = Max();
        return min.x <= point.x && point.x <= max.x && min.y <= point.y && point.y <= max.y && min.z <= point.z &&
               point.z <= max.z;
    }

    // Strict: boxes that only touch do not intersect.
    constexpr bool Intersects(const BoundingBoxD4& box) const noexcept {
        const LogicVector3 max = Max();
        const LogicVector3 min = Min();
        const LogicVector3 otherMin = box.Min();
        const LogicVector3 otherMax = box.Max();
        return max.x > otherMin.x && max.y > otherMin.y && max.z > otherMin.z && min.x < otherMax.x &&
               min.y < otherMax.y && min.z < otherMax.z;
    }

    // Cheap proximity: the centres lie closer together than the length of the
    // summed half sizes. Three squares of 32-bit values stay below 2^64, so
    // the unsigned sums are exact.
    static constexpr bool SimpleFiltering(const BoundingBoxD4& enemy, const BoundingBoxD4& self) noexcept {
        const LogicVector3 d = enemy.m_Center - self.m_Center;
        const LogicVector3 s = enemy.m_Extents + self.m_Extents;
        return SquaredLength(d) < SquaredLength(s);
    }

    constexpr void Move(const LogicVector3& offset) noexcept { m_Center = m_Center + offset; }

    // The unit is divided by 10000 before it scales the offset, so only whole
    // D4 units of direction count: a diagonal such as (7071, 0, 7071) moves
    // nothing.
    constexpr void Move(const LogicVector3& unit, int32_t offset) noexcept {
        m_Center.x = Arith::Add32(m_Center.x, Arith::Mul32(unit.x / MathUtils::iPointUnit, offset));
        m_Center.y = Arith::Add32(m_Center.y, Arith::Mul32(unit.y / MathUtils::iPointUnit, offset));
        m_Center.z = Arith::Add32(m_Center.z, Arith::Mul32(unit.z / MathUtils::iPointUnit, offset));
    }

    friend constexpr bool operator==(const BoundingBoxD4& lhs, const BoundingBoxD4& rhs) noexcept {
        return lhs.m_Center == rhs.m_Center && lhs.m_Extents == rhs.m_Extents;
    }
    friend constexpr bool operator!=(const BoundingBoxD4& lhs, const BoundingBoxD4& rhs) noexcept {
        return !(lhs == rhs);
    }

    // A box equals only a box; anything else (a vector, an empty optional,
    // nothing) is unequal rather than an error.
    constexpr bool Equals(const BoundingBoxD4& other) const noexcept { return *this == other; }
    constexpr bool Equals(const std::optional<BoundingBoxD4>& other) const noexcept {
        return other.has_value() && *this == *other;
    }
    template <class T>
        requires(!std::same_as<std::remove_cvref_t<T>, BoundingBoxD4> &&
                 !std::same_as<std::remove_cvref_t<T>, std::optional<BoundingBoxD4>>)
    constexpr bool Equals(const T&) const noexcept {
        return false;
    }

    // Built on the vector hash, which changes from run to run: equal boxes
    // hash equally within one run only.
    int32_t GetHashCode() const noexcept;

    // "Center: [LogicVector3:...], Extents: [LogicVector3:...]"
    std::string ToString() const;

private:
    static constexpr LogicVector3 Half(const LogicVector3& v) noexcept { return v / int32_t{2}; }

    constexpr LogicVector3 Corner(bool maxX, bool maxY, bool maxZ) const noexcept {
        const LogicVector3 min = Min();
        const LogicVector3 max = Max();
        return {maxX ? max.x : min.x, maxY ? max.y : min.y, maxZ ? max.z : min.z};
    }

    static constexpr uint64_t Square(int32_t c) noexcept {
        const int64_t wide = c;
        return static_cast<uint64_t>(wide * wide);
    }
    static constexpr uint64_t SquaredLength(const LogicVector3& v) noexcept {
        return Square(v.x) + Square(v.y) + Square(v.z);
    }

    LogicVector3 m_Center;
    LogicVector3 m_Extents;
};

static_assert(std::is_trivially_copyable_v<BoundingBoxD4>, "BoundingBoxD4 is a plain value");

}  // namespace MOBA
