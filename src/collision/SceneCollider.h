#pragma once

#include "platform/engine/Math.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace MOBA {

// One solid-or-empty bit per block of a column of 16 x 256 x 16 blocks,
// sixteen blocks of z packed in one word. Copies share the words, so a bit
// set through any copy is seen by all. A default chunk has no words; the
// region gives every chunk its words at first touch.
struct ChunkCollider {
    static constexpr uint16_t Y = 256;
    static constexpr uint16_t HalfY = 128;
    static constexpr uint16_t X = 16;

    // [row][column]: row is the height within the half, column is x & 15,
    // bit k of a word is the block with z & 15 = k.
    using BitRows = std::array<std::array<uint16_t, X>, HalfY>;

    // Heights 128..255 (row = height - 128).
    std::shared_ptr<BitRows> colliderBitUP;
    // Heights 0..127.
    std::shared_ptr<BitRows> colliderBitDown;

    ChunkCollider() noexcept = default;
    // Both arguments are ignored: every chunk has the same shape.
    ChunkCollider(uint16_t y, uint16_t x);

    // Only x & 15 and z & 15 are used; heights outside 0..255 (after y is
    // taken as an unsigned 16-bit value) read as false.
    bool HasCollide(const engine::Vec3Int& pos) const;
    // Heights outside 0..255 are not stored.
    void SetCollide(const engine::Vec3Int& pos, bool value);

    bool HasInit() const noexcept { return colliderBitUP && colliderBitDown; }

private:
    // The word holding pos, or none when its height lies outside the chunk.
    uint16_t* Word(const engine::Vec3Int& pos) const;
};

// A two-dimensional array of chunks, [chunk x, chunk z], each given its words
// at first touch (a read included). Chunk indexes run up to 31, so a region
// smaller than 32 x 32 fails for positions beyond its dimensions. Copies
// share the chunk array.
struct RegionCollider {
    // The chunk array: xCount x zCount chunks, x-major.
    struct ChunkGrid {
        int32_t xCount = 0;
        int32_t zCount = 0;
        std::vector<ChunkCollider> chunks;
    };

    std::shared_ptr<ChunkGrid> chunkColliders;

    // x chunks along x and y chunks along z, none of them touched yet.
    RegionCollider(int32_t x, int32_t y);

    // The chunk of pos, created first if it has no words; the copy shares
    // the chunk's words.
    ChunkCollider GetChunkCollider(const engine::Vec3Int& pos) const;

    bool HasCollide(const engine::Vec3Int& pos) const;
    void SetCollide(const engine::Vec3Int& pos, bool value);

private:
    ChunkCollider& TouchChunk(const engine::Vec3Int& pos) const;
};

// The whole scene: one region of 32 x 32 chunks, 512 x 256 x 512 blocks that
// wrap around in x and z. Copies share the chunks.
struct SceneCollider {
    static constexpr int32_t CHUNK_X_COUNT = 32;
    static constexpr int32_t CHUNK_Z_COUNT = 32;

    RegionCollider regionCollider;

    // Both arguments are ignored: the scene is always 32 x 32 chunks.
    SceneCollider(int32_t x, int32_t y);

    // The scene's one region, whatever pos is.
    RegionCollider GetRegionCollider(const engine::Vec3Int& pos) const;

    bool HasCollide(const engine::Vec3Int& pos) const { return regionCollider.HasCollide(pos); }
    void SetCollide(const engine::Vec3Int& pos, bool value) { regionCollider.SetCollide(pos, value); }
};

}  // namespace MOBA
