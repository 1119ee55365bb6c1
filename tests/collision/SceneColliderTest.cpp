/*
 * Checks how a block position finds its bit: x and z wrap at 512 and pick one of 32 x 32 chunks,
 * and the chunk keeps heights 0 to 127 and 128 to 255 in two bit tables held by pointer. A chunk
 * gets its tables on first access, even by a read, so a test that looks for missing storage must
 * do so before touching the chunk. Fixed cases cover wrapping, bit layout, sharing between copies
 * and failures; a seeded random run then compares the scene with a plain set.
 */
#include "collision/SceneCollider.h"
#include "platform/base/Errors.h"
#include "tests/fixedmath/Printers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <tuple>

namespace {

using engine::Vec3Int;
using MOBA::ChunkCollider;
using MOBA::RegionCollider;
using MOBA::SceneCollider;

bool AllClear(const ChunkCollider::BitRows& rows) {
    for (const auto& row : rows)
        for (uint16_t word : row)
            if (word != 0) return false;
    return true;
}

// Touches every chunk of the scene, then tells whether any bit anywhere is set.
bool AnyBitSet(const SceneCollider& scene) {
    // Steps of 16 land once in each chunk. GetChunkCollider creates missing tables, which makes
    // the dereferences below valid, but it also means HasInit no longer tells whether a visited
    // chunk was used before.
    for (int32_t x = 0; x < 512; x += 16) {
        for (int32_t z = 0; z < 512; z += 16) {
            const ChunkCollider chunk = scene.regionCollider.GetChunkCollider({x, 0, z});
            if (!AllClear(*chunk.colliderBitDown) || !AllClear(*chunk.colliderBitUP)) return true;
        }
    }
    return false;
}

TEST(SceneCollider, ABlockAnswersAtEveryPositionThatWrapsOntoIt) {
    SceneCollider scene(0, 0);
    scene.SetCollide({3, 10, 5}, true);
    struct Probe {
        Vec3Int pos;
        bool set;
    };
    // 515 & 511 is 3 and -507 & 511 is 5, so the second probe names the stored block. The false
    // probes each move along one axis, by one block or one chunk, to expose a wrong row, column,
    // bit or chunk.
    const Probe probes[] = {
        {{3, 10, 5}, true},
        {{515, 10, -507}, true},    // 512 further in x, 512 back in z
        {{3, 65546, 5}, true},      // y 65536 higher
        {{3 - 512 * 7, 10 - 65536 * 3, 5 + 512 * 100}, true},
        {{3, 11, 5}, false},
        {{4, 10, 5}, false},
        {{3, 10, 6}, false},
        {{3, 10, 4}, false},
        {{3, 9, 5}, false},
        {{3 + 16, 10, 5}, false},   // same column in the next chunk
        {{3, 10, 5 + 16}, false},   // same bit in the next chunk
    };
    for (const Probe& p : probes) EXPECT_EQ(scene.HasCollide(p.pos), p.set) << testing::PrintToString(p.pos);
}

TEST(SceneCollider, HeightsOutsideTheColumnReadFalseAndAreNotStored) {
    SceneCollider scene(0, 0);
    // Both ends of the column are set first, so a height wrongly folded to eight bits, such as 256
    // to 0 or -1 to 255, would read true below.
    for (int32_t y : {0, 255}) scene.SetCollide({3, y, 5}, true);
    for (int32_t y : {-1, 256, 65535, -65280}) EXPECT_FALSE(scene.HasCollide({3, y, 5})) << "y " << y;
    // Modulo 65536, -65536 is height 0 and -65281 is height 255.
    EXPECT_TRUE(scene.HasCollide({3, -65536, 5}));
    EXPECT_TRUE(scene.HasCollide({3, -65281, 5}));

    SceneCollider empty(0, 0);
    // Heights folded to eight bits would be stored elsewhere, 300 as 44 for instance, so the whole
    // scene is scanned instead of reading the same positions back.
    for (int32_t y : {300, 256, -1, 65535, -200}) empty.SetCollide({3, y, 5}, true);
    EXPECT_FALSE(AnyBitSet(empty));
}

TEST(SceneCollider, BlocksMapOntoChunksColumnsRowsAndBits) {
    SceneCollider scene(0, 0);
    scene.SetCollide({-1, 0, -1}, true);
    EXPECT_TRUE(scene.HasCollide({511, 0, 511}));

    scene.SetCollide({16, 0, 16}, true);
    const auto& grid = *scene.regionCollider.chunkColliders;
    // Chunks lie in x order, then z: chunk [1, 1] is at 1 * 32 + 1 = 33. Block (16, 0, 16) is its
    // row 0, column 0, bit 0, hence the word 1.
    const ChunkCollider& chunk = grid.chunks[1 * static_cast<std::size_t>(grid.zCount) + 1];
    ASSERT_TRUE(chunk.HasInit());
    EXPECT_EQ((*chunk.colliderBitDown)[0][0], 1u);

    // Where one block must land: the half, the row (height & 127), the column (x & 15) and a word
    // with just bit z & 15 set. Height 255 gives the upper half, row 127.
    struct Case {
        Vec3Int pos;
        bool up;
        std::size_t row;
        std::size_t column;
        uint16_t word;
    };
    const Case cases[] = {
        {{0, 127, 0}, false, 127, 0, 0x0001},
        {{0, 128, 0}, true, 0, 0, 0x0001},
        {{15, 255, 15}, true, 127, 15, 0x8000},
        {{-3, 64, -9}, false, 64, 13, 0x0080},  // -3 & 15 = 13, -9 & 15 = 7
    };
    for (const Case& c : cases) {
        SceneCollider fresh(0, 0);
        fresh.SetCollide(c.pos, true);
        const ChunkCollider got = fresh.regionCollider.GetChunkCollider(c.pos);
        const ChunkCollider::BitRows& hit = c.up ? *got.colliderBitUP : *got.colliderBitDown;
        const ChunkCollider::BitRows& other = c.up ? *got.colliderBitDown : *got.colliderBitUP;
        EXPECT_EQ(hit[c.row][c.column], c.word) << testing::PrintToString(c.pos);
        EXPECT_TRUE(AllClear(other)) << testing::PrintToString(c.pos);
    }
}

TEST(SceneCollider, ClearingABlockLeavesItsNeighboursInTheWord) {
    SceneCollider scene(0, 0);
    scene.SetCollide({0, 0, 0}, true);
    scene.SetCollide({0, 0, 1}, true);
    scene.SetCollide({0, 0, 15}, true);
    // All three blocks share one word, 0x8003 at this point; clearing has to mask out bit 0 alone
    // and leave 0x8002.
    scene.SetCollide({0, 0, 0}, false);
    EXPECT_FALSE(scene.HasCollide({0, 0, 0}));
    EXPECT_TRUE(scene.HasCollide({0, 0, 1}));
    EXPECT_TRUE(scene.HasCollide({0, 0, 15}));
    scene.SetCollide({0, 0, 2}, false);  // clearing a clear bit changes nothing
    EXPECT_TRUE(scene.HasCollide({0, 0, 1}));
    scene.SetCollide({0, 0, 1}, true);  // setting a set bit changes nothing
    EXPECT_TRUE(scene.HasCollide({0, 0, 1}));
}

TEST(SceneCollider, AnyAccessCreatesTheChunkReadsIncluded) {
    SceneCollider scene(7, -3);  // the arguments are ignored
    const auto& grid = *scene.regionCollider.chunkColliders;
    ASSERT_EQ(grid.xCount, SceneCollider::CHUNK_X_COUNT);
    ASSERT_EQ(grid.zCount, SceneCollider::CHUNK_Z_COUNT);
    for (const ChunkCollider& chunk : grid.chunks) ASSERT_FALSE(chunk.HasInit());

    const Vec3Int read{100, 20, 300};        // chunk [6, 18]
    const Vec3Int outOfColumn{200, 999, 40};  // chunk [12, 2], height outside
    EXPECT_FALSE(scene.HasCollide(read));
    EXPECT_FALSE(scene.HasCollide(outOfColumn));
    // Both reads returned false yet left storage behind, even the one with its height outside the
    // column. The neighbour in z, index 6 * 32 + 17, stays without storage.
    EXPECT_TRUE(grid.chunks[6 * 32 + 18].HasInit());
    EXPECT_TRUE(grid.chunks[12 * 32 + 2].HasInit());
    EXPECT_FALSE(grid.chunks[6 * 32 + 17].HasInit());
    EXPECT_TRUE(scene.regionCollider.GetChunkCollider(read).HasInit());
}

TEST(SceneCollider, CopiesShareTheirBits) {
    SceneCollider scene(0, 0);
    // Copied while no chunk has storage, so the write to (1, 1, 1) reaches this copy only if the
    // chunk grid itself is shared, not merely the tables of chunks that already exist.
    const SceneCollider copy = scene;
    RegionCollider region = scene.GetRegionCollider({12345, 0, -9});
    ChunkCollider chunk = region.GetChunkCollider({40, 0, 40});

    scene.SetCollide({1, 1, 1}, true);
    chunk.SetCollide({40, 2, 41}, true);  // through a copy of the chunk
    region.SetCollide({300, 3, 300}, true);

    for (const Vec3Int& pos : {Vec3Int{1, 1, 1}, Vec3Int{40, 2, 41}, Vec3Int{300, 3, 300}}) {
        EXPECT_TRUE(scene.HasCollide(pos)) << testing::PrintToString(pos);
        EXPECT_TRUE(copy.HasCollide(pos)) << testing::PrintToString(pos);
        EXPECT_TRUE(region.HasCollide(pos)) << testing::PrintToString(pos);
    }
}

TEST(SceneCollider, AChunkIgnoresItsConstructorArguments) {
    const ChunkCollider a(0, 0);
    const ChunkCollider b(256, 16);
    for (const ChunkCollider* chunk : {&a, &b}) {
        ASSERT_TRUE(chunk->HasInit());
        EXPECT_EQ(chunk->colliderBitUP->size(), 128u);
        EXPECT_EQ((*chunk->colliderBitUP)[0].size(), 16u);
        EXPECT_EQ(chunk->colliderBitDown->size(), 128u);
        EXPECT_TRUE(AllClear(*chunk->colliderBitUP));
        EXPECT_TRUE(AllClear(*chunk->colliderBitDown));
        // Compares pointers, not contents: if the halves, or two separate chunks, used the same
        // tables, a write to one would show in the other.
        EXPECT_NE(chunk->colliderBitUP, chunk->colliderBitDown);
    }
    EXPECT_NE(a.colliderBitUP, b.colliderBitUP);
    EXPECT_EQ(sizeof(ChunkCollider::BitRows) * 2, 8192u);
}

TEST(SceneCollider, AChunkUsesOnlyTheLowBitsOfXAndZ) {
    ChunkCollider chunk(256, 16);
    chunk.SetCollide({3, 200, 5}, true);
    // 147 & 15 is 3 and -635 & 15 is 5, so this is the same bit. A chunk can't tell that a
    // position belongs to another chunk; the region has to pick the right one.
    EXPECT_TRUE(chunk.HasCollide({3 + 16 * 9, 200, 5 - 16 * 40}));
    EXPECT_FALSE(chunk.HasCollide({3, 201, 5}));
    EXPECT_FALSE(chunk.HasCollide({3, 200 + 256, 5}));  // 456 is outside the column, not a wrap
}

TEST(SceneCollider, ADefaultChunkHasNoStorageToUse) {
    ChunkCollider chunk;
    EXPECT_FALSE(chunk.HasInit());
    EXPECT_THROW(chunk.HasCollide({0, 0, 0}), NullReferenceError);
    // Height 255 is inside the column, so the write gets as far as the missing tables.
    EXPECT_THROW(chunk.SetCollide({0, 255, 0}, true), NullReferenceError);
    // Out of the column the height check answers first.
    EXPECT_FALSE(chunk.HasCollide({0, 256, 0}));
    EXPECT_NO_THROW(chunk.SetCollide({0, -1, 0}, true));
}

TEST(SceneCollider, ARegionSmallerThanThirtyTwoChunksFailsBeyondItsDimensions) {
    struct Case {
        int32_t xCount;
        int32_t zCount;
        Vec3Int pos;
        bool inside;
    };
    // The wrapped position gives chunk indices 0 to 31, and each axis must be checked by itself.
    // In a 16 x 16 region chunk [0, 16] has flat index 16, the place of chunk [1, 0], so a check
    // of the flat index alone would let it through. With 40 x 40 chunks, indices from 32 up are
    // never reached.
    const Case cases[] = {
        {16, 16, {255, 0, 255}, true},   // chunk [15, 15]
        {16, 16, {256, 0, 0}, false},    // chunk [16, 0]
        {16, 16, {0, 0, 256}, false},    // chunk [0, 16]
        {16, 16, {-1, 0, 0}, false},     // chunk [31, 0]
        {32, 1, {511, 0, 15}, true},
        {32, 1, {0, 0, 16}, false},
        {0, 0, {0, 0, 0}, false},
        {32, 32, {-1, 0, -1}, true},     // chunk [31, 31]
        {40, 40, {511, 0, 511}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.pos) + " in " + std::to_string(c.xCount) + " x " +
                     std::to_string(c.zCount));
        RegionCollider region(c.xCount, c.zCount);
        if (c.inside) {
            region.SetCollide(c.pos, true);
            EXPECT_TRUE(region.HasCollide(c.pos));
            EXPECT_TRUE(region.GetChunkCollider(c.pos).HasInit());
        } else {
            EXPECT_THROW(region.HasCollide(c.pos), OutOfRangeError);
            EXPECT_THROW(region.SetCollide(c.pos, true), OutOfRangeError);
            EXPECT_THROW(region.GetChunkCollider(c.pos), OutOfRangeError);
        }
    }
    EXPECT_THROW(RegionCollider(-1, 32), OutOfRangeError);
    EXPECT_THROW(RegionCollider(32, -1), OutOfRangeError);
}

