#pragma once

// One short battle on a small map, computed in fixed point so that every
// client gets the same bits: three units walk among walls kept in an
// occupancy octree, bump into one another (oriented boxes), one of them
// swings a sector, a tower fires rays along its lane, and a blast counts the
// wall blocks around the swinger by Manhattan rings. Everything it finds goes
// into one digest that clients can compare.

#include <cstdint>
#include <string>

namespace BattleCore {

struct BattleStepResult {
    int32_t ticks = 0;
    int32_t blockedMoves = 0;  // moves the walls refused
    int32_t contacts = 0;      // unit pairs whose boxes touched, over all ticks
    int32_t sectorHits = 0;    // enemy boxes the swing reached, over all ticks
    int32_t rayHits = 0;       // tower shots that met a unit
    int32_t wallBlocks = 0;    // blocks of the final blast that lie in a wall
    int32_t cylinderBlocks = 0;
    // FNV-1a over every position and finding in the order they arise.
    uint64_t digest = 0;

    // "digest 0123456789abcdef (blocked 2, contacts 3, ...)"
    std::string Describe() const;
};

BattleStepResult RunBattleStep();

}  // namespace BattleCore
