/*
 * Groups the integer offsets of a cube around the origin by Manhattan distance, and lists the
 * blocks inside an upright cylinder. The distance tables are built on first request and kept; the
 * D4 table is converted from the integer one, so that one is built first. The cylinder search uses
 * neither table and scans its own cube of candidates.
 */
#include "collision/Manhattan.h"

#include "collision/SectorCylinderD4.h"
#include "fixedmath/Arithmetic.h"
#include "fixedmath/MathUtils.h"
#include "fixedmath/MathUtilsConversions.h"
#include "platform/base/Errors.h"

#include <string>

namespace MOBA {

namespace {

// The farthest offsets are the cube's corners, at 32 + 32 + 32 = 96. Shells beyond 32 are cut by
// the cube: (40, 0, 0) is not in shell 40.
constexpr int32_t kDistances = 3 * Manhattan::MAX_INIT + 1;  // 0..96

void CheckDistance(int32_t n) {
    if (n < 0 || n >= kDistances)
        throw OutOfRangeError("Index was outside the bounds of the array. (distance " + std::to_string(n) + ")");
}

}  // namespace

int32_t Manhattan::Distance(const engine::Vec3Int& t1, const engine::Vec3Int& t2) const noexcept {
    const int32_t dx = MathUtils::Abs(Arith::Sub32(t1.x, t2.x));
    const int32_t dy = MathUtils::Abs(Arith::Sub32(t1.y, t2.y));
    const int32_t dz = MathUtils::Abs(Arith::Sub32(t1.z, t2.z));
    return Arith::Add32(Arith::Add32(dx, dy), dz);
}

void Manhattan::InitValues() {
    std::vector<std::vector<engine::Vec3Int>> shells(kDistances);
    const engine::Vec3Int origin{};
    for (int32_t x = -MAX_INIT; x <= MAX_INIT; ++x)
        for (int32_t y = -MAX_INIT; y <= MAX_INIT; ++y)
            for (int32_t z = -MAX_INIT; z <= MAX_INIT; ++z) {
                const engine::Vec3Int offset{x, y, z};
                shells[static_cast<std::size_t>(Distance(origin, offset))].push_back(offset);
            }
    blocksAtDistance = std::move(shells);
}

std::span<engine::Vec3Int> Manhattan::GetBlocksAtDistance(int32_t n) {
    // An empty table means not built yet. The build comes before the range check, so even a
    // rejected distance leaves the table filled.
    if (blocksAtDistance.empty()) InitValues();
    CheckDistance(n);
    // The span views the stored shell, so writing through it changes what later calls return.
    return blocksAtDistance[static_cast<std::size_t>(n)];
}

std::span<LogicVector3> Manhattan::GetLogicBlocksAtDistance(int32_t n) {
    if (logicBlocksAtDistance.empty()) {
        if (blocksAtDistance.empty()) InitValues();
        std::vector<std::vector<LogicVector3>> shells(blocksAtDistance.size());
        for (std::size_t d = 0; d < shells.size(); ++d) {
            shells[d].reserve(blocksAtDistance[d].size());
            for (const auto& block : blocksAtDistance[d])
                shells[d].push_back(MathUtils::Vector3IntToLogicVector3(block));
        }
        logicBlocksAtDistance = std::move(shells);
    }
    CheckDistance(n);
    return logicBlocksAtDistance[static_cast<std::size_t>(n)];
}

std::vector<engine::Vec3Int> Manhattan::GetBlocksInsideCylinder(const LogicVector3& cylinderCenter,
                                                                int32_t cylinderRadiusD4,
                                                                int32_t cylinderHeightD4) const {
    // A whole circle: only the height and radius tests apply.
    const SectorCylinderD4 cylinder{cylinderCenter, LogicVector3::zero, cylinderRadiusD4, cylinderHeightD4, 3600};
    // The larger of radius and half height in whole units, rounded down; the extra step covers the
    // remainder. Radius 15000 and height 50000 give 25000 / 10000 = 2 and a reach of 3, so 7 × 7 ×
    // 7 = 343 candidates.
    const int32_t r = MathUtils::Max(cylinderRadiusD4, cylinderHeightD4 / 2) / MathUtils::iPointUnit;
    const int32_t reach = r + 1;

    std::vector<engine::Vec3Int> blocks;
    for (int32_t a = -reach; a <= reach; ++a)
        for (int32_t b = -reach; b <= reach; ++b)
            for (int32_t c = -reach; c <= reach; ++c) {
                const LogicVector3 p = cylinderCenter + LogicVector3{Arith::Mul32(a, MathUtils::iPointUnit),
                                                                     Arith::Mul32(b, MathUtils::iPointUnit),
                                                                     Arith::Mul32(c, MathUtils::iPointUnit)};
                // The test uses the D4 point, stepped in whole units from the exact centre; only a
                // point that passes is converted to a block.
                if (cylinder.Contains(p)) blocks.push_back(MathUtils::LogicVector3ToVector3Int(p));
            }
    return blocks;
}

}  // namespace MOBA
