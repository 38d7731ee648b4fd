#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "expression_set.h"

namespace sbs {

// One engine of the comparison: the name it carries in benchmark names ("<group>/<id>/<name>")
// and the routines that measure it. Each engine lives in its own translation unit, so that a peer's
// headers (ExprTk's takes a minute to compile) are seen by nobody else.
struct TEngine {
    std::string name;
    // Sets the text and reads the value once per iteration.
    void (*compile)(benchmark::State&, const TBenchExpression&) = nullptr;
    // Reads the value with the variables changed between reads.
    void (*independent)(benchmark::State&, const TBenchExpression&) = nullptr;
    // The same, each input nudged by the previous result, so reads cannot overlap.
    void (*dependent)(benchmark::State&, const TBenchExpression&) = nullptr;
    // The value at every input set of InputTable(); raises std::runtime_error when the engine
    // cannot compile the expression.
    std::vector<double> (*values)(const TBenchExpression&) = nullptr;
};

// Quenmar as it reads by default (machine code once a list has been read often), and Quenmar
// interpreting every read.
TEngine QuenmarEngine();
TEngine InterpreterEngine();
TEngine MuparserEngine();
TEngine NativeEngine();
#ifdef QUENMAR_BENCH_EXPRTK
TEngine ExprtkEngine();
#endif
#ifdef QUENMAR_BENCH_TINYEXPR
TEngine TinyexprEngine();
#endif

// Each input is nudged by the previous result times this factor: too small to change a value,
// but the next read cannot start before the previous one has ended.
constexpr double kFeedback = 1e-30;

// The measuring loops, shared by every engine. A reader is built from the expression and offers
// Set(TInputs), Read() and Compile(expression).
template <typename TReader>
void IndependentReads(benchmark::State& State, const TBenchExpression& Expression) {
    TReader reader(Expression);
    const auto& inputs = InputTable();
    std::size_t next = 0;
    for (auto _ : State) {
        reader.Set(inputs[next++ & (inputs.size() - 1)]);
        // Each value is only kept, not summed: no vector register survives the call, so a sum
        // lives on the stack and chains every read to the one before through a store and a load
        // (about 9 cycles here), a floor that hid every engine faster than that.
        benchmark::DoNotOptimize(reader.Read());
    }
}

template <typename TReader>
void DependentReads(benchmark::State& State, const TBenchExpression& Expression) {
    TReader reader(Expression);
    const auto& inputs = InputTable();
    std::size_t next = 0;
    double previous = 0;
    for (auto _ : State) {
        TInputs v = inputs[next++ & (inputs.size() - 1)];
        const double nudge = previous * kFeedback;
        v = {v.x + nudge, v.y + nudge, v.t + nudge, v.a + nudge,
             v.b + nudge, v.c + nudge, v.d + nudge};
        reader.Set(v);
        previous = reader.Read();
    }
    benchmark::DoNotOptimize(previous);
}

// The variables hold the first input set, inside every function's domain.
template <typename TReader>
void CompileAndRead(benchmark::State& State, const TBenchExpression& Expression) {
    TReader reader(Expression);
    reader.Set(InputTable().front());
    for (auto _ : State) {
        reader.Compile(Expression);
        benchmark::DoNotOptimize(reader.Read());
    }
}

// Compiles once more first, so the check also covers the compile that the loop above repeats.
template <typename TReader>
std::vector<double> ValuesOf(const TBenchExpression& Expression) {
    TReader reader(Expression);
    if constexpr (requires { reader.Compile(Expression); }) reader.Compile(Expression);
    std::vector<double> values;
    values.reserve(InputTable().size());
    for (const TInputs& v : InputTable()) {
        reader.Set(v);
        values.push_back(reader.Read());
    }
    return values;
}

template <typename TReader>
TEngine EngineOf(std::string Name) {
    return {std::move(Name), CompileAndRead<TReader>, IndependentReads<TReader>,
            DependentReads<TReader>, ValuesOf<TReader>};
}

}  // namespace sbs
