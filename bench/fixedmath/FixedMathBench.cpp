// Each fixed-point operation beside its float counterpart on the same inputs.
// The table lookups and the vector products should cost no more than float
// maths, the square root at most twice sqrtf and the normalisation at most
// three times a float one; the summary at the end prints fixed time / float
// time per pair, from the medians when run with repetitions.

#include "bench/support/MedianTimes.h"
#include "fixedmath/LogicVector3.h"
#include "fixedmath/MathUtils.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using MOBA::LogicVector3;
using MOBA::MathUtils;

namespace {

// Inputs per pass. One benchmark iteration walks the whole list, so its time covers thousands of
// operations, not one.
constexpr size_t kCount = 4096;

struct Vec3f {
    float x, y, z;
};

// Each fixed-point list has a float twin filled from the same draw, so index i holds the same
// quantity in both and a pair of benchmarks differs only in its arithmetic.
struct Inputs {
    std::vector<int32_t> anglesD1;
    std::vector<float> anglesRad;
    std::vector<int32_t> unitD4;  // -1..1 in D4
    std::vector<float> unitF;
    std::vector<int64_t> sqrtD4;
    std::vector<float> sqrtF;
    std::vector<LogicVector3> vecD4;
    std::vector<Vec3f> vecF;

    // The seed is fixed and the lists share one generator, so an extra draw inside the loop
    // changes the inputs that follow it.
    Inputs() {
        std::mt19937 rng(12345);
        std::uniform_int_distribution<int32_t> angle(-36000, 36000);
        std::uniform_int_distribution<int32_t> unit(-10000, 10000);
        std::uniform_int_distribution<int64_t> big(0, 1000000000);
        std::uniform_int_distribution<int32_t> coord(-2000000, 2000000);
        for (size_t i = 0; i < kCount; ++i) {
            const int32_t a = angle(rng);
            anglesD1.push_back(a);
            // Tenths of a degree to radians: 900 becomes 90 degrees, then about 1.5708. The range
            // of -36000..36000 covers ten turns each way.
            anglesRad.push_back(static_cast<float>(a) / 10.0f * 0.017453292f);
            const int32_t u = unit(rng);
            unitD4.push_back(u);
            unitF.push_back(static_cast<float>(u) / 10000.0f);
            const int64_t s = big(rng);
            sqrtD4.push_back(s);
            // 10000 stands for 1, so 40000 becomes 4.0 and the largest input, 10^9, becomes
            // 100000.
            sqrtF.push_back(static_cast<float>(s) / 10000.0f);
            const LogicVector3 v(coord(rng), coord(rng), coord(rng));
            vecD4.push_back(v);
            vecF.push_back({static_cast<float>(v.x) / 10000.0f, static_cast<float>(v.y) / 10000.0f,
                            static_cast<float>(v.z) / 10000.0f});
        }
    }
};

// Built on the first call and shared by the benchmarks. They call it before entering Run, so the
// build stays outside the timed loop.
const Inputs& In() {
    static const Inputs inputs;
    return inputs;
}

template <class F>
void Run(benchmark::State& state, F&& body) {
    // The body handles a full list per iteration, hence the factor kCount in the item count below.
    for (auto _ : state) body();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}

void SinD4_fixed(benchmark::State& state) {
    const auto& in = In().anglesD1;
    Run(state, [&] {
        // Summing uses each result, so no call can be dropped, and the sum is handed to
        // DoNotOptimize just once per pass to keep that cost out of the inner loop.
        int32_t sum = 0;
        for (int32_t a : in) sum += MathUtils::SinD4(a);
        benchmark::DoNotOptimize(sum);
    });
}
void SinD4_float(benchmark::State& state) {
    const auto& in = In().anglesRad;
    Run(state, [&] {
        float sum = 0;
        for (float a : in) sum += std::sin(a);
        benchmark::DoNotOptimize(sum);
    });
}

void AcosD4_fixed(benchmark::State& state) {
    const auto& in = In().unitD4;
    Run(state, [&] {
        int32_t sum = 0;
        for (int32_t v : in) sum += MathUtils::AcosD4(v);
        benchmark::DoNotOptimize(sum);
    });
}
void AcosD4_float(benchmark::State& state) {
    const auto& in = In().unitF;
    Run(state, [&] {
        float sum = 0;
        // The inputs stay within -1..1; beyond that std::acos returns NaN, which would swallow the
        // sum.
        for (float v : in) sum += std::acos(v);
        benchmark::DoNotOptimize(sum);
    });
}

void SqrtD4_fixed(benchmark::State& state) {
    const auto& in = In().sqrtD4;
    Run(state, [&] {
        // Needs 64 bits: the root of 10^9 in D4 is about 3162277 (316.2 x 10000), and 4096 of
        // those come to some 1.3 x 10^10.
        int64_t sum = 0;
        for (int64_t v : in) sum += MathUtils::SqrtD4(v);
        benchmark::DoNotOptimize(sum);
    });
}
void SqrtD4_float(benchmark::State& state) {
    const auto& in = In().sqrtF;
    Run(state, [&] {
        float sum = 0;
        for (float v : in) sum += std::sqrt(v);
        benchmark::DoNotOptimize(sum);
    });
}

void DotD4_fixed(benchmark::State& state) {
    const auto& in = In().vecD4;
    Run(state, [&] {
        int32_t sum = 0;
        // Multiplies neighbours, so i starts at 1 to keep i - 1 in range. The float version walks
        // the same pairs.
        for (size_t i = 1; i < in.size(); ++i) sum += LogicVector3::DotD4(in[i - 1], in[i]);
        benchmark::DoNotOptimize(sum);
    });
}
void DotD4_float(benchmark::State& state) {
    const auto& in = In().vecF;
    Run(state, [&] {
        float sum = 0;
        for (size_t i = 1; i < in.size(); ++i) sum += in[i - 1].x * in[i].x + in[i - 1].y * in[i].y + in[i - 1].z * in[i].z;
        benchmark::DoNotOptimize(sum);
    });
}

void CrossD4_fixed(benchmark::State& state) {
    const auto& in = In().vecD4;
    Run(state, [&] {
        LogicVector3 sum;
        for (size_t i = 1; i < in.size(); ++i) sum = sum + LogicVector3::CrossD4(in[i - 1], in[i]);
        benchmark::DoNotOptimize(sum);
    });
}
void CrossD4_float(benchmark::State& state) {
    const auto& in = In().vecF;
    Run(state, [&] {
        Vec3f sum{0, 0, 0};
        for (size_t i = 1; i < in.size(); ++i) {
            const Vec3f& a = in[i - 1];
            const Vec3f& b = in[i];
            sum.x += a.y * b.z - a.z * b.y;
            sum.y += a.z * b.x - a.x * b.z;
            sum.z += a.x * b.y - a.y * b.x;
        }
        benchmark::DoNotOptimize(sum);
    });
}

void NormalizeD4_fixed(benchmark::State& state) {
    const auto& in = In().vecD4;
    Run(state, [&] {
        LogicVector3 sum;
        // Taken by value because NormalizeD4 changes the vector in place, while the shared inputs
        // are const and must be the same in each pass.
        for (LogicVector3 v : in) {
            v.NormalizeD4();
            sum = sum + v;
        }
        benchmark::DoNotOptimize(sum);
    });
}
void NormalizeD4_float(benchmark::State& state) {
    const auto& in = In().vecF;
    Run(state, [&] {
        Vec3f sum{0, 0, 0};
        for (Vec3f v : in) {
            const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            // A zero vector would give 0 / 0, and one NaN would spoil the sum; vectors this short
            // add nothing.
            if (len > 1e-5f) {
                sum.x += v.x / len;
                sum.y += v.y / len;
                sum.z += v.z / len;
            }
        }
        benchmark::DoNotOptimize(sum);
    });
}

// The function name becomes the benchmark's name, and PrintRatios finds a pair by the endings
// _fixed and _float. A new pair needs both functions registered and its stem in kOperations.
BENCHMARK(SinD4_fixed);
BENCHMARK(SinD4_float);
BENCHMARK(AcosD4_fixed);
BENCHMARK(AcosD4_float);
BENCHMARK(SqrtD4_fixed);
BENCHMARK(SqrtD4_float);
BENCHMARK(DotD4_fixed);
BENCHMARK(DotD4_float);
BENCHMARK(CrossD4_fixed);
BENCHMARK(CrossD4_float);
BENCHMARK(NormalizeD4_fixed);
BENCHMARK(NormalizeD4_float);

const char* const kOperations[] = {"SinD4", "AcosD4", "SqrtD4", "DotD4", "CrossD4", "NormalizeD4"};

// Fixed time against float time for each pair that ran.
void PrintRatios(const bench::MedianTimes& times) {
    std::printf("\n%-14s %14s %14s   %s (%s)\n", "operation", "fixed (ns)", "float (ns)", "comparison", times.Kind());
    // A std::string, not a const char*, so that the endings can be added with +.
    for (const std::string op : kOperations) {
        const auto fixed = times.Nanoseconds(op + "_fixed");
        const auto other = times.Nanoseconds(op + "_float");
        // A filter may have left out one side or both; such a pair gets no row. The checks for
        // zero keep a meaningless ratio out of the table.
        if (!fixed || !other || *fixed <= 0 || *other <= 0) continue;
        // These are times per pass: 40960 ns means about 10 ns for each of the 4096 inputs.
        std::printf("%-14s %14.1f %14.1f   %s\n", op.c_str(), *fixed, *other,
                    bench::Compare("fixed", *fixed, "float", *other).c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // PrintRatios is handed over as a callback, as it can only work on times that have already
    // been collected.
    return bench::RunThenReport(argc, argv, "each fixed-point operation against its float counterpart", PrintRatios);
}
