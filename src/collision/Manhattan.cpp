#include "collision/Manhattan.h"

#include "collision/SectorCylinderD4.h"
#include "fixedmath/Arithmetic.h"
#include "fixedmath/MathUtils.h"
#include "fixedmath/MathUtilsConversions.h"
#include "platform/base/Errors.h"

#include <algorithm>
#include <cmath>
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

// Block offsets up to this many blocks stay within 32 bits in D4.
constexpr int32_t kUnwrappedReach = Arith::kInt32Max / MathUtils::iPointUnit;

// The largest k in 0..reach with (k x 10000)^2 <= room: the c of a row that
// can still be inside the circle. Where the outermost offsets wrap (a reach
// beyond kUnwrappedReach) the whole row is left to the cylinder's test.
int32_t RowReach(int64_t room, int32_t reach) {
    if (reach > kUnwrappedReach) return reach;
    if (reach <= 0) return 0;
    auto fits = [room](int64_t k) {
        const int64_t offset = k * MathUtils::iPointUnit;
        return offset * offset <= room;
    };
    // The double root is within a step of the exact one; the loops settle it.
    int64_t k = std::min<int64_t>(static_cast<int64_t>(std::sqrt(static_cast<double>(room))) / MathUtils::iPointUnit,
                                  reach);
    while (k > 0 && !fits(k)) --k;
    while (k < reach && fits(k + 1)) ++k;
    return static_cast<int32_t>(k);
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
    const int32_t r = MathUtils::Max(cylinderRadiusD4, cylinderHeightD4 / 2) / MathUtils::iPointUnit;
    const int32_t reach = r + 1;
    const int64_t radiusSq = static_cast<int64_t>(cylinderRadiusD4) * cylinderRadiusD4;

    // The candidates are the centre shifted by (a, b, c) whole blocks, visited
    // a, then b, then c ascending; only those that cannot pass are skipped, so
    // the answer and its order are those of the full cube. The cylinder's
    // horizontal offset of a candidate is (a x 10000, 0, c x 10000) in 32
    // bits whatever the centre, so a whose square alone exceeds the radius's
    // leaves the circle, and within a row only c up to the rest of it can
    // pass. The height test reads b alone: the candidate straight above or
    // below the centre passes exactly when its layer does. Contains still
    // decides every candidate visited.
    auto inLayer = [&](int32_t b) {
        return cylinder.Contains(cylinderCenter + LogicVector3{0, Arith::Mul32(b, MathUtils::iPointUnit), 0});
    };
    auto acrossSq = [](int32_t a) {
        const int32_t across = Arith::Mul32(a, MathUtils::iPointUnit);
        return static_cast<int64_t>(across) * across;
    };

    // Where no offset wraps, every candidate left is inside: the answer's
    // size is known before it is built.
    std::vector<engine::Vec3Int> blocks;
    if (reach <= kUnwrappedReach) {
        int64_t layers = 0, perLayer = 0;
        for (int32_t b = -reach; b <= reach; ++b) layers += inLayer(b) ? 1 : 0;
        for (int32_t a = -reach; a <= reach && layers > 0; ++a)
            if (acrossSq(a) <= radiusSq) perLayer += 2 * int64_t{RowReach(radiusSq - acrossSq(a), reach)} + 1;
        blocks.reserve(static_cast<std::size_t>(layers * perLayer));
    }
    for (int32_t a = -reach; a <= reach; ++a) {
        if (acrossSq(a) > radiusSq) continue;
        const int32_t across = Arith::Mul32(a, MathUtils::iPointUnit);
        const int32_t rowReach = RowReach(radiusSq - acrossSq(a), reach);
        for (int32_t b = -reach; b <= reach; ++b) {
            if (!inLayer(b)) continue;
            const int32_t up = Arith::Mul32(b, MathUtils::iPointUnit);
            for (int32_t c = -rowReach; c <= rowReach; ++c) {
                const LogicVector3 p = cylinderCenter + LogicVector3{across, up, Arith::Mul32(c, MathUtils::iPointUnit)};
                if (cylinder.Contains(p)) blocks.push_back(MathUtils::LogicVector3ToVector3Int(p));
            }
        }
    }
    return blocks;
}

}  // namespace MOBA
