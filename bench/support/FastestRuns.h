#pragma once

// The machine the benchmarks run on is shared, so a benchmark whose ratio to
// its anchor is printed runs several times and the fastest run counts: the
// reporter keeps each one's fastest time (by "name" or "name/args") beside
// printing the usual table.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace benchsupport {

inline double Fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

// Five repetitions and the "min" statistic the reporter reads:
// BENCHMARK(f)->Apply(benchsupport::Repeated).
inline void Repeated(benchmark::internal::Benchmark* b) { b->Repetitions(5)->ComputeStatistics("min", Fastest); }

class FastestRunReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.error_occurred) continue;
            std::string key = run.run_name.function_name;
            if (!run.run_name.args.empty()) key += "/" + run.run_name.args;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min") {
                times_[key] = run.GetAdjustedRealTime();
            } else if (run.run_type == Run::RT_Iteration && run.repetitions <= 1) {
                times_[key] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The fastest time of a benchmark, or 0 when it did not run.
    double Time(const std::string& key) const {
        const auto found = times_.find(key);
        return found == times_.end() ? 0.0 : found->second;
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace benchsupport
