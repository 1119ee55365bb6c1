// The area tests on points that each path handles: a sector rejects by the
// two coordinates and then by the squared distance before any square root,
// and a segment shorter than half a unit is a disc test without one. The
// rejecting runs should cost a fraction of the full ones.

#include "fixedmath/LogicVector3.h"
#include "fixedmath/MathUtils.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

using MOBA::LogicVector3;
using MOBA::MathUtils;

namespace {

constexpr size_t kCount = 4096;
constexpr int32_t kRadius = 50000;

// Points in a ring of the given distances from the origin, all directions.
std::vector<LogicVector3> Ring(int32_t minDist, int32_t maxDist, bool square) {
    std::mt19937 rng(static_cast<uint32_t>(minDist) * 31u + static_cast<uint32_t>(maxDist));
    std::uniform_int_distribution<int32_t> coord(-maxDist, maxDist);
    std::vector<LogicVector3> out;
    while (out.size() < kCount) {
        const LogicVector3 p(coord(rng), coord(rng), coord(rng));
        const int64_t ax = p.x < 0 ? -int64_t{p.x} : p.x;
        const int64_t az = p.z < 0 ? -int64_t{p.z} : p.z;
        const int64_t sq = int64_t{p.x} * p.x + int64_t{p.z} * p.z;
        const bool keep = square ? (ax > minDist && az > minDist)
                                 : (sq >= int64_t{minDist} * minDist && sq <= int64_t{maxDist} * maxDist);
        if (keep) out.push_back(p);
    }
    return out;
}

void RunSector(benchmark::State& state, const std::vector<LogicVector3>& points) {
    const LogicVector3 face{7071, 0, 7071};
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MathUtils::InSector(LogicVector3::zero, points[i], face, kRadius, 900));
        i = (i + 1) % points.size();
    }
}

void InSector_rejectByCoordinates(benchmark::State& state) {
    static const auto points = Ring(kRadius + 1, 4 * kRadius, true);
    RunSector(state, points);
}
void InSector_rejectByDistance(benchmark::State& state) {
    static const auto points = Ring(kRadius + 1, kRadius * 14 / 10, false);
    RunSector(state, points);
}
void InSector_full(benchmark::State& state) {
    static const auto points = Ring(1000, kRadius, false);
    RunSector(state, points);
}

void RunBand(benchmark::State& state, const LogicVector3& p2) {
    static const auto points = Ring(0, 2 * kRadius, false);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MathUtils::InRect(LogicVector3::zero, p2, points[i], 20000));
        i = (i + 1) % points.size();
    }
}

void InRectSegment_disc(benchmark::State& state) { RunBand(state, {3000, 0, 3000}); }
void InRectSegment_band(benchmark::State& state) { RunBand(state, {60000, 0, 80000}); }

void InRectOriented(benchmark::State& state) {
    static const auto points = Ring(0, 2 * kRadius, false);
    const LogicVector3 face{6000, 0, 8000};
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MathUtils::InRect(points[i], LogicVector3::zero, face, 20000, 100000));
        i = (i + 1) % points.size();
    }
}

}  // namespace

BENCHMARK(InSector_rejectByCoordinates);
BENCHMARK(InSector_rejectByDistance);
BENCHMARK(InSector_full);
BENCHMARK(InRectSegment_disc);
BENCHMARK(InRectSegment_band);
BENCHMARK(InRectOriented);

BENCHMARK_MAIN();
