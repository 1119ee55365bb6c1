#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace collision_detail {

// Sides of each numbered corner along the box's three axes. Corners 0-3 go
// around the +X face, 4-7 around the -X face; 0 is all plus, 5 all minus.
struct CornerSigns {
    int8_t x, y, z;
};

inline constexpr std::array<CornerSigns, 8> kCornerSigns{{
    {+1, +1, +1},
    {+1, -1, +1},
    {+1, -1, -1},
    {+1, +1, -1},
    {-1, +1, -1},
    {-1, -1, -1},
    {-1, -1, +1},
    {-1, +1, +1},
}};

inline constexpr std::size_t kCornerCount = kCornerSigns.size();
inline constexpr std::size_t kMaxCorner = 0;
inline constexpr std::size_t kMinCorner = 5;

[[noreturn]] void ThrowMissingCorner();

}  // namespace collision_detail
