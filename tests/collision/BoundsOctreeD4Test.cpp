/*
 * Checks an octree of integer boxes that grows its root until an added box fits, splits cells down
 * to a minimum size and marks the cells that a box holds whole. IsContains and IsColliding follow
 * those marks from the root down, so their answers depend on cells and not on the exact boxes. The
 * tests read the structure through Leaves, which lists the smallest cells in child order, and the
 * marks through the two queries. The last test compares the tree with a direct calculation over
 * random boxes and points.
 */
#include "collision/BoundsOctreeD4.h"
#include "platform/base/Errors.h"
#include "tests/collision/BoxSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <random>
#include <vector>

namespace {

using box_support::FromCenterExtents;
using box_support::FromMinMax;
using MOBA::BoundingBoxD4;
using MOBA::BoundsOctreeD4;
using MOBA::BoundsOctreeNodeD4;
using MOBA::LogicVector3;

// Copies the cells out, so the result stays valid when the tree changes. An absent array becomes
// an empty vector.
std::vector<BoundingBoxD4> Leaves(const BoundsOctreeD4& tree) {
    const auto array = tree.GetChildBounds();
    return array ? *array : std::vector<BoundingBoxD4>{};
}

// The same for a single node, which appends its leaves to a list that the caller provides.
std::vector<BoundingBoxD4> Leaves(const BoundsOctreeNodeD4& node) {
    MOBA::TList<BoundingBoxD4> list;
    node.GetChildBounds(list);
    const auto array = list.ToArray();
    return array ? *array : std::vector<BoundingBoxD4>{};
}

// Takes half the edge, while the tree and node constructors take the full edge: the root of a
// 10000 tree at the origin is Cube({0, 0, 0}, 5000), from -5000 to 5000.
BoundingBoxD4 Cube(LogicVector3 center, int32_t half) { return FromCenterExtents(center, {half, half, half}); }

struct Probe {
    LogicVector3 point;
    bool inside;
};

// Taking the array by reference lets the compiler work out N. A failure prints the point, so the
// table needs no labels.
template <std::size_t N>
void ExpectContains(const BoundsOctreeD4& tree, const Probe (&probes)[N]) {
    for (const Probe& p : probes) EXPECT_EQ(tree.IsContains(p.point), p.inside) << testing::PrintToString(p.point);
}

// Per-axis signs of the children, index by index.
constexpr int32_t kSigns[8][3] = {{-1, 1, -1}, {1, 1, -1}, {-1, 1, 1}, {1, 1, 1},
                                  {-1, -1, -1}, {1, -1, -1}, {-1, -1, 1}, {1, -1, 1}};

TEST(BoundsOctreeD4, MinimumNodeSizeMayEqualButNotExceedTheWorldSize) {
    try {
        // One unit above the world size is refused in the constructor, and the error carries the
        // parameter's name as well as the text.
        BoundsOctreeD4 tree(10000, {0, 0, 0}, 10001);
        FAIL() << "a minimum above the world size was accepted";
    } catch (const InvalidArgumentError& e) {
        EXPECT_STREQ(e.what(), "Minimum node size must be at least as big as the initial world size.");
        EXPECT_EQ(e.ParamName(), "minNodeSize");
    }
    const BoundsOctreeD4 equal(10000, {0, 0, 0}, 10000);
    EXPECT_EQ(equal.Count(), 0);
    EXPECT_NO_THROW(BoundsOctreeD4(10000, {0, 0, 0}, 1));
}

TEST(BoundsOctreeD4, ANewTreeIsOneUnmarkedRootCell) {
    const BoundsOctreeD4 tree(10000, {100, 200, 300}, 2500);
    EXPECT_EQ(tree.MaxBounds(), Cube({100, 200, 300}, 5000));
    // Cells of 2500 would fit in 10000, but splitting waits for the first Add, so there is a
    // single leaf.
    EXPECT_THAT(Leaves(tree), testing::ElementsAre(Cube({100, 200, 300}, 5000)));
    EXPECT_FALSE(tree.IsContains({100, 200, 300}));
    EXPECT_FALSE(tree.IsColliding(Cube({100, 200, 300}, 10)));
}

TEST(BoundsOctreeD4, ARootLeafFillsWithAnyBoxInsideItsCellFacesIncluded) {
    const BoundingBoxD4 boxes[] = {
        FromMinMax({-5000, -5000, -5000}, {5000, 5000, 5000}),  // the whole cell
        FromMinMax({4000, 4000, 4000}, {5000, 5000, 5000}),     // touching three faces from inside
        Cube({-5000, -5000, -5000}, 0),                         // a point on a corner
    };
    const Probe probes[] = {
        {{0, 0, 0}, true},       {{5000, 5000, 5000}, true}, {{-5000, 0, 5000}, true}, {{5000, -5000, 0}, true},
        {{5001, 0, 0}, false},   {{0, -5001, 0}, false},     {{0, 0, 5001}, false},
    };
    for (const BoundingBoxD4& box : boxes) {
        SCOPED_TRACE(box.ToString());
        // With the minimum equal to the world size the root cannot split, so any box that fits
        // marks the root cell as full.
        BoundsOctreeD4 tree(10000, {0, 0, 0}, 10000);
        tree.Add(box);
        EXPECT_EQ(tree.Count(), 1);
        EXPECT_EQ(Leaves(tree).size(), 1u);
        // The same probes hold for all three boxes, even the single point: the whole cell counts
        // as filled. Its faces belong to it, so 5000 is inside and 5001 is not.
        ExpectContains(tree, probes);
    }
}

TEST(BoundsOctreeD4, GrowingTowardABoxDropsAnUnmarkedRootAndSplitsTheNewOne) {
    BoundsOctreeD4 tree(10000, {0, 0, 0}, 10000);
    // The box reaches from 7000 to 9000 on x, past the root's face at 5000. Growing moves the
    // centre by 5000 on each axis and doubles the edge, so the new root covers -5000 to 15000 and
    // holds the box.
    tree.Add(Cube({8000, 0, 0}, 1000));
    EXPECT_EQ(tree.Count(), 1);
    EXPECT_EQ(tree.MaxBounds(), Cube({5000, 5000, 5000}, 10000));
    EXPECT_THAT(Leaves(tree),
                testing::ElementsAre(Cube({0, 10000, 0}, 5000), Cube({10000, 10000, 0}, 5000),
                                     Cube({0, 10000, 10000}, 5000), Cube({10000, 10000, 10000}, 5000),
                                     Cube({0, 0, 0}, 5000), Cube({10000, 0, 0}, 5000), Cube({0, 0, 10000}, 5000),
                                     Cube({10000, 0, 10000}, 5000)));
    // The box holds no child cell whole, so nothing is marked.
    EXPECT_FALSE(tree.IsContains({8000, 0, 0}));
}

TEST(BoundsOctreeD4, AMarkedRootIsKeptAsTheChildOnItsSideOfEachNewRoot) {
    BoundsOctreeD4 tree(10000, {0, 0, 0}, 10000);
    // Equal to the root cell, which is the smallest cell here, so the root itself is marked before
    // any growth.
    tree.Add(Cube({0, 0, 0}, 5000));
    ASSERT_TRUE(tree.IsContains({0, 0, 0}));

    // Two growths are needed. The first root reaches x = 15000 and the second x = 35000, past the
    // box's face at 31000. The second step goes down on y and z, because the box's centre 0 is
    // below 5000 there.
    tree.Add(Cube({30000, 0, 0}, 1000));
    EXPECT_EQ(tree.Count(), 2);
    EXPECT_EQ(tree.MaxBounds(), Cube({15000, -5000, -5000}, 20000));
    // The first new root (centre (5000, 5000, 5000)) is child 2 of the second
    // and holds the original cell as its child 4.
    EXPECT_THAT(Leaves(tree),
                testing::ElementsAre(Cube({5000, 5000, -15000}, 10000), Cube({25000, 5000, -15000}, 10000),
                                     Cube({0, 10000, 0}, 5000), Cube({10000, 10000, 0}, 5000),
                                     Cube({0, 10000, 10000}, 5000), Cube({10000, 10000, 10000}, 5000),
                                     Cube({0, 0, 0}, 5000), Cube({10000, 0, 0}, 5000), Cube({0, 0, 10000}, 5000),
                                     Cube({10000, 0, 10000}, 5000), Cube({25000, 5000, 5000}, 10000),
                                     Cube({5000, -15000, -15000}, 10000), Cube({25000, -15000, -15000}, 10000),
                                     Cube({5000, -15000, 5000}, 10000), Cube({25000, -15000, 5000}, 10000)));
    // The new roots' masks are 0, so the old mark is out of reach...
    EXPECT_FALSE(tree.IsContains({0, 0, 0}));

    // ...until an Add marks the path down to it again.
    tree.Add(Cube({15000, -5000, -5000}, 20000));
    EXPECT_EQ(tree.Count(), 3);
    EXPECT_TRUE(tree.IsContains({0, 0, 0}));
    // Close to the far corner of the root, whose limits are x = 35000, y = -25000 and z = 15000,
    // so the new cells are marked as well as the old one.
    EXPECT_TRUE(tree.IsContains({34000, -24000, 14000}));
}

TEST(BoundsOctreeD4, WhetherTheOldRootIsKeptDependsOnlyOnItsMarks) {
    struct Case {
        const char* name;
        BoundingBoxD4 first;
        std::size_t leavesAfterGrowth;
    };
    const Case cases[] = {
        // Split, but no child held whole: nothing marked, the old root is dropped.
        {"unmarked", Cube({0, 0, 0}, 100), 8},
        // Marked: kept beside seven new cells, its own eight leaves below it.
        {"marked", Cube({0, 0, 0}, 10000), 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The root has edge 20000 and splits once, into eight cells of 10000.
        BoundsOctreeD4 tree(20000, {0, 0, 0}, 10000);
        tree.Add(c.first);
        // Reaches x = 25100, so the root grows once, to cover -10000 to 30000 on each axis.
        tree.Add(Cube({25000, 0, 0}, 100));
        EXPECT_EQ(tree.MaxBounds(), Cube({10000, 10000, 10000}, 20000));
        // A dropped root leaves the 8 cells of the new one. A kept root replaces one of them with
        // its own 8, 7 + 8 = 15.
        EXPECT_EQ(Leaves(tree).size(), c.leavesAfterGrowth);
        EXPECT_EQ(tree.Count(), 2);
    }
}

TEST(BoundsOctreeD4, EachGrowthStepsTowardTheBoxAndZeroCountsAsPositive) {
    struct Case {
        LogicVector3 boxCenter;
        LogicVector3 newRootCenter;
    };
    const Case cases[] = {
        {{8000, 0, 0}, {5000, 5000, 5000}},
        {{-8000, 0, 0}, {-5000, 5000, 5000}},
        {{0, 0, -8000}, {5000, 5000, -5000}},
        {{8000, -8000, 0}, {5000, -5000, 5000}},
        {{-8000, -8000, -8000}, {-5000, -5000, -5000}},
    };
    // One growth is enough in each case. For the box at x = -8000 the new centre is -5000 on x,
    // but +5000 on y and z, where the offset is 0.
    for (const Case& c : cases) {
        BoundsOctreeD4 tree(10000, {0, 0, 0}, 10000);
        tree.Add(Cube(c.boxCenter, 1000));
        EXPECT_EQ(tree.MaxBounds(), Cube(c.newRootCenter, 10000)) << testing::PrintToString(c.boxCenter);
    }
}

TEST(BoundsOctreeD4, AddGivesUpAfterTwentyOneGrowthsAndKeepsThem) {
    BoundsOctreeD4 tree(100, {0, 0, 0}, 100);
    try {
        // After 21 growths the root reaches x = 104857550 + 104857600 = 209715150, still far short
        // of this box. On y and z the centre goes 50, -50, 150, -250 and so on.
        tree.Add(Cube({1000000000, 0, 0}, 50));
        FAIL() << "an unreachable box was added";
    } catch (const InvalidOperationError& e) {
        EXPECT_STREQ(e.what(),
                     "Aborted Add operation as it seemed to be going on forever (20 attempts at growing the octree).");
    }
    // Count rises only when a box is placed, so the failed Add leaves it at 0 although the root
    // has grown.
    EXPECT_EQ(tree.Count(), 0);
    // 100 x 2^21 = 209715200. Along x every growth stepped toward the box,
    // 50 x (2^21 - 1) in all; along y and z the direction alternates, since
    // each step overshoots the box's centre plane.
    EXPECT_EQ(tree.MaxBounds(), Cube({104857550, 34952550, 34952550}, 104857600));
    // The grown tree stays usable.
    tree.Add(Cube({0, 0, 0}, 50));
    EXPECT_EQ(tree.Count(), 1);
}

TEST(BoundsOctreeD4, ChildrenAreLaidOutByTheirIndexBits) {
    BoundsOctreeNodeD4 node(40000, 10000, {100, 200, 300});
    // The box's top is at 300 + 19001 + 1000 = 20301, one unit above the cell's top at 20300. A
    // node refuses such a box by returning false; growing is left to the tree.
    EXPECT_FALSE(node.Add(Cube({100, 200, 300 + 19001}, 1000)));  // pokes out of the cell
    EXPECT_EQ(Leaves(node).size(), 1u);
    // Splits the node once. The box holds no child whole, so the children of edge 20000 are not
    // split further, although the minimum of 10000 would allow it.
    ASSERT_TRUE(node.Add(Cube({100, 200, 300}, 1)));
    const std::vector<BoundingBoxD4> leaves = Leaves(node);
    ASSERT_EQ(leaves.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        // Children sit a quarter of the parent's edge from its centre. Child 0 has signs -1, 1, -1
        // and so its centre is (-9900, 10200, -9700).
        const LogicVector3 center{100 + kSigns[i][0] * 10000, 200 + kSigns[i][1] * 10000, 300 + kSigns[i][2] * 10000};
        EXPECT_EQ(leaves[static_cast<std::size_t>(i)], Cube(center, 10000)) << "child " << i;
    }
}

TEST(BoundsOctreeD4, BestFitChildSendsCentrePlanesToMinusXMinusZAndUp) {
    const BoundsOctreeNodeD4 node(20000, 10000, {10, 20, 30});
    struct Case {
        LogicVector3 point;
        int32_t child;
    };
    // The index adds 1 for x above the centre, 2 for z above it and 4 for y below it. {11, 19, 30}
    // gives 1 + 4 = 5, and the centre itself gives 0.
    const Case cases[] = {
        {{10, 20, 30}, 0}, {{11, 20, 30}, 1}, {{10, 20, 31}, 2}, {{11, 21, 31}, 3},
        {{9, 19, 29}, 4},  {{11, 19, 30}, 5}, {{10, 19, 31}, 6}, {{5000, -5000, 5000}, 7},
    };
    for (const Case& c : cases) EXPECT_EQ(node.BestFitChild(c.point), c.child) << testing::PrintToString(c.point);
}

TEST(BoundsOctreeD4, AnOddHalfEdgeLeavesAMarginInNoChild) {
    // Half edge 10001: children of edge 10001 (extents 5000) centred 5000 out
    // cover -10000..10000, one unit short of the parent's faces.
    BoundsOctreeD4 tree(20002, {0, 0, 0}, 10001);
    // The box equals the root cell, so all eight children are marked. A point at 10001 is inside
    // both the box and the root and is still not contained, because the answer comes from the
    // children.
    tree.Add(Cube({0, 0, 0}, 10001));
    const Probe probes[] = {
        {{0, 0, 0}, true},       {{10000, 0, 0}, true},  {{-10000, -10000, 10000}, true},
        {{10001, 0, 0}, false},  {{0, -10001, 0}, false}, {{0, 0, 10001}, false},
    };
    ExpectContains(tree, probes);
}

TEST(BoundsOctreeD4, ABoxMarksOnlyTheChildCellsItHoldsWhole) {
    BoundsOctreeD4 tree(20000, {0, 0, 0}, 10000);
    tree.Add(FromMinMax({-5000, -5000, -5000}, {5000, 5000, 5000}));  // holds no child whole
    EXPECT_EQ(tree.Count(), 1);
    EXPECT_FALSE(tree.IsContains({0, 0, 0}));

    // Holds children 1, 3, 5 and 7 whole. The origin is then contained, although BestFitChild
    // would send it to child 0, which is unmarked: a point on the x plane is also tried on the
    // other side.
    tree.Add(FromMinMax({0, -10000, -10000}, {10000, 10000, 10000}));  // the +x children
    EXPECT_EQ(tree.Count(), 2);
    const Probe probes[] = {
        {{5000, 5000, 5000}, true}, {{5000, -5000, -5000}, true}, {{10000, 10000, 10000}, true},
        {{0, 0, 0}, true},  // on the plane x = 0, reached through child 1
        {{-5000, 5000, 5000}, false}, {{-1, -5000, 0}, false},
    };
    ExpectContains(tree, probes);
}

TEST(BoundsOctreeD4, APointOnTheCentrePlaneOfYIsAskedOfTheUpperChildrenOnly) {
    BoundsOctreeD4 tree(20000, {0, 0, 0}, 10000);
    // Marks children 4 to 7, whose top faces lie at y = 0. One unit lower, at y = -1, the lower
    // children are asked and the point is found.
    tree.Add(FromMinMax({-10000, -10000, -10000}, {10000, 0, 10000}));  // the lower children
    const Probe probes[] = {
        {{5000, 0, 5000}, false},  // on the lower cells' top face, but asked above
        {{5000, -1, 5000}, true},
        {{-5000, -10000, -5000}, true},
        {{5000, 1, 5000}, false},
    };
    ExpectContains(tree, probes);
}

TEST(BoundsOctreeD4, IsCollidingReportsAStrictOverlapWithAFullCell) {
    BoundsOctreeD4 tree(20000, {0, 0, 0}, 10000);
    tree.Add(FromMinMax({-10000, -10000, -10000}, {10000, 0, 10000}));  // the lower children
    struct Case {
        BoundingBoxD4 box;
        bool colliding;
    };
    // A box from y = -2 to 2 reaches into the full cells, while one starting at y = 0 shares only
    // a face with them and does not collide. IsContains differs, since it counts a cell's faces as
    // inside.
    const Case cases[] = {
        {Cube({5000, -5000, 5000}, 100), true},
        {FromMinMax({0, -2, 0}, {2, 2, 2}), true},
        {FromMinMax({0, 0, 0}, {2, 2, 2}), false},  // only touches the full cells' top face
        {Cube({5000, 5000, 5000}, 100), false},     // in an unmarked cell
        {Cube({50000, -5000, 0}, 100), false},      // outside the tree
        {Cube({0, 0, 0}, 100000), true},            // around the whole tree
    };
    for (const Case& c : cases) EXPECT_EQ(tree.IsColliding(c.box), c.colliding) << c.box.ToString();
}

TEST(BoundsOctreeD4, SetOffsetMovesEveryCellAndLaterQueriesWithIt) {
    BoundsOctreeD4 fresh(10000, {0, 0, 0}, 10000);
    // The offset is added to the current position. The cell now runs from -4999 to 5001 on x,
    // which is why -5000 is outside below.
    fresh.SetOffset({1, 2, 3});
    EXPECT_THAT(Leaves(fresh), testing::ElementsAre(Cube({1, 2, 3}, 5000)));
    fresh.Add(Cube({1, 2, 3}, 5000));
    EXPECT_TRUE(fresh.IsContains({5001, 5002, 5003}));
    EXPECT_TRUE(fresh.IsContains({-4999, -4998, -4997}));
    EXPECT_FALSE(fresh.IsContains({-5000, 0, 0}));

    // Marked and unmarked cells alike, kept old roots included.
    BoundsOctreeD4 grown(10000, {0, 0, 0}, 10000);
    grown.Add(Cube({0, 0, 0}, 5000));
    grown.Add(Cube({30000, 0, 0}, 1000));
    // Covers the whole grown root, so both new cells and the kept old root carry marks when the
    // tree moves.
    grown.Add(Cube({15000, -5000, -5000}, 20000));
    const std::vector<BoundingBoxD4> before = Leaves(grown);
    const LogicVector3 offset{-7, 11, 100000};
    grown.SetOffset(offset);
    const std::vector<BoundingBoxD4> after = Leaves(grown);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        BoundingBoxD4 moved = before[i];
        // The expected cell is worked out from a copy of the old one, independently of the tree.
        // The order of the leaves must not change either.
        moved.Move(offset);
        EXPECT_EQ(after[i], moved) << "leaf " << i;
    }
    EXPECT_EQ(grown.MaxBounds(), Cube(LogicVector3(15000, -5000, -5000) + offset, 20000));
    // The origin was contained before the move, and it now lies at the offset.
    EXPECT_TRUE(grown.IsContains(offset));
    EXPECT_FALSE(grown.IsContains({-9000, 0, 0}));
}

TEST(BoundsOctreeD4, SetChildrenTakesExactlyEightNodesAndLeavesTheMask) {
    // Builds n separate cells in a row along x. SetChildren takes them over by unique_ptr, so each
    // call needs a new array.
    auto nodes = [](std::size_t n) {
        auto array = std::make_unique<BoundsOctreeNodeD4::ChildArray>();
        for (std::size_t i = 0; i < n; ++i)
            array->emplace_back(10000, 10000, LogicVector3(static_cast<int32_t>(i) * 10000, 0, 0));
        return array;
    };
    BoundsOctreeNodeD4 node(20000, 10000, {0, 0, 0});
    for (std::size_t wrong : {std::size_t{7}, std::size_t{9}, std::size_t{0}}) {
        try {
            node.SetChildren(nodes(wrong));
            FAIL() << wrong << " children were accepted";
        } catch (const InvalidArgumentError& e) {
            EXPECT_EQ(std::string(e.what()), "Child octree array must be length 8. Was length: " + std::to_string(wrong));
            EXPECT_EQ(e.ParamName(), "childOctrees");
        }
    }
    // A null array is a different error from a wrong length.
    EXPECT_THROW(node.SetChildren(nullptr), NullReferenceError);
    // The refused calls leave the node as it was, a single leaf.
    EXPECT_THAT(Leaves(node), testing::ElementsAre(Cube({0, 0, 0}, 10000)));

    auto eight = nodes(8);
    // Child 3 has edge 10000 and the same minimum, so it cannot split and this box marks it
    // directly.
    ASSERT_TRUE((*eight)[3].Add(Cube({30000, 0, 0}, 5000)));
    node.SetChildren(std::move(eight));
    const std::vector<BoundingBoxD4> leaves = Leaves(node);
    ASSERT_EQ(leaves.size(), 8u);
    // The cell lies outside the parent, which ends at x = 10000: SetChildren checks how many nodes
    // there are, not where they are.
    EXPECT_EQ(leaves[3], Cube({30000, 0, 0}, 5000));
    // A marked child makes the node report objects, but the node's own mask
    // is still 0, so its cells are not reached.
    EXPECT_TRUE(node.HasAnyObjects());
    EXPECT_FALSE(node.IsContains({0, 0, 0}));
}

TEST(BoundsOctreeD4, AMinimumSizeOfZeroStillEndsSplitting) {
    BoundsOctreeD4 tree(8, {0, 0, 0}, 0);
    // Equal to the root cell, so it holds each cell whole and the splitting goes to the bottom
    // everywhere: three levels, 8 x 8 x 8 = 512 leaves.
    tree.Add(Cube({0, 0, 0}, 4));
    EXPECT_EQ(tree.Count(), 1);
    // Edges 8, 4, 2, then 1: a cell of edge 1 cannot split further.
    EXPECT_EQ(Leaves(tree).size(), 512u);
    EXPECT_TRUE(tree.IsContains({3, 3, 3}));
    EXPECT_TRUE(tree.IsContains({-1, 1, -1}));
}

// A box marks the root's children that it holds whole, each down to full
// leaves, and nothing inside a child it holds only in part: a point strictly
// inside a smallest cell is contained exactly when some added box holds the
// point's whole octant of the root.
TEST(BoundsOctreeD4, APointIsContainedExactlyWhenAnAddedBoxHoldsItsWholeOctant) {
    constexpr int32_t kCell = 10000;
    constexpr int32_t kCells = 8;  // along each axis of an 80000 root at the origin
    constexpr int32_t kHalf = kCells * kCell / 2;
    // The fixed seed repeats the same draws on each run with the same library, so a failure can be
    // reproduced from its round and point.
    std::mt19937 random(20261226);
    std::uniform_int_distribution<int32_t> boundary(0, 4);  // a box side on every second cell plane
    std::uniform_int_distribution<int32_t> cell(0, kCells - 1);
    std::uniform_int_distribution<int32_t> within(1, kCell - 1);
    auto side = [&](int32_t& lo, int32_t& hi) {
        do {
            // Gives -40000, -20000, 0, 20000 or 40000. Boxes therefore stay inside the root, and
            // some hold an octant whole while others hold part of one.
            lo = boundary(random) * 2 * kCell - kHalf;
            hi = boundary(random) * 2 * kCell - kHalf;
        } while (lo == hi);
        // The loop has already ruled out equal sides, so after the swap each box has some
        // thickness on each axis.
        if (lo > hi) std::swap(lo, hi);
    };
    int hits = 0;
    int misses = 0;
    for (int round = 0; round < 40; ++round) {
        BoundsOctreeD4 tree(kCells * kCell, {0, 0, 0}, kCell);
        std::vector<BoundingBoxD4> added;
        const int boxes = 1 + round % 4;
        for (int b = 0; b < boxes; ++b) {
            LogicVector3 min, max;
            side(min.x, max.x);
            side(min.y, max.y);
            side(min.z, max.z);
            added.push_back(FromMinMax(min, max));
            tree.Add(added.back());
        }
        // No box reaches past the root, so each one is placed without growth.
        ASSERT_EQ(tree.Count(), boxes);
        for (int probe = 0; probe < 200; ++probe) {
            // within is 1 to 9999, so a point is strictly inside a smallest cell: cell 5 with 1
            // gives 50000 - 40000 + 1 = 10001. It cannot lie on a centre plane, where the choice
            // of child would matter.
            const LogicVector3 p{cell(random) * kCell - kHalf + within(random),
                                 cell(random) * kCell - kHalf + within(random),
                                 cell(random) * kCell - kHalf + within(random)};
            // The octant is chosen by sign. For x = 10001 it runs from 0 to 40000 on x.
            const LogicVector3 octantMin{p.x < 0 ? -kHalf : 0, p.y < 0 ? -kHalf : 0, p.z < 0 ? -kHalf : 0};
            const LogicVector3 octantMax = octantMin + kHalf;
            bool expected = false;
            // Holding two opposite corners means holding the whole octant. One box must do it
            // alone; two boxes that cover half each do not count.
            for (const BoundingBoxD4& box : added)
                expected = expected || (box.Contains(octantMin) && box.Contains(octantMax));
            ASSERT_EQ(tree.IsContains(p), expected) << "round " << round << " point " << testing::PrintToString(p);
            // A box of no size strictly inside a cell must give the same answer as the point
            // itself.
            ASSERT_EQ(tree.IsColliding(Cube(p, 0)), expected) << "round " << round;
            ++(expected ? hits : misses);
        }
    }
    // Of the 40 x 200 = 8000 probes both outcomes must be well represented, or a query that gives
    // one constant answer might pass almost unnoticed.
    EXPECT_GT(hits, 100);
    EXPECT_GT(misses, 100);
}

}  // namespace
