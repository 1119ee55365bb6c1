#pragma once

#include <array>
#include <cstdint>

namespace MOBA {

// Arcsine of i / 10000 in D4 radians for i = 0..10000, the table behind
// MathUtils::AsinD4. The field is public and writable; every read goes to
// what it holds. It is filled at compile time, so no reader ever sees it
// partly built.
class MathAsin {
public:
    MathAsin() = default;

    static std::array<int16_t, 10001> tables;
};

}  // namespace MOBA
