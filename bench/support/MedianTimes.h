#pragma once

// A console reporter that also keeps each benchmark's time, so a program can
// print ratios between benchmarks of the same run once they are done. With
// repetitions the time kept is the median, whether the repetitions are shown
// one by one or only as aggregates; without, it is the median of the runs
// seen (the one run's time, as a rule). Benchmarks are named "name" or
// "name/args", as they were registered. The table is coloured only on a
// terminal, and its header opens with the program's name and what it measures.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// The machine is shared, so a benchmark whose ratio to its anchor is held to
// a goal runs this many times and the median counts: one busy spell moves a
// median less than a mean or a single run.
inline constexpr int kGoalRepetitions = 5;

class MedianTimes : public benchmark::ConsoleReporter {
public:
    // Wall is the clock the table's "Time" column shows; Cpu leaves out the
    // time the process spent waiting or descheduled.
    enum class Clock { Cpu, Wall };

    explicit MedianTimes(std::string title)
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular), title_(std::move(title)) {}

    bool ReportContext(const Context& context) override {
        std::string program = Context::executable_name ? Context::executable_name : "benchmark";
        if (const auto slash = program.rfind('/'); slash != std::string::npos) program.erase(0, slash + 1);
        GetErrorStream() << program << ": " << title_ << "\n";
        return ConsoleReporter::ReportContext(context);
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.error_occurred) continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
            const double toNs = 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const Times times{run.GetAdjustedCPUTime() * toNs, run.GetAdjustedRealTime() * toNs};
            if (run.run_type == Run::RT_Iteration) {
                single_[name].push_back(times);
            } else if (run.aggregate_name == "median") {
                medians_[name] = times;
            } else {
                continue;
            }
            for (const auto& [counter, value] : run.counters) counters_[name][counter] = value.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Nanoseconds per iteration, or nothing when the benchmark did not run.
    std::optional<double> Nanoseconds(const std::string& name, Clock clock = Clock::Cpu) const {
        const auto pick = [clock](const Times& t) { return clock == Clock::Cpu ? t.cpu : t.wall; };
        if (const auto m = medians_.find(name); m != medians_.end()) return pick(m->second);
        const auto s = single_.find(name);
        if (s == single_.end() || s->second.empty()) return std::nullopt;
        std::vector<double> times;
        for (const auto& t : s->second) times.push_back(pick(t));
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
    struct Times {
        double cpu;
        double wall;
    };

    std::string title_;
    std::map<std::string, std::vector<Times>> single_;
    std::map<std::string, Times> medians_;
    std::map<std::string, std::map<std::string, double>> counters_;
};

// Two times of the same work as a sentence that names the faster side:
// "A is 1.67x as fast as B" or "A takes 1.67x as long as B".
inline std::string Compare(const std::string& a, double aNs, const std::string& b, double bNs) {
    char factor[32];
    std::snprintf(factor, sizeof factor, "%.2fx", aNs <= bNs ? bNs / aNs : aNs / bNs);
    return aNs <= bNs ? a + " is " + factor + " as fast as " + b : a + " takes " + factor + " as long as " + b;
}

// A goal for Compare's first side: at least `factor` times as fast as the second.
inline std::string SpeedGoal(double factor) {
    if (factor == 1.0) return " (goal: at least as fast)";
    char text[64];
    std::snprintf(text, sizeof text, " (goal: at least %.2fx as fast)", factor);
    return text;
}

// The main of a benchmark program that prints what it found once every
// benchmark has run: `report(times)` after the usual table, whose header
// names the program and `title`, what it measures.
template <class Report>
int RunThenReport(int argc, char** argv, const char* title, Report report) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianTimes times(title);
    benchmark::RunSpecifiedBenchmarks(&times);
    report(times);
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
