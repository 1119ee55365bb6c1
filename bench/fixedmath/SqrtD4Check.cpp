// Compares MathUtils::SqrtD4 with its ten Newton steps for every input of the
// floor-root range (about 4.3 x 10^9 values), and shows that each bound of the
// range is where the steps first leave the floor root. Exits non-zero on any
// difference. Takes a minute or more; run it once after touching either path.
//
//   sqrt_d4_check [threads]    (at most 8, 8 by default)

#include "fixedmath/MathSqrt.h"
#include "fixedmath/MathUtils.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

using MOBA::MathUtils;
namespace Paths = MOBA::SqrtD4Paths;

namespace {

// An integer root that shares no code with either path.
int64_t ExactRoot(int64_t n) {
    auto s = static_cast<int64_t>(std::sqrt(static_cast<long double>(n)));
    while (s * s > n) --s;
    while ((s + 1) * (s + 1) <= n) ++s;
    return s;
}

struct Tally {
    uint64_t checked = 0;
    uint64_t viaSteps = 0;  // inputs in the range that fall back to the steps
    uint64_t differences = 0;
};

// One slice of the range; prints the first differences it meets.
Tally CheckSlice(int64_t first, int64_t last, std::mutex& printing) {
    Tally t;
    for (int64_t v = first; v <= last; ++v) {
        ++t.checked;
        if (!Paths::InFloorRootRange(v) || Paths::FloorRoot(v) == Paths::kStepsEndAbove) ++t.viaSteps;
        const int64_t fast = MathUtils::SqrtD4(v);
        const int64_t steps = Paths::NewtonSteps(v);
        if (fast != steps) {
            if (++t.differences <= 10) {
                const std::lock_guard lock(printing);
                std::printf("DIFFERENCE at %lld: SqrtD4 %lld, steps %lld\n", static_cast<long long>(v),
                            static_cast<long long>(fast), static_cast<long long>(steps));
            }
        }
    }
    return t;
}

// The steps agree with the floor root at the bound and not just beyond it.
bool BoundIsTight(const char* what, int64_t inside, int64_t outside) {
    const bool in = Paths::NewtonSteps(inside) == ExactRoot(inside * 10000);
    const bool out = Paths::NewtonSteps(outside) != ExactRoot(outside * 10000);
    std::printf("%-26s steps on the floor root at %lld: %s; off it at %lld: %s\n", what,
                static_cast<long long>(inside), in ? "yes" : "NO", static_cast<long long>(outside),
                out ? "yes" : "NO");
    return in && out;
}

}  // namespace

int main(int argc, char** argv) {
    const int threads = std::clamp(argc > 1 ? std::atoi(argv[1]) : 8, 1, 8);
    constexpr int64_t kSlice = int64_t{1} << 24;
    const int64_t first = Paths::kFloorRootFirst;
    const int64_t last = Paths::kFloorRootLast;

    bool tight = true;
    tight &= BoundIsTight("lower bound", first, first - 1);
    tight &= BoundIsTight("upper bound", last, last + 1);
    tight &= BoundIsTight("early stop (below it)", Paths::kEarlyStop - 1, Paths::kEarlyStop);
    tight &= BoundIsTight("early stop (above it)", Paths::kEarlyStop + 1, Paths::kEarlyStop);

    const auto start = std::chrono::steady_clock::now();
    std::atomic<int64_t> next{first};
    std::mutex printing;
    std::vector<Tally> tallies(static_cast<std::size_t>(threads));
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i)
        workers.emplace_back([&, i] {
            Tally& mine = tallies[static_cast<std::size_t>(i)];
            for (;;) {
                const int64_t from = next.fetch_add(kSlice);
                if (from > last) break;
                const Tally t = CheckSlice(from, std::min(last, from + kSlice - 1), printing);
                mine.checked += t.checked;
                mine.viaSteps += t.viaSteps;
                mine.differences += t.differences;
            }
        });
    for (auto& w : workers) w.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    Tally total;
    for (const Tally& t : tallies) {
        total.checked += t.checked;
        total.viaSteps += t.viaSteps;
        total.differences += t.differences;
    }
    std::printf("inputs %lld..%lld: %llu compared (%llu of them by the steps, %llu by the floor root) on %d threads "
                "in %.1f s\n",
                static_cast<long long>(first), static_cast<long long>(last),
                static_cast<unsigned long long>(total.checked), static_cast<unsigned long long>(total.viaSteps),
                static_cast<unsigned long long>(total.checked - total.viaSteps), threads, seconds);
    std::printf("differences: %llu; bounds tight: %s\n", static_cast<unsigned long long>(total.differences),
                tight ? "yes" : "NO");
    return total.differences == 0 && tight ? 0 : 1;
}
