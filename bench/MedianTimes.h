#pragma once

// A console reporter that also keeps each benchmark's CPU time, so a program
// can print ratios between benchmarks of the same run once they are done.
// With repetitions the time kept is the median, whether the repetitions are
// shown one by one or only as aggregates; without, it is the one run's time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

class MedianTimes : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.error_occurred) continue;
            const std::string name = run.run_name.str();
            const double ns = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
            if (run.run_type == Run::RT_Iteration) {
                single_[name].push_back(ns);
            } else if (run.aggregate_name == "median") {
                medians_[name] = ns;
            } else {
                continue;
            }
            for (const auto& [counter, value] : run.counters) counters_[name][counter] = value.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Nanoseconds per iteration, or nothing when the benchmark did not run.
    std::optional<double> Nanoseconds(const std::string& name) const {
        if (const auto m = medians_.find(name); m != medians_.end()) return m->second;
        const auto s = single_.find(name);
        if (s == single_.end() || s->second.empty()) return std::nullopt;
        std::vector<double> times = s->second;
        const auto mid = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
        std::nth_element(times.begin(), mid, times.end());
        return *mid;
    }

    // A counter as last reported for the benchmark (its median with repetitions).
    std::optional<double> Counter(const std::string& name, const std::string& counter) const {
        const auto b = counters_.find(name);
        if (b == counters_.end()) return std::nullopt;
        const auto c = b->second.find(counter);
        if (c == b->second.end()) return std::nullopt;
        return c->second;
    }

    // What the times are: medians of repetitions or single runs.
    const char* Kind() const { return medians_.empty() ? "single runs" : "medians of the repetitions"; }

private:
    std::map<std::string, std::vector<double>> single_;
    std::map<std::string, double> medians_;
    std::map<std::string, std::map<std::string, double>> counters_;
};

}  // namespace bench
