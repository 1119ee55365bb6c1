// What a walk over a listener set costs, each listener behind its gate and
// the set copy on write, against the plain form: a mutex held while the
// listener list is copied, then a walk over the copy. Four listeners, on one
// thread, on four threads that each walk a set of their own, and on four
// threads sharing one set.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "bench/support/MedianTimes.h"
#include "shell/ListenerSet.h"

namespace {

constexpr int kListeners = 4;

struct IListener {
    virtual ~IListener() = default;
    virtual void OnEvent(int value) = 0;
};

struct Counting : IListener {
    long sum = 0;
    void OnEvent(int value) override { benchmark::DoNotOptimize(sum += value); }
};

class PlainSet {
public:
    void Add(IListener* listener) {
        std::lock_guard lock(mutex_);
        items_.push_back(listener);
    }
    template <typename Call>
    void Walk(Call&& call) const {
        std::vector<IListener*> copy;
        {
            std::lock_guard lock(mutex_);
            copy = items_;
        }
        for (IListener* listener : copy) call(*listener);
    }

private:
    mutable std::mutex mutex_;
    std::vector<IListener*> items_;
};

// One set with its listeners, on the heap of the thread that walks it.
template <typename Set>
struct Filled {
    Set set;
    Counting listeners[kListeners];
    Filled() {
        for (auto& listener : listeners) set.Add(&listener);
    }
};

template <typename Set>
void WalkOwnSet(benchmark::State& state) {
    auto filled = std::make_unique<Filled<Set>>();
    for (auto _ : state) filled->set.Walk([](IListener& listener) { listener.OnEvent(1); });
}

template <typename Set>
Filled<Set>& SharedSet() {
    static Filled<Set> filled;
    return filled;
}

template <typename Set>
void WalkSharedSet(benchmark::State& state) {
    auto& filled = SharedSet<Set>();
    for (auto _ : state) filled.set.Walk([](IListener& listener) { listener.OnEvent(1); });
}

// The reporter keys runs by name and arguments, not by thread count, so each
// thread count has a name of its own.
void GatedWalk(benchmark::State& state) { WalkOwnSet<ListenerSet<IListener>>(state); }
void PlainWalk(benchmark::State& state) { WalkOwnSet<PlainSet>(state); }
void GatedWalkOwnSets(benchmark::State& state) { WalkOwnSet<ListenerSet<IListener>>(state); }
void PlainWalkOwnSets(benchmark::State& state) { WalkOwnSet<PlainSet>(state); }
void GatedWalkSharedSet(benchmark::State& state) { WalkSharedSet<ListenerSet<IListener>>(state); }
void PlainWalkSharedSet(benchmark::State& state) { WalkSharedSet<PlainSet>(state); }

constexpr int kThreads = 4;
BENCHMARK(GatedWalk)->Repetitions(bench::kGoalRepetitions);
BENCHMARK(PlainWalk)->Repetitions(bench::kGoalRepetitions);
BENCHMARK(GatedWalkOwnSets)->Threads(kThreads)->Repetitions(bench::kGoalRepetitions);
BENCHMARK(PlainWalkOwnSets)->Threads(kThreads)->Repetitions(bench::kGoalRepetitions);
BENCHMARK(GatedWalkSharedSet)->Threads(kThreads)->Repetitions(bench::kGoalRepetitions);
BENCHMARK(PlainWalkSharedSet)->Threads(kThreads)->Repetitions(bench::kGoalRepetitions);

void PrintRatios(const bench::MedianTimes& times) {
    struct Case {
        const char* what;
        const char* gated;
        const char* plain;
        bool goal;
    };
    const Case cases[] = {
        {"one thread", "GatedWalk", "PlainWalk", true},
        {"4 threads, each on a set of its own", "GatedWalkOwnSets", "PlainWalkOwnSets", true},
        {"4 threads on one shared set", "GatedWalkSharedSet", "PlainWalkSharedSet", false},
    };
    std::printf("%d listeners, CPU time per walk (%s):\n", kListeners, times.Kind());
    for (const Case& c : cases) {
        const auto gated = times.Nanoseconds(c.gated);
        const auto plain = times.Nanoseconds(c.plain);
        if (!gated || !plain || *plain <= 0) continue;
        std::printf("  %s: %s%s\n", c.what, bench::Compare("the gated walk", *gated, "a plain mutex + copy", *plain).c_str(),
                    c.goal ? " (goal: at most 2.50x as long)" : "");
    }
}

}  // namespace

int main(int argc, char** argv) {
    return bench::RunThenReport(argc, argv, "walking a listener set against a plain mutex and a copied vector",
                                PrintRatios);
}
