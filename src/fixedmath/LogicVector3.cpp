#include "fixedmath/LogicVector3.h"

#include <random>

namespace MOBA {

namespace {

// Drawn once per process, so hashes never carry over between runs or devices.
int32_t HashSeed() {
    static const int32_t seed = [] {
        std::random_device device;
        return static_cast<int32_t>(device());
    }();
    return seed;
}

}  // namespace

int32_t LogicVector3::GetHashCode() const noexcept { return x ^ y ^ z ^ HashSeed(); }

std::string LogicVector3::ToString() const {
    return "[LogicVector3:x=" + std::to_string(x) + ", y=" + std::to_string(y) + ", z=" + std::to_string(z) +
           ", magnitudeD4=" + std::to_string(magnitudeD4()) + "]";
}

}  // namespace MOBA
