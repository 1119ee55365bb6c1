/*
 * Resolves a block position to one bit in three steps: the region picks a chunk from bits 4 to 8
 * of x and z, the chunk picks a 16-bit word from the height and the low bits of x, and the low
 * bits of z pick the bit. Reads and writes go through the same lookups, TouchChunk and then Word,
 * so they agree on where a block is stored.
 */
#include "collision/SceneCollider.h"

#include "platform/base/Errors.h"

#include <string>

namespace MOBA {

// --- chunk ---

ChunkCollider::ChunkCollider(uint16_t /*y*/, uint16_t /*x*/)
    : colliderBitUP(std::make_shared<BitRows>()), colliderBitDown(std::make_shared<BitRows>()) {}

uint16_t* ChunkCollider::Word(const engine::Vec3Int& pos) const {
    // y is reduced modulo 65536 first, so -1 becomes 65535 and lies outside.
    const uint16_t h = static_cast<uint16_t>(pos.y);
    if (h >= Y) return nullptr;
    if (!HasInit()) throw NullReferenceError("The chunk has no storage: it was made without its constructor.");
    // The mask also works for negative x: -1 gives column 15, and ChunkIndex(-1) gives chunk 31.
    const std::size_t column = static_cast<std::size_t>(pos.x & (X - 1));
    if (h < HalfY) return &(*colliderBitDown)[h][column];
    return &(*colliderBitUP)[static_cast<std::size_t>(h - HalfY)][column];
}

bool ChunkCollider::HasCollide(const engine::Vec3Int& pos) const {
    const uint16_t* word = Word(pos);
    if (word == nullptr) return false;
    return ((*word >> (pos.z & (X - 1))) & 1u) != 0;
}

void ChunkCollider::SetCollide(const engine::Vec3Int& pos, bool value) {
    uint16_t* word = Word(pos);
    if (word == nullptr) return;
    // For z = 35 the bit number is 3 and the mask is 8; the other fifteen blocks in the word keep
    // their values.
    const unsigned bit = 1u << (pos.z & (X - 1));
    *word = static_cast<uint16_t>(value ? (*word | bit) : (*word & ~bit));
}

// --- region ---

namespace {

// Bits 4 to 8 of a block coordinate in two's complement (arithmetic shift).
constexpr int32_t ChunkIndex(int32_t blockCoordinate) noexcept { return (blockCoordinate >> 4) & 31; }

}  // namespace

RegionCollider::RegionCollider(int32_t x, int32_t y) : chunkColliders(std::make_shared<ChunkGrid>()) {
    if (x < 0) throw OutOfRangeError("A region cannot have a negative chunk count along x: " + std::to_string(x));
    if (y < 0) throw OutOfRangeError("A region cannot have a negative chunk count along z: " + std::to_string(y));
    chunkColliders->xCount = x;
    chunkColliders->zCount = y;
    chunkColliders->chunks.resize(static_cast<std::size_t>(x) * static_cast<std::size_t>(y));
}

ChunkCollider& RegionCollider::TouchChunk(const engine::Vec3Int& pos) const {
    ChunkGrid& grid = *chunkColliders;
    const int32_t cx = ChunkIndex(pos.x);
    const int32_t cz = ChunkIndex(pos.z);
    // ChunkIndex yields 0 to 31, never a negative, so the upper bounds suffice. In an 8 x 8
    // region, x = 200 gives chunk 12 and throws.
    if (cx >= grid.xCount || cz >= grid.zCount) {
        throw OutOfRangeError("Chunk [" + std::to_string(cx) + ", " + std::to_string(cz) +
                              "] lies outside a region of " + std::to_string(grid.xCount) + " x " +
                              std::to_string(grid.zCount) + " chunks.");
    }
    // With 32 chunks along z, chunk [2, 3] is element 2 * 32 + 3 = 67.
    ChunkCollider& chunk =
        grid.chunks[static_cast<std::size_t>(cx) * static_cast<std::size_t>(grid.zCount) + static_cast<std::size_t>(cz)];
    // Only a chunk without words is replaced; replacing another would lose its bits and cut it off
    // from copies already handed out.
    if (!chunk.HasInit()) chunk = ChunkCollider(ChunkCollider::Y, ChunkCollider::X);
    return chunk;
}

ChunkCollider RegionCollider::GetChunkCollider(const engine::Vec3Int& pos) const { return TouchChunk(pos); }

bool RegionCollider::HasCollide(const engine::Vec3Int& pos) const { return TouchChunk(pos).HasCollide(pos); }

void RegionCollider::SetCollide(const engine::Vec3Int& pos, bool value) { TouchChunk(pos).SetCollide(pos, value); }

// --- scene ---

SceneCollider::SceneCollider(int32_t /*x*/, int32_t /*y*/) : regionCollider(CHUNK_X_COUNT, CHUNK_Z_COUNT) {}

RegionCollider SceneCollider::GetRegionCollider(const engine::Vec3Int& /*pos*/) const { return regionCollider; }

}  // namespace MOBA
