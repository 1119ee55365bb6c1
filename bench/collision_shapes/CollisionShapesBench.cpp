// The oriented-box, sector and ray tests must allocate nothing and cost a
// fixed handful of steps: each benchmark reports allocations per call
// ("allocs"), which should read 0 wherever the shapes promise it.

#include "bench/support/MedianTimes.h"
#include "collision/Manhattan.h"
#include "collision/OBB.h"
#include "collision/OBBD4.h"
#include "collision/RayOBBCollision.h"
#include "collision/SectorCylinder.h"
#include "collision/SectorCylinderD4.h"
#include "fixedmath/LogicVector3.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

// Counting replacements of the global allocation functions. GCC pairs the
// malloc inside one with the free inside the other once both are inlined
// and warns of a mismatch that is none.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {
// Raised by operator new below and read by AllocationCounter, which takes the difference of two
// readings, so it never needs a reset. Direct calls to malloc are not counted.
std::atomic<long> gAllocations{0};
}  // namespace

void* operator new(std::size_t size) {
    // Relaxed order is enough: the count must be exact, but no other data is published through it.
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like exhausted memory and throw, so an empty
    // request asks for one byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Memory from the operator new above comes from malloc, so it has to go back through free. The
// default array forms forward to these replacements.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using MOBA::LogicVector3;
using V3 = engine::Vec3;

namespace {

constexpr std::size_t kCount = 256;

// Allocations per iteration over the timed loop.
class AllocationCounter {
public:
    // Create it after the inputs and directly before the loop: whatever was allocated earlier is
    // then part of start_ and drops out of the result.
    explicit AllocationCounter(benchmark::State& state) : state_(state), start_(gAllocations.load()) {}
    // Runs when the benchmark function returns, after the loop, when the iteration count is final.
    ~AllocationCounter() {
        const double iterations = static_cast<double>(state_.iterations());
        // The right side is evaluated before the left, so memory taken for the new counter entry
        // is not counted. 500 allocations over 1000 iterations read 0.5; a run without iterations
        // reads 0 instead of dividing by zero.
        state_.counters["allocs"] = iterations > 0 ? (gAllocations.load() - start_) / iterations : 0.0;
    }

private:
    benchmark::State& state_;
    long start_;
};

// The seed is fixed, so each call in a build returns the same boxes and the integer and float
// benchmarks work on the same set.
std::vector<OBBD4> RandomBoxesD4() {
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> angle(0.0, 6.283185307179586);
    std::uniform_int_distribution<int32_t> pos(-60000, 60000);
    std::uniform_int_distribution<int32_t> size(5000, 40000);
    std::vector<OBBD4> boxes(kCount);
    for (auto& box : boxes) {
        const double yaw = angle(rng);
        // The axes use 10000 for 1. A yaw of 30 degrees gives c = 8660 and s = 5000, hence the
        // axes (8660, 0, -5000) and (5000, 0, 8660), whose products cancel: they stay
        // perpendicular.
        const int32_t c = static_cast<int32_t>(std::lround(std::cos(yaw) * 10000));
        const int32_t s = static_cast<int32_t>(std::lround(std::sin(yaw) * 10000));
        // Dividing by 4 keeps the heights within -15000..15000 while x and z spread over
        // -60000..60000.
        box.Set({c, 0, -s}, {0, 10000, 0}, {s, 0, c}, {pos(rng), pos(rng) / 4, pos(rng)},
                {size(rng), size(rng), size(rng)}, {0, 0, 0});
    }
    return boxes;
}

// Keeps count and order, so index i names the same box in both forms.
std::vector<OBB> ToFloat(const std::vector<OBBD4>& boxes) {
    std::vector<OBB> out(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) out[i].Set(boxes[i]);
    return out;
}

void BM_OBBD4_Set(benchmark::State& state) {
    OBBD4 box;
    int32_t k = 0;
    AllocationCounter allocs(state);
    for (auto _ : state) {
        // k moves the centre in each pass, so the work cannot be reduced to one constant result.
        box.Set({7071, 0, 7071}, {0, 10000, 0}, {-7071, 0, 7071}, {k, 0, -k}, {20000, 10000, 30000}, {0, 5, 0});
        benchmark::DoNotOptimize(box._vertexs.data());
        ++k;
    }
}
BENCHMARK(BM_OBBD4_Set);

void BM_OBBD4_Intersects(benchmark::State& state) {
    const auto boxes = RandomBoxesD4();
    std::size_t i = 0;
    AllocationCounter allocs(state);
    for (auto _ : state) {
        // Pairs 0 with 3, 1 with 10, 2 with 17. The two indices differ by 6i + 3, which is odd and
        // so no multiple of 256: a box never meets itself.
        benchmark::DoNotOptimize(boxes[i % kCount].Intersects(boxes[(i * 7 + 3) % kCount]));
        ++i;
    }
}
BENCHMARK(BM_OBBD4_Intersects);

void BM_OBB_Intersects(benchmark::State& state) {
    const auto boxes = ToFloat(RandomBoxesD4());
    std::size_t i = 0;
    AllocationCounter allocs(state);
    for (auto _ : state) {
        // Same index pairs as the integer benchmark, so the two times can be compared.
        benchmark::DoNotOptimize(boxes[i % kCount].Intersects(boxes[(i * 7 + 3) % kCount]));
        ++i;
    }
}
BENCHMARK(BM_OBB_Intersects);

void BM_SectorCylinderD4_Contains(benchmark::State& state) {
    const SectorCylinderD4 sector{{0, 0, 0}, {3000, 0, 9000}, 100000, 40000, 900};
    std::mt19937 rng(5);
    std::uniform_int_distribution<int32_t> pos(-120000, 120000);
    std::vector<LogicVector3> points(kCount);
    // Heights stay within -20000..20000, a sixth of the spread in x and z.
    for (auto& p : points) p = {pos(rng), pos(rng) / 6, pos(rng)};
    std::size_t i = 0;
    AllocationCounter allocs(state);
    for (auto _ : state) benchmark::DoNotOptimize(sector.Contains(points[i++ % kCount]));
}
BENCHMARK(BM_SectorCylinderD4_Contains);

void BM_SectorCylinderD4_Intersects(benchmark::State& state) {
    const SectorCylinderD4 sector{{0, 0, 0}, {3000, 0, 9000}, 100000, 40000, 900};
    const auto boxes = RandomBoxesD4();
    std::size_t i = 0;
    AllocationCounter allocs(state);
    for (auto _ : state) benchmark::DoNotOptimize(sector.Intersects(boxes[i++ % kCount]));
}
BENCHMARK(BM_SectorCylinderD4_Intersects);

void BM_SectorCylinder_Intersects(benchmark::State& state) {
    // The integer benchmarks' sector in float form: 100000 becomes 10 and 40000 becomes 4, but 900
    // becomes 90, so the last value is scaled by 10 and not by 10000.
    const SectorCylinder sector{V3{0, 0, 0}, V3{0.3f, 0, 0.9f}, 10, 4, 90};
    const auto boxes = ToFloat(RandomBoxesD4());
    std::size_t i = 0;
    AllocationCounter allocs(state);
    for (auto _ : state) benchmark::DoNotOptimize(sector.Intersects(boxes[i++ % kCount]));
}
BENCHMARK(BM_SectorCylinder_Intersects);

void BM_RayOBB_IsCollision(benchmark::State& state) {
    const auto boxes = ToFloat(RandomBoxesD4());
    std::size_t i = 0;
    AllocationCounter allocs(state);
    for (auto _ : state) {
        float length = 0;
        benchmark::DoNotOptimize(
            RayOBBCollision::IsCollision(V3{-10, 0.1f, -10}, V3{1, 0, 0.8f}, boxes[i++ % kCount], length));
        // Without this the compiler could drop the work that only serves length, as nothing else
        // reads it.
        benchmark::DoNotOptimize(length);
    }
}
BENCHMARK(BM_RayOBB_IsCollision);

// Building both offset tables once (274625 offsets each).
void BM_Manhattan_BuildTables(benchmark::State& state) {
    for (auto _ : state) {
        // Made anew in each pass, since a second query on the same object would find the tables
        // built. Its construction and destruction are timed too.
        MOBA::Manhattan m;
        benchmark::DoNotOptimize(m.GetLogicBlocksAtDistance(0).data());
    }
}
BENCHMARK(BM_Manhattan_BuildTables)->Unit(benchmark::kMillisecond);

// Every call after the first is a table read.
void BM_Manhattan_TableRead(benchmark::State& state) {
    MOBA::Manhattan m;
    // Builds the tables before the counter starts, so the build is neither timed nor counted.
    m.GetLogicBlocksAtDistance(0);
    int32_t n = 0;
    AllocationCounter allocs(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.GetBlocksAtDistance(n).data());
        benchmark::DoNotOptimize(m.GetLogicBlocksAtDistance(n).data());
        n = (n + 1) % 97;
    }
}
BENCHMARK(BM_Manhattan_TableRead);

// A cylinder two blocks high at several radii: its answer holds about
// 3 x pi x r^2 blocks, and the cost should grow with it, as r^2.
constexpr int64_t kCylinderRadii[] = {2, 4, 8, 16, 32, 64, 96};

void BM_Manhattan_BlocksInsideCylinder(benchmark::State& state) {
    const MOBA::Manhattan m;
    // The argument is in blocks of 10000 units: 4 becomes 40000.
    const int32_t radius = static_cast<int32_t>(state.range(0)) * 10000;
    std::size_t blocks = 0;
    for (auto _ : state) {
        blocks = m.GetBlocksInsideCylinder({5000, 0, -3000}, radius, 20000).size();
        benchmark::DoNotOptimize(blocks);
    }
    // A plain value, not averaged over iterations, as each pass asks the same question.
    // PrintCylinderGrowth looks it up by this name.
    state.counters["blocks"] = static_cast<double>(blocks);
}
BENCHMARK(BM_Manhattan_BlocksInsideCylinder)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (const int64_t r : kCylinderRadii) b->Arg(r);
    })
    ->Unit(benchmark::kMicrosecond);

