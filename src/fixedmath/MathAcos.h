#pragma once

#include <array>
#include <cstdint>

namespace MOBA {

// Arccosine of i / 10000 in D4 radians for i = 0..10000, the table behind
// MathUtils::AcosD4. The field is public and writable; every read goes to
// what it holds. It is filled at compile time, so no reader ever sees it
// partly built.
class MathAcos {
public:
    MathAcos() = default;

    static std::array<int16_t, 10001> tables;
};

}  // namespace MOBA
