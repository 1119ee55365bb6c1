#pragma once

#include "fixedmath/LogicVector3.h"
#include "platform/engine/Math.h"

#include <cstdint>
#include <span>
#include <vector>

namespace MOBA {

// Block offsets by Manhattan distance from a block, within the cube of -32
// to 32 blocks on each axis, as block positions or as D4 positions. The
// tables are built on first use and kept for the life of the object; the
// spans handed out view them, so writing through one changes what later
// calls return. Not guarded: one object belongs to one thread.
class Manhattan {
public:
    static constexpr int32_t MAX_INIT = 32;

    Manhattan() = default;

    // |dx| + |dy| + |dz|, wrapping in 32 bits.
    int32_t Distance(const engine::Vec3Int& t1, const engine::Vec3Int& t2) const noexcept;

    // Offsets at distance n (0..96; OutOfRangeError otherwise), x ascending,
    // then y, then z. Every call for the same n views the same array.
    std::span<engine::Vec3Int> GetBlocksAtDistance(int32_t n);
    // The same offsets in D4 (each component x 10000), in the same order.
    std::span<LogicVector3> GetLogicBlocksAtDistance(int32_t n);

    // Blocks of the centre shifted by whole blocks that fall inside the
    // upright cylinder; a block may appear more than once.
    std::vector<engine::Vec3Int> GetBlocksInsideCylinder(const LogicVector3& cylinderCenter,
                                                         int32_t cylinderRadiusD4, int32_t cylinderHeightD4) const;

private:
    void InitValues();

    std::vector<std::vector<engine::Vec3Int>> blocksAtDistance;     // empty until first use
    std::vector<std::vector<LogicVector3>> logicBlocksAtDistance;  // empty until first use
};

}  // namespace MOBA