// The cylinder's cost per block of its answer at each radius, and how fast
// the cost grows from one radius to the next (2 is r^2).
void PrintCylinderGrowth(const bench::MedianTimes& times) {
    std::printf("\n%-8s %12s %10s %14s %8s   (%s)\n", "radius", "time (us)", "blocks", "ns per block",
                "growth", times.Kind());
    double lastTime = 0, lastRadius = 0;
    for (const int64_t r : kCylinderRadii) {
        // Must equal the name the library gives the run, such as
        // BM_Manhattan_BlocksInsideCylinder/16. An option that adds a suffix to the name would
        // make the lookup fail and the row vanish.
        const std::string name = "BM_Manhattan_BlocksInsideCylinder/" + std::to_string(r);
        const auto ns = times.Nanoseconds(name);
        const auto blocks = times.Counter(name, "blocks");
        // A radius left out by a filter is skipped without touching lastTime, so the next growth
        // figure spans the gap.
        if (!ns || !blocks || *blocks <= 0) continue;
        std::printf("%-8lld %12.1f %10.0f %14.2f", static_cast<long long>(r), *ns / 1000, *blocks, *ns / *blocks);
        // If time goes as r^p, p is the log of the time ratio over the log of the radius ratio:
        // four times the time from 8 to 16 gives log 4 / log 2 = 2. The radii must differ from row
        // to row, or the divisor is zero. The first row has nothing to compare with.
        if (lastTime > 0) std::printf("   r^%.2f", std::log(*ns / lastTime) / std::log(static_cast<double>(r) / lastRadius));
        std::printf("\n");
        lastTime = *ns;
        lastRadius = static_cast<double>(r);
    }
}

}  // namespace

int main(int argc, char** argv) {
    return bench::RunThenReport(argc, argv, "the shape tests' time and allocations per call, and the cylinder's growth",
                                PrintCylinderGrowth);
}