// The scene against a plain set of the blocks it holds, each block named by
// x & 511, the height and z & 511.
TEST(SceneCollider, RandomChangesMatchASetOfWrappedBlocks) {
    SceneCollider scene(0, 0);
    std::set<std::tuple<int32_t, int32_t, int32_t>> model;
    std::mt19937 random(42);
    std::uniform_int_distribution<int32_t> xz(-2000, 2000);
    std::uniform_int_distribution<int32_t> y(-40, 300);
    std::bernoulli_distribution value(0.6);
    // Repeats the scene's wrapping: (-1, -1, 512) becomes (511, 65535, 0), whose height is not
    // below 256, so the model never stores it.
    auto key = [](const Vec3Int& p) { return std::make_tuple(p.x & 511, p.y & 0xFFFF, p.z & 511); };
    // A narrow window so that changes often land on the same blocks.
    std::uniform_int_distribution<int32_t> near(-20, 20);
    for (int step = 0; step < 20000; ++step) {
        const bool wide = step % 2 == 0;
        // Braces evaluate the draws from left to right, which keeps the order of random numbers
        // fixed. Narrow heights run from 100 to 140 and so cross the border between the halves at
        // 128.
        const Vec3Int pos = wide ? Vec3Int{xz(random), y(random), xz(random)}
                                 : Vec3Int{near(random), near(random) + 120, near(random)};
        const bool v = value(random);
        scene.SetCollide(pos, v);
        const auto k = key(pos);
        // The scene receives every change, the model just those inside the column. Erasing an
        // absent key does nothing, matching the clearing of a clear bit.
        if (std::get<1>(k) < 256) {
            if (v) model.insert(k);
            else model.erase(k);
        }
        const Vec3Int probe = wide ? Vec3Int{xz(random), y(random), xz(random)}
                                   : Vec3Int{near(random), near(random) + 120, near(random)};
        const auto pk = key(probe);
        ASSERT_EQ(scene.HasCollide(probe), std::get<1>(pk) < 256 && model.count(pk) == 1)
            << "step " << step << " " << testing::PrintToString(probe);
    }
}

}  // namespace
