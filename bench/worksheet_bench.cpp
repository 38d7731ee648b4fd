// The Compute command over a worksheet of 100,000 lines: cutting old results, stripping blanks,
// compiling and evaluating every line, assigning and formatting the results; and over worksheets
// that assign many distinct names, against the same lines assigning one name.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "quenmar/parser.h"
#include "quenmar/worksheet/compute.h"
#include "quenmar/worksheet/task_file_format.h"

namespace {

constexpr std::size_t kLines = 100000;

// A worksheet of the forms users write, each line carrying an old result to be replaced.
std::vector<std::string> TypicalWorksheet() {
    // clang-format off
    static const char* const forms[] = {
        "x = 1 + 2*sin(0.7) : 0",
        "y=x*10 : 0",
        "rate=y/(x+1) : 0",
        "/ a comment: with a colon",
        "",
        "sqrt(x^2 + y^2) : 0",
        "max(x, y) - min(rate, 3) : 0",
        "x=x+1 : 0",
        "ln(x) * exp(-0.3) : 0",
        "100 DIV 7 + 100 MOD 7 : 0",
    };
    // clang-format on
    std::vector<std::string> lines;
    lines.reserve(kLines);
    for (std::size_t i = 0; i < kLines; ++i) lines.emplace_back(forms[i % std::size(forms)]);
    return lines;
}

// One Compute command with a fresh parser over a copy of Source per iteration, as the batch
// command runs it; the copy is not timed.
void ComputeCopies(benchmark::State& State, const std::vector<std::string>& Source) {
    for (auto _ : State) {
        State.PauseTiming();
        std::vector<std::string> lines = Source;
        State.ResumeTiming();
        quenmar::TParser parser;
        quenmar::ComputeWorksheet(lines, parser, '.');
        benchmark::DoNotOptimize(lines.data());
    }
    State.SetItemsProcessed(static_cast<std::int64_t>(State.iterations() * Source.size()));
}

void ComputeTypicalWorksheet(benchmark::State& State) { ComputeCopies(State, TypicalWorksheet()); }
BENCHMARK(ComputeTypicalWorksheet)->Unit(benchmark::kMillisecond);

// The same worksheet as a task file: split into lines, computed, joined again.
void ComputeTypicalTaskFile(benchmark::State& State) {
    const std::string bytes = quenmar::JoinLines(TypicalWorksheet(), false);
    for (auto _ : State) {
        std::vector<std::string> lines = quenmar::SplitLines(bytes);
        quenmar::TParser parser;
        quenmar::ComputeWorksheet(lines, parser, '.');
        benchmark::DoNotOptimize(quenmar::JoinLines(lines, false));
    }
    State.SetItemsProcessed(static_cast<std::int64_t>(State.iterations() * kLines));
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * bytes.size()));
}
BENCHMARK(ComputeTypicalTaskFile)->Unit(benchmark::kMillisecond);

// N lines "vK=K+1", each assigning a name of its own or all the same name: computing them should
// cost the same either way, and grow linearly with N however many names the table holds.
std::vector<std::string> AssignmentLines(std::size_t Count, bool Distinct) {
    std::vector<std::string> lines;
    lines.reserve(Count);
    for (std::size_t k = 0; k < Count; ++k)
        lines.push_back("v" + std::to_string(Distinct ? k : 0) + "=" + std::to_string(k) + "+1");
    return lines;
}

void ComputeAssignments(benchmark::State& State, bool Distinct) {
    ComputeCopies(State, AssignmentLines(static_cast<std::size_t>(State.range(0)), Distinct));
}
BENCHMARK_CAPTURE(ComputeAssignments, distinct_names, true)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ComputeAssignments, one_name, false)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
