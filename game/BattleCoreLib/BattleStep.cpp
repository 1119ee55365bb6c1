#include "BattleStep.h"

#include <array>
#include <cstdio>
#include <vector>

#include "collision/BoundingBoxD4.h"
#include "collision/BoundsOctreeD4.h"
#include "collision/Manhattan.h"
#include "collision/OBB.h"
#include "collision/OBBD4.h"
#include "collision/RayOBBCollision.h"
#include "collision/SectorCylinderD4.h"
#include "fixedmath/LogicVector3.h"
#include "fixedmath/MathUtils.h"

namespace BattleCore {

namespace {

using MOBA::BoundingBoxD4;
using MOBA::BoundsOctreeD4;
using MOBA::LogicVector3;
using MOBA::MathUtils;

constexpr int32_t kBlock = 10000;  // one block is one metre in D4
constexpr int32_t kTicks = 8;

// The bytes of every value, lowest first, so the digest does not depend on
// the machine's byte order.
class Digest {
public:
    void Add(int32_t value) {
        const auto bits = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) {
            hash_ ^= (bits >> shift) & 0xFFu;
            hash_ *= 1099511628211ull;
        }
    }
    void Add(const LogicVector3& v) {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
    uint64_t Value() const { return hash_; }

private:
    uint64_t hash_ = 14695981039346656037ull;
};

struct Unit {
    int32_t team;
    LogicVector3 position;  // centre of the body, half its height above the floor
    int32_t headingD1;      // 0 faces +z, 900 faces +x
    int32_t stepD4;         // walked each tick
    int32_t turnD1;         // turned after each tick
    OBBD4 body;

    LogicVector3 Forward() const { return {MathUtils::SinD4(headingD1), 0, MathUtils::CosD4(headingD1)}; }
    void PlaceBody() {
        const LogicVector3 forward = Forward();
        const LogicVector3 right{forward.z, 0, -forward.x};
        body.Set(right, {0, kBlock, 0}, forward, position, kBodySize, LogicVector3{});
    }
    static constexpr LogicVector3 kBodySize{6000, 10000, 6000};
};

// The map's obstacles, each a cube of 2 x 2 x 2 blocks standing on the floor:
// two make a wall across the middle lane, one stands west of the tower's
// lane and one is a pillar east of it. Each cube is the root of its own
// octree, the one size at which an added box fills the root's children and
// so marks them: a box marks only the cells it covers whole.
class Walls {
public:
    static constexpr int32_t kCube = 2 * kBlock;

    Walls() {
        const std::array<LogicVector3, 4> centres{
            LogicVector3{-10000, kBlock, 30000},
            LogicVector3{10000, kBlock, 30000},
            LogicVector3{-50000, kBlock, -10000},
            LogicVector3{40000, kBlock, -10000},
        };
        for (const LogicVector3& centre : centres) {
            pieces_.emplace_back(kCube, centre, kBlock);
            pieces_.back().Add(BoundingBoxD4(centre, {kCube, kCube, kCube}));
        }
    }

