// The box tests, the octree queries and the block grid sit in the battle
// logic's inner loops and must not allocate once their storage exists. Each
// benchmark reports the heap allocations it made per iteration beside its
// time; a non-zero "allocs" where none is allowed is a regression.

#include "collision/BoundingBoxD4.h"
#include "collision/BoundsOctreeD4.h"
#include "collision/SceneCollider.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

namespace {
std::atomic<std::size_t> g_allocations{0};
}  // namespace

// The replacements pair malloc with free themselves; GCC sees only the
// new/free pair once the delete below is inlined into a caller.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using MOBA::BoundingBoxD4;
using MOBA::BoundsOctreeD4;
using MOBA::LogicVector3;

// Counts the allocations made while the benchmark loop runs.
class AllocationCounter {
public:
    explicit AllocationCounter(benchmark::State& state) : state_(state), start_(g_allocations.load()) {}
    ~AllocationCounter() {
        const double made = static_cast<double>(g_allocations.load() - start_);
        state_.counters["allocs"] = benchmark::Counter(made, benchmark::Counter::kAvgIterations);
    }

private:
    benchmark::State& state_;
    std::size_t start_;
};

std::vector<BoundingBoxD4> RandomBoxes(std::size_t n) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> pos(-200000, 200000);
    std::uniform_int_distribution<int32_t> ext(0, 30000);
    std::vector<BoundingBoxD4> boxes;
    for (std::size_t i = 0; i < n; ++i) {
        BoundingBoxD4 box;
        box.Center({pos(random), pos(random), pos(random)});
        box.Extents({ext(random), ext(random), ext(random)});
        boxes.push_back(box);
    }
    return boxes;
}

std::vector<LogicVector3> RandomPoints(std::size_t n, int32_t range) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int32_t> pos(-range, range);
    std::vector<LogicVector3> points;
    for (std::size_t i = 0; i < n; ++i) points.push_back({pos(random), pos(random), pos(random)});
    return points;
}

constexpr std::size_t kSet = 1024;

void BM_BoxContains(benchmark::State& state) {
    const auto boxes = RandomBoxes(kSet);
    const auto points = RandomPoints(kSet, 200000);
    std::size_t i = 0;
    AllocationCounter count(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(boxes[i].Contains(points[i]));
        i = (i + 1) % kSet;
    }
}
BENCHMARK(BM_BoxContains);

void BM_BoxIntersects(benchmark::State& state) {
    const auto boxes = RandomBoxes(kSet);
    std::size_t i = 0;
    AllocationCounter count(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(boxes[i].Intersects(boxes[(i + 1) % kSet]));
        i = (i + 1) % kSet;
    }
}
BENCHMARK(BM_BoxIntersects);

void BM_BoxSimpleFiltering(benchmark::State& state) {
    const auto boxes = RandomBoxes(kSet);
    std::size_t i = 0;
    AllocationCounter count(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(BoundingBoxD4::SimpleFiltering(boxes[i], boxes[(i + 1) % kSet]));
        i = (i + 1) % kSet;
    }
}
BENCHMARK(BM_BoxSimpleFiltering);

constexpr int32_t kHalfWorld = 204800;

BoundingBoxD4 UpperOctant() {
    BoundingBoxD4 octant;
    octant.SetMinMax({0, 0, 0}, {kHalfWorld, kHalfWorld, kHalfWorld});
    return octant;
}

// A tree of 40.96 blocks with cells of 1.28 blocks, a quarter of it marked
// (two octants of 4096 full leaves each).
BoundsOctreeD4 MarkedTree() {
    BoundsOctreeD4 tree(2 * kHalfWorld, {0, 0, 0}, 10000);
    tree.Add(UpperOctant());
    BoundingBoxD4 octant;
    octant.SetMinMax({-kHalfWorld, -kHalfWorld, 0}, {0, 0, kHalfWorld});
    tree.Add(octant);
    return tree;
}

void BM_OctreeIsContains(benchmark::State& state) {
    const BoundsOctreeD4 tree = MarkedTree();
    const auto points = RandomPoints(kSet, kHalfWorld);
    std::size_t i = 0;
    AllocationCounter count(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tree.IsContains(points[i]));
        i = (i + 1) % kSet;
    }
}
BENCHMARK(BM_OctreeIsContains);

void BM_OctreeIsColliding(benchmark::State& state) {
    const BoundsOctreeD4 tree = MarkedTree();
    const auto points = RandomPoints(kSet, kHalfWorld);
    std::size_t i = 0;
    AllocationCounter count(state);
    for (auto _ : state) {
        BoundingBoxD4 probe;
        probe.Center(points[i]);
        probe.Extents({5000, 5000, 5000});
        benchmark::DoNotOptimize(tree.IsColliding(probe));
        i = (i + 1) % kSet;
    }
}
BENCHMARK(BM_OctreeIsColliding);

// Marking an octant again walks its 4681 split cells without allocating.
void BM_OctreeAddOverMarkedOctant(benchmark::State& state) {
    BoundsOctreeD4 tree = MarkedTree();
    const BoundingBoxD4 octant = UpperOctant();
    AllocationCounter count(state);
    for (auto _ : state) tree.Add(octant);
}
BENCHMARK(BM_OctreeAddOverMarkedOctant);

std::vector<engine::Vec3Int> RandomBlocks(std::size_t n) {
    std::mt19937 random(13);
    std::uniform_int_distribution<int32_t> xz(0, 511);
    std::uniform_int_distribution<int32_t> y(0, 255);
    std::vector<engine::Vec3Int> blocks;
    for (std::size_t i = 0; i < n; ++i) blocks.push_back({xz(random), y(random), xz(random)});
    return blocks;
}

// Every chunk touched before timing: a test or a change is then a few shifts and masks.
MOBA::SceneCollider TouchedScene() {
    MOBA::SceneCollider scene(0, 0);
    for (int32_t x = 0; x < 512; x += 16)
        for (int32_t z = 0; z < 512; z += 16) scene.HasCollide({x, 0, z});
    return scene;
}

void BM_GridHasCollide(benchmark::State& state) {
    const MOBA::SceneCollider scene = TouchedScene();
    const auto blocks = RandomBlocks(kSet);
    std::size_t i = 0;
    AllocationCounter count(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.HasCollide(blocks[i]));
        i = (i + 1) % kSet;
    }
}
BENCHMARK(BM_GridHasCollide);

void BM_GridSetCollide(benchmark::State& state) {
    MOBA::SceneCollider scene = TouchedScene();
    const auto blocks = RandomBlocks(kSet);
    std::size_t i = 0;
    AllocationCounter count(state);
    for (auto _ : state) {
        scene.SetCollide(blocks[i], (i & 1) != 0);
        i = (i + 1) % kSet;
    }
}
BENCHMARK(BM_GridSetCollide);

}  // namespace

BENCHMARK_MAIN();
