/*
 * Checks where a ray enters an oriented box, through two forms of RayOBBCollision::IsCollision:
 * one reports the entry distance, the other the entry point. A table of rays against an
 * axis-aligned cube sets out hits, misses and what a miss leaves in the output. Later tests turn,
 * stretch, shift and flatten the box through Set, then take away a corner the routine depends on.
 */
#include "ShapeTestSupport.h"

#include "collision/RayOBBCollision.h"
#include "platform/base/Errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace shapes_test;

namespace {

// Sentinel for an output left alone: no expected distance is negative, so finding it unchanged
// shows that nothing was stored.
constexpr float kUnwritten = -123.0f;

bool IsNaN(const V3& v) { return std::isnan(v.x) && std::isnan(v.y) && std::isnan(v.z); }

TEST(RayAgainstOrientedBox, SlabsOfTheUnitCube) {
    const OBB box(V3{0, 0, 0}, V3{2, 2, 2});  // corners at +-1
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        V3 source, dir;
        bool hit;
        std::optional<float> length;  // none: not written
        V3 point;
    };
    // A hit needs the latest slab entry to come strictly before the earliest exit. The edge-point
    // ray enters x at 1 and leaves y at 1, so it misses, yet 1 is stored. The late z ray leaves x
    // at 6 and reaches z = 1 at 10, and stores 10. Rows without a length have their exit behind
    // the source, at -4 for the box behind.
    const Case cases[] = {
        {"enters the -x face", {-5, 0, 0}, {1, 0, 0}, true, 4.0f, {-1, 0, 0}},
        {"distances count in multiples of rayDir", {-5, 0, 0}, {2, 0, 0}, true, 2.0f, {-1, 0, 0}},
        {"box behind the source", {-5, 0, 0}, {-1, 0, 0}, false, std::nullopt, {-5, 0, 0}},
        {"starts inside", {0, 0, 0}, {1, 0, 0}, true, 0.0f, {0, 0, 0}},
        {"starts inside, going back", {0.5f, 0, 0}, {-1, 0, 0}, true, 0.0f, {0.5f, 0, 0}},
        {"parallel to the y slab, outside", {-5, 3, 0}, {1, 0, 0}, false, std::nullopt, {-5, 3, 0}},
        {"in the plane of the top face", {-5, 1, 0}, {1, 0, 0}, false, kNaN, {kNaN, kNaN, kNaN}},
        {"only the edge point", {-2, 0, 0}, {1, 1, 0}, false, 1.0f, {-1, 1, 0}},
        {"beside the box, moving away from it", {-5, 0, 2}, {1, 0, 0.1f}, false, std::nullopt, {-5, 0, 2}},
        {"beside the box: enters z after leaving x", {-5, 0, 1.5f}, {1, 0, -0.05f}, false, 10.0f, {5, 0, 1}},
        {"diagonal through a corner region", {-3, -3, -3}, {1, 1, 1}, true, 2.0f, {-1, -1, -1}},
    };
    for (const auto& c : cases) {
        float length = kUnwritten;
        EXPECT_EQ(RayOBBCollision::IsCollision(c.source, c.dir, box, length), c.hit) << c.what;
        // No row expects {7, 7, 7}, so a miss must overwrite it too: with the source itself
        // wherever length stays unwritten.
        V3 point{7, 7, 7};
        EXPECT_EQ(RayOBBCollision::IsCollision(c.source, c.dir, box, point), c.hit) << c.what;
        if (!c.length) {
            EXPECT_EQ(length, kUnwritten) << c.what;
        } else if (std::isnan(*c.length)) {
            EXPECT_TRUE(std::isnan(length)) << c.what;
        } else {
            EXPECT_FLOAT_EQ(length, *c.length) << c.what;
        }
        // NaN compares unequal even to itself, so EXPECT_NEAR could not accept it.
        if (std::isnan(c.point.x)) {
            EXPECT_TRUE(IsNaN(point)) << c.what;
        } else {
            EXPECT_NEAR(point.x, c.point.x, 1e-6f) << c.what;
            EXPECT_NEAR(point.y, c.point.y, 1e-6f) << c.what;
            EXPECT_NEAR(point.z, c.point.z, 1e-6f) << c.what;
        }
    }
}

TEST(RayAgainstOrientedBox, TurnedAndStretchedBoxes) {
    const float r = std::sqrt(0.5f);
    OBB turned;  // an eighth turn about y: a corner points along -x
    turned.Set(V3{r, 0, r}, V3{0, 1, 0}, V3{-r, 0, r}, V3{0, 0, 0}, V3{2, 2, 2}, V3{0, 0, 0});
    float length = kUnwritten;
    EXPECT_TRUE(RayOBBCollision::IsCollision(V3{-5, 0, 0}, V3{1, 0, 0}, turned, length));
    EXPECT_NEAR(length, 5.0f - std::sqrt(2.0f), 1e-5f);
    // The sideways corner reaches z = 1.414, so a ray at 1.5 passes it.
    EXPECT_FALSE(RayOBBCollision::IsCollision(V3{-5, 0, 1.5f}, V3{1, 0, 0}, turned, length));

    OBB stretched;  // axes of length 2 stretch the box along them
    stretched.Set(V3{2, 0, 0}, V3{0, 2, 0}, V3{0, 0, 2}, V3{0, 0, 0}, V3{2, 2, 2}, V3{0, 0, 0});
    EXPECT_TRUE(RayOBBCollision::IsCollision(V3{-5, 0, 0}, V3{1, 0, 0}, stretched, length));
    // Half size 1 times axis length 2 puts the face at x = -2, 3 from the source.
    EXPECT_FLOAT_EQ(length, 3.0f);

    OBB moved;  // the centre offset moves the corners the slabs pass through
    moved.Set(V3::Right(), V3::Up(), V3::Forward(), V3{0, 0, 0}, V3{2, 2, 2}, V3{10, 0, 0});
    EXPECT_TRUE(RayOBBCollision::IsCollision(V3{-5, 0, 0}, V3{1, 0, 0}, moved, length));
    EXPECT_FLOAT_EQ(length, 14.0f);
}

TEST(RayAgainstOrientedBox, AZeroAxisIsNeverHit) {
    OBB flat;
    flat.Set(V3{0, 0, 0}, V3::Up(), V3::Forward(), V3{0, 0, 0}, V3{2, 2, 2}, V3{0, 0, 0});
    float length = kUnwritten;
    EXPECT_FALSE(RayOBBCollision::IsCollision(V3{-5, 0, 0}, V3{1, 0, 0}, flat, length));
    // Projections onto a zero axis are 0, and 0 / 0 is NaN.
    EXPECT_TRUE(std::isnan(length));
    EXPECT_FALSE(RayOBBCollision::IsCollision(V3{0, 0, 0}, V3{0, 0, 1}, flat, length));
}

TEST(RayAgainstOrientedBox, TheBoxMustCarryCornersZeroAndFive) {
    OBB box(V3{0, 0, 0}, V3{2, 2, 2});
    // Leaves indices 0 to 4, so corner 5 is missing.
    box._vertexs.resize(5);
    float length = 0;
    EXPECT_THROW(RayOBBCollision::IsCollision(V3{-5, 0, 0}, V3{1, 0, 0}, box, length), OutOfRangeError);
}

}  // namespace