    bool IsColliding(const BoundingBoxD4& box) const {
        for (const auto& piece : pieces_)
            if (piece.IsColliding(box)) return true;
        return false;
    }
    bool IsContains(const LogicVector3& point) const {
        for (const auto& piece : pieces_)
            if (piece.IsContains(point)) return true;
        return false;
    }
    template <class Visit>
    void ForEachCell(Visit visit) const {
        for (const auto& piece : pieces_) {
            const auto cells = piece.GetChildBounds();  // the loop must hold the array
            for (const BoundingBoxD4& cell : *cells) visit(cell);
        }
    }

private:
    std::vector<BoundsOctreeD4> pieces_;
};

}  // namespace

std::string BattleStepResult::Describe() const {
    char text[256];
    std::snprintf(text, sizeof text,
                  "digest %016llx (%d ticks: blocked %d, contacts %d, sector hits %d, ray hits %d, "
                  "wall blocks %d, cylinder blocks %d)",
                  static_cast<unsigned long long>(digest), ticks, blockedMoves, contacts, sectorHits, rayHits,
                  wallBlocks, cylinderBlocks);
    return text;
}

BattleStepResult RunBattleStep() {
    BattleStepResult result;
    Digest digest;
    const Walls walls;
    walls.ForEachCell([&](const BoundingBoxD4& cell) {
        digest.Add(cell.Center());
        digest.Add(cell.Extents());
    });

    std::vector<Unit> units{
        // The blue hero walks north into the middle wall and swings at what is ahead.
        {0, {0, 5000, -40000}, 0, 9000, 0, {}},
        // A red hero comes south-west along the east side, turning toward the lane.
        {1, {30000, 5000, 30000}, 1800 + 300, 8000, 150, {}},
        // A red minion walks east along the tower's lane, past the blue hero.
        {1, {-30000, 5000, -15000}, 900, 7000, -100, {}},
    };
    for (Unit& unit : units) unit.PlaceBody();

    // The tower stands west of the map and fires along z = -15000, east.
    const engine::Vec3 towerAt{-7.5f, 0.5f, -1.5f};
    const engine::Vec3 towerAim{1.0f, 0.0f, 0.0f};

    for (int32_t tick = 0; tick < kTicks; ++tick) {
        for (Unit& unit : units) {
            const LogicVector3 next = unit.position + unit.Forward().ForwardOnDir(unit.stepD4);
            if (walls.IsColliding(BoundingBoxD4(next, Unit::kBodySize))) {
                ++result.blockedMoves;
                unit.headingD1 = MathUtils::clampAngleD1(unit.headingD1 + 900);
            } else {
                unit.position = next;
            }
            unit.headingD1 = MathUtils::clampAngleD1(unit.headingD1 + unit.turnD1);
            unit.PlaceBody();
            digest.Add(unit.position);
            digest.Add(unit.headingD1);
        }

        for (size_t a = 0; a < units.size(); ++a)
            for (size_t b = a + 1; b < units.size(); ++b)
                if (units[a].body.Intersects(units[b].body)) {
                    ++result.contacts;
                    digest.Add(static_cast<int32_t>(a * 8 + b));
                }

        const Unit& swinger = units[0];
        const SectorCylinderD4 swing(swinger.position, swinger.Forward(), 30000, 20000, 1200);
        for (size_t i = 1; i < units.size(); ++i)
            if (units[i].team != swinger.team && swing.Intersects(units[i].body)) {
                ++result.sectorHits;
                digest.Add(static_cast<int32_t>(tick * 8 + i));
            }

        for (size_t i = 0; i < units.size(); ++i) {
            if (units[i].team == 0) continue;
            OBB target;
            target.Set(units[i].body);
            float distance = 0.0f;
            if (RayOBBCollision::IsCollision(towerAt, towerAim, target, distance)) {
                ++result.rayHits;
                // Truncated to whole centimetres: every hit on this map lies well
                // clear of a centimetre's edge, so the float's last bits never show.
                digest.Add(static_cast<int32_t>(distance * 100.0f));
            }
        }
    }

    // The blast at the end: every block up to two steps from the blue hero's
    // block, and the blocks of its swing's cylinder.
    MOBA::Manhattan rings;
    const LogicVector3 centre = units[0].position;
    const LogicVector3 centreBlock{centre.x / kBlock, centre.y / kBlock, centre.z / kBlock};
    for (int32_t n = 0; n <= 2; ++n)
        for (const LogicVector3& offset : rings.GetLogicBlocksAtDistance(n)) {
            const LogicVector3 blockCentre = (centreBlock * kBlock) + offset + LogicVector3{kBlock / 2, 5000, kBlock / 2};
            if (walls.IsContains(blockCentre)) {
                ++result.wallBlocks;
                digest.Add(blockCentre);
            }
        }
    for (const engine::Vec3Int& block : rings.GetBlocksInsideCylinder(centre, 20000, 10000)) {
        ++result.cylinderBlocks;
        digest.Add(block.x);
        digest.Add(block.y);
        digest.Add(block.z);
    }

    result.ticks = kTicks;
    digest.Add(result.blockedMoves);
    digest.Add(result.contacts);
    digest.Add(result.sectorHits);
    digest.Add(result.rayHits);
    digest.Add(result.wallBlocks);
    digest.Add(result.cylinderBlocks);
    result.digest = digest.Value();
    return result;
}

}  // namespace BattleCore
