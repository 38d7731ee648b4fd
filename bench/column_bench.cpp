// The results column after one edit: a worksheet of 10,000 lines answered again after a
// one-character change, the kept compiled lines serving every line the edit did not touch.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "quenmar/parser.h"
#include "quenmar/worksheet/results_column.h"

namespace {

constexpr std::size_t kLines = 10000;

// Lines of the forms users write, each assignment reading the one before it.
std::vector<std::string> Worksheet() {
    std::vector<std::string> lines;
    lines.reserve(kLines);
    lines.emplace_back("rate = 1.0001");
    for (std::size_t i = 1; i < kLines; ++i) {
        const std::string n = std::to_string(i), before = std::to_string(i - 1);
        switch (i % 5) {
            case 0:
                lines.push_back("/ part " + n + ": totals");
                break;
            case 1:
                lines.push_back("v" + n + " = " + n + " * rate + sin(0." + n + ")");
                break;
            case 2:
                lines.push_back("w" + n + " = sqrt(v" + before + "^2 + " + n + ") : 0");
                break;
            case 3:
                lines.push_back("max(w" + before + ", " + n + ") - min(rate, 3)");
                break;
            default:
                lines.push_back("ln(" + n + ") * exp(-0.3) + 100 MOD 7");
                break;
        }
    }
    return lines;
}

// One key typed into a line in the middle: each time the line reads differently, so it is
// compiled anew while every other line is kept.
void BM_ResultsColumn10000LinesOneCharacterEdit(benchmark::State& State) {
    std::vector<std::string> lines = Worksheet();
    const quenmar::TColumnStart start = quenmar::ColumnStartOf(quenmar::TParser());
    quenmar::TResultsColumn column;
    std::vector<quenmar::TLineAnswer> answers;
    column.Answer(lines, start, '.', answers);
    std::string& edited = lines[kLines / 2 + 1];
    const std::string original = edited;
    std::size_t typed = 0;
    for (auto _ : State) {
        // The line's first number gets digits typed after it.
        edited = original;
        edited.insert(edited.find(" * "), std::to_string(++typed % 100000));
        column.Answer(lines, start, '.', answers);
        benchmark::DoNotOptimize(answers.data());
    }
    State.counters["compiles"] = static_cast<double>(column.LastCompileCount());
}
BENCHMARK(BM_ResultsColumn10000LinesOneCharacterEdit)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9);

// The first answer: every line compiled.
void BM_ResultsColumn10000LinesFirstAnswer(benchmark::State& State) {
    const std::vector<std::string> lines = Worksheet();
    const quenmar::TColumnStart start = quenmar::ColumnStartOf(quenmar::TParser());
    std::vector<quenmar::TLineAnswer> answers;
    for (auto _ : State) {
        quenmar::TResultsColumn column;
        column.Answer(lines, start, '.', answers);
        benchmark::DoNotOptimize(answers.data());
    }
}
BENCHMARK(BM_ResultsColumn10000LinesFirstAnswer)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace
