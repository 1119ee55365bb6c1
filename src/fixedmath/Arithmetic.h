#pragma once

#include <cfloat>
#include <cstdint>
#include <limits>

// The integer and single-precision steps every fixed-point operation is made
// of. Battle logic runs on every client and must compute the same bits, so
// each step here is defined for every input: wrapping is done in unsigned
// arithmetic and cast back (the conversion is modular since C++20), division
// truncates and never traps, and float conversions never hit undefined
// behaviour.
//
// Single-precision steps must each round on their own. Wider intermediates
// would change results, so a target that evaluates float expressions in a
// wider format is refused here; fused multiply-adds are kept out by the
// library's -ffp-contract=off, which its users inherit.
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD != 0
#error "fixed-point math needs float expressions evaluated in their own precision"
#endif

namespace MOBA::Arith {

inline constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();
inline constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();
inline constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();

// 32-bit wrap-around.
constexpr int32_t Add32(int32_t a, int32_t b) noexcept {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t Sub32(int32_t a, int32_t b) noexcept {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t Mul32(int32_t a, int32_t b) noexcept {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
constexpr int32_t Neg32(int32_t a) noexcept {
    return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
}

// 64-bit wrap-around.
constexpr int64_t Add64(int64_t a, int64_t b) noexcept {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
constexpr int64_t Sub64(int64_t a, int64_t b) noexcept {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
constexpr int64_t Mul64(int64_t a, int64_t b) noexcept {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

// A value stored into a 32-bit field keeps its low 32 bits.
constexpr int32_t Low32(int64_t v) noexcept { return static_cast<int32_t>(v); }

// Truncating division: by zero it yields 0, and the most negative value
// divided by -1 is that value itself. The remainder of a division by zero is
// the dividend.
constexpr int32_t Div32(int32_t a, int32_t b) noexcept {
    if (b == 0) return 0;
    if (b == -1) return Neg32(a);
    return a / b;
}
constexpr int32_t Rem32(int32_t a, int32_t b) noexcept {
    if (b == 0) return a;
    if (b == -1) return 0;
    return a % b;
}
constexpr int64_t Div64(int64_t a, int64_t b) noexcept {
    if (b == 0) return 0;
    if (b == -1) return static_cast<int64_t>(0u - static_cast<uint64_t>(a));
    return a / b;
}
constexpr int64_t Rem64(int64_t a, int64_t b) noexcept {
    if (b == 0) return a;
    if (b == -1) return 0;
    return a % b;
}

// Single precision to a 32-bit integer: truncation toward zero, finite values
// outside the range clamp to the nearer bound, both infinities give the most
// negative value and NaN gives 0.
constexpr int32_t FloatToInt32(float f) noexcept {
    if (f != f) return 0;
    if (f == std::numeric_limits<float>::infinity() || f == -std::numeric_limits<float>::infinity())
        return kInt32Min;
    if (f >= 2147483648.0f) return kInt32Max;
    if (f < -2147483648.0f) return kInt32Min;
    return static_cast<int32_t>(f);
}

// A 32-bit integer to single precision, rounded to nearest with ties to even.
constexpr float Int32ToFloat(int32_t v) noexcept { return static_cast<float>(v); }

}  // namespace MOBA::Arith
