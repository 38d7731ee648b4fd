// Bulk reads: one compiled expression read for a whole column of input sets, Quenmar's ReadRows
// against muparser's bulk mode (one thread), items being rows; and Quenmar's rows split between
// two threads against one.
#include "bulk_bench.h"

#include <muParser.h>

#include <string>
#include <vector>

#include "quenmar/parser.h"

// muparser's bulk mode runs on OpenMP's threads; the comparison is of one thread each.
extern "C" void omp_set_num_threads(int);

namespace sbs {

namespace {

// The input table repeated to Rows rows, one column per variable.
struct TColumns {
    explicit TColumns(std::size_t Rows) {
        const auto& inputs = InputTable();
        // The table has 1024 input sets, so 100,000 rows are 97 full passes and the first 672 sets
        // once more.
        for (std::size_t i = 0; i < Rows; ++i) {
            const TInputs& v = inputs[i % inputs.size()];
            x.push_back(v.x), y.push_back(v.y), t.push_back(v.t), a.push_back(v.a);
            b.push_back(v.b), c.push_back(v.c), d.push_back(v.d);
        }
    }
    std::vector<double> x, y, t, a, b, c, d;
};

void QuenmarBulk(benchmark::State& State, const TBenchExpression& Expression, std::size_t Rows,
                 unsigned Threads) {
    // The columns are filled and the text is set before the loop, so neither is part of the
    // measured time.
    const TColumns columns(Rows);
    quenmar::TParser parser;
    parser.SetExpression(Expression.quenmar);
    // Each entry holds a bare pointer into a column, so the columns must outlive the reads and
    // must not grow once this list is made.
    const std::vector<quenmar::TRowInput> inputs = {
        {"X", columns.x.data()}, {"Y", columns.y.data()}, {"T", columns.t.data()},
        {"A", columns.a.data()}, {"B", columns.b.data()}, {"C", columns.c.data()},
        {"D", columns.d.data()}};
    std::vector<double> results(Rows);
    std::vector<quenmar::TRowFault> faults;
    for (auto _ : State) {
        parser.ReadRows(inputs, Rows, results.data(), faults, Threads);
        benchmark::DoNotOptimize(results.data());
    }
    // Checked once after the loop to keep the test out of the timing; a faulted row marks the
    // benchmark as failed, so its time is not reported as a result.
    if (!faults.empty()) State.SkipWithError("a row faulted");
    // Counting rows, not calls, makes the rate comparable between engines: 50 iterations of
    // 100,000 rows are 5,000,000 items.
    State.SetItemsProcessed(static_cast<std::int64_t>(State.iterations() * Rows));
}

void MuparserBulk(benchmark::State& State, const TBenchExpression& Expression, std::size_t Rows) {
    omp_set_num_threads(1);
    // Not const, unlike in QuenmarBulk, because DefineVar takes pointers to writable doubles. In
    // bulk mode muparser treats each pointer as the start of an array, so every column needs at
    // least Rows values.
    TColumns columns(Rows);
    mu::Parser parser;
    parser.DefineVar("x", columns.x.data());
    parser.DefineVar("y", columns.y.data());
    parser.DefineVar("t", columns.t.data());
    parser.DefineVar("a", columns.a.data());
    parser.DefineVar("b", columns.b.data());
    parser.DefineVar("c", columns.c.data());
    parser.DefineVar("d", columns.d.data());
    // This only stores the text. The byte code is built by the first Eval, so the first iteration
    // carries that cost too.
    parser.SetExpr(Expression.muparser);
    std::vector<double> results(Rows);
    for (auto _ : State) {
        // The row count is an int in muparser's interface, so Rows has to stay within its range.
        parser.Eval(results.data(), static_cast<int>(Rows));
        benchmark::DoNotOptimize(results.data());
    }
    State.SetItemsProcessed(static_cast<std::int64_t>(State.iterations() * Rows));
}

// Single reads of one expression over the input table's x, the items being reads.
void QuenmarSingle(benchmark::State& State, const std::string& Text) {
    const auto& inputs = InputTable();
    quenmar::TParser parser;
    parser.SetExpression(Text);
    std::size_t i = 0;
    for (auto _ : State) {
        // Only x is set, so this loop suits expressions that use no other variable.
        parser.SetX(inputs[i].x);
        benchmark::DoNotOptimize(parser.Value());
        // Wraps by comparison, so unlike the masked loops in engines.h it works for a table of any
        // non-zero size.
        if (++i == inputs.size()) i = 0;
    }
    State.SetItemsProcessed(static_cast<std::int64_t>(State.iterations()));
}

}  // namespace

void RegisterConstantSteps() {
    constexpr std::size_t kRows = 100'000;
    // One literal's multiplication, and a product whose factor is a constant computation.
    static const TBenchExpression shapes[] = {{"x1", "x*1", "", "", "", nullptr},
                                              {"sin90", "SIN(90*2*PI/360)*x", "", "", "", nullptr}};
    // The two bodies read only the quenmar spelling, which is why the other spellings and the
    // native function are left unfilled.
    for (const TBenchExpression& e : shapes) {
        benchmark::RegisterBenchmark(("constants/" + e.id + "/single").c_str(),
                                     [](benchmark::State& s, const TBenchExpression& x) {
                                         QuenmarSingle(s, x.quenmar);
                                     },
                                     e);
        benchmark::RegisterBenchmark(
            ("constants/" + e.id + "/bulk").c_str(),
            [](benchmark::State& s, const TBenchExpression& x) { QuenmarBulk(s, x, kRows, 1); }, e)
            ->Unit(benchmark::kMicrosecond);
    }
}

void RegisterBulkReads() {
    // As constexpr values these can be used inside the lambdas without a capture, which lets the
    // bulk lambdas stay captureless.
    constexpr std::size_t kRows = 100'000, kThreadRows = 1'000'000;
    for (const TBenchExpression& e : ExpressionSet()) {
        benchmark::RegisterBenchmark(
            ("bulk/" + e.id + "/quenmar").c_str(),
            [](benchmark::State& s, const TBenchExpression& x) { QuenmarBulk(s, x, kRows, 1); }, e)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(
            ("bulk/" + e.id + "/muparser").c_str(),
            [](benchmark::State& s, const TBenchExpression& x) { MuparserBulk(s, x, kRows); }, e)
            ->Unit(benchmark::kMicrosecond);
    }
    for (const TBenchExpression& e : ExpressionSet()) {
        // The thread comparison runs on this one expression, under the names
        // bulk-threads/L02/quenmar-1 and quenmar-2. Wall-clock time is used because the calling
        // thread's CPU time would leave out work done on a second thread.
        if (e.id != "L02") continue;
        for (const unsigned threads : {1u, 2u})
            benchmark::RegisterBenchmark(
                ("bulk-threads/" + e.id + "/quenmar-" + std::to_string(threads)).c_str(),
                [threads](benchmark::State& s, const TBenchExpression& x) {
                    // The lambda runs long after the registering loop has ended, so threads is
                    // captured by value.
                    QuenmarBulk(s, x, kThreadRows, threads);
                },
                e)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
}

}  // namespace sbs
