// Quenmar's engine and muparser side by side on one expression set: compile time (setting the
// text and reading the value once, since muparser builds its byte code on the first read),
// evaluation time per read with the variables changed between reads, both for independent reads
// and for reads whose inputs wait for the previous result, and the same arithmetic in plain C++
// as the floor. Before measuring, the program checks that the engines agree on every input set.
#include <benchmark/benchmark.h>
#include <muParser.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "adversarial_cases.h"
#include "expression_set.h"
#include "quenmar/exceptions.h"
#include "quenmar/parser.h"
#include "table_reporter.h"

namespace {

using sbs::TBenchExpression;
using sbs::TInputs;

class TQuenmarReader {
public:
    explicit TQuenmarReader(const TBenchExpression& Expression) {
        FParser.SetExpression(Expression.quenmar);
    }
    void Compile(const TBenchExpression& Expression) { FParser.SetExpression(Expression.quenmar); }
    void Set(const TInputs& V) {
        FParser.SetX(V.x);
        FParser.SetY(V.y);
        FParser.SetT(V.t);
        FParser.SetA(V.a);
        FParser.SetB(V.b);
        FParser.SetC(V.c);
        FParser.SetD(V.d);
    }
    double Read() { return static_cast<double>(FParser.Value()); }

private:
    quenmar::TParser FParser;
};

class TMuparserReader {
public:
    explicit TMuparserReader(const TBenchExpression& Expression) {
        FParser.DefineVar("x", &FInputs.x);
        FParser.DefineVar("y", &FInputs.y);
        FParser.DefineVar("t", &FInputs.t);
        FParser.DefineVar("a", &FInputs.a);
        FParser.DefineVar("b", &FInputs.b);
        FParser.DefineVar("c", &FInputs.c);
        FParser.DefineVar("d", &FInputs.d);
        FParser.SetExpr(Expression.muparser);
    }
    void Set(const TInputs& V) { FInputs = V; }
    double Read() { return FParser.Eval(); }
    mu::Parser& Parser() { return FParser; }

private:
    TInputs FInputs{1, 1, 1, 1, 1, 1, 1};
    mu::Parser FParser;
};

class TNativeReader {
public:
    explicit TNativeReader(const TBenchExpression& Expression) : FNative(Expression.native) {}
    void Set(const TInputs& V) { FInputs = V; }
    double Read() { return FNative(FInputs); }

private:
    double (*FNative)(const TInputs&);
    TInputs FInputs{};
};

// Each input is nudged by the previous result times this factor: too small to change a value,
// but the next read cannot start before the previous one has ended.
constexpr double kFeedback = 1e-30;

template <typename TReader>
void IndependentReads(benchmark::State& State, const TBenchExpression& Expression) {
    TReader reader(Expression);
    const auto& inputs = sbs::InputTable();
    std::size_t next = 0;
    double sum = 0;
    for (auto _ : State) {
        reader.Set(inputs[next++ & (inputs.size() - 1)]);
        sum += reader.Read();
    }
    benchmark::DoNotOptimize(sum);
}

template <typename TReader>
void DependentReads(benchmark::State& State, const TBenchExpression& Expression) {
    TReader reader(Expression);
    const auto& inputs = sbs::InputTable();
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
void CompileQuenmar(benchmark::State& State, const TBenchExpression& Expression) {
    TQuenmarReader reader(Expression);
    reader.Set(sbs::InputTable().front());
    for (auto _ : State) {
        reader.Compile(Expression);
        benchmark::DoNotOptimize(reader.Read());
    }
}

void CompileMuparser(benchmark::State& State, const TBenchExpression& Expression) {
    TMuparserReader reader(Expression);
    reader.Set(sbs::InputTable().front());
    for (auto _ : State) {
        reader.Parser().SetExpr(Expression.muparser);
        benchmark::DoNotOptimize(reader.Read());
    }
}

// Compiles a case that may fail: the error goes to the handler, and the label names the outcome.
void CompileAdversarial(benchmark::State& State, const sbs::TAdversarialCase& Case) {
    quenmar::TParser parser;
    std::string outcome = "compiles";
    parser.OnParserError = [&](quenmar::TCustomParser&, const quenmar::Exception& Error) {
        outcome = Error.Message.substr(0, Error.Message.find('\r'));
    };
    parser.SetExpression(Case.text);
    State.SetLabel(std::to_string(Case.text.size()) + " chars, " + outcome);
    for (auto _ : State) {
        parser.SetExpression(Case.text);
        benchmark::DoNotOptimize(parser.Steps());
    }
}

// Both engines and the floor on every input set: the largest difference relative to the larger
// magnitude (or absolute below 1). Returns false when an expression differs by more than 1e-15.
bool EnginesAgree() {
    bool agree = true;
    std::printf("Agreement of Quenmar, muparser and plain C++ over %zu input sets:\n",
                sbs::InputTable().size());
    for (const TBenchExpression& expression : sbs::ExpressionSet()) {
        TQuenmarReader quenmar(expression);
        TMuparserReader muparser(expression);
        TNativeReader native(expression);
        double worst = 0, worstNative = 0;
        for (const TInputs& v : sbs::InputTable()) {
            quenmar.Set(v);
            muparser.Set(v);
            native.Set(v);
            const double q = quenmar.Read(), m = muparser.Read(), n = native.Read();
            const double scale = std::max({std::fabs(q), std::fabs(m), 1.0});
            worst = std::max(worst, std::fabs(q - m) / scale);
            worstNative = std::max(worstNative, std::fabs(q - n) / scale);
        }
        std::printf("  %s: Quenmar-muparser %.2e, Quenmar-C++ %.2e\n", expression.id.c_str(), worst,
                    worstNative);
        if (worst > 1e-15 || worstNative > 1e-15) agree = false;
    }
    return agree;
}

void RegisterAll() {
    for (const TBenchExpression& e : sbs::ExpressionSet()) {
        benchmark::RegisterBenchmark(("compile/" + e.id + "/quenmar").c_str(), CompileQuenmar, e)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("compile/" + e.id + "/muparser").c_str(), CompileMuparser, e)
            ->Unit(benchmark::kMicrosecond);
    }
    for (const TBenchExpression& e : sbs::ExpressionSet()) {
        benchmark::RegisterBenchmark(("independent/" + e.id + "/quenmar").c_str(),
                                     IndependentReads<TQuenmarReader>, e);
        benchmark::RegisterBenchmark(("independent/" + e.id + "/muparser").c_str(),
                                     IndependentReads<TMuparserReader>, e);
        benchmark::RegisterBenchmark(("independent/" + e.id + "/native").c_str(),
                                     IndependentReads<TNativeReader>, e);
        benchmark::RegisterBenchmark(("dependent/" + e.id + "/quenmar").c_str(),
                                     DependentReads<TQuenmarReader>, e);
        benchmark::RegisterBenchmark(("dependent/" + e.id + "/muparser").c_str(),
                                     DependentReads<TMuparserReader>, e);
        benchmark::RegisterBenchmark(("dependent/" + e.id + "/native").c_str(),
                                     DependentReads<TNativeReader>, e);
    }
    for (const sbs::TAdversarialCase& c : sbs::AdversarialCases())
        benchmark::RegisterBenchmark(("adversarial/" + c.id + "/quenmar").c_str(),
                                     CompileAdversarial, c)
            ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
    if (!EnginesAgree()) {
        std::fprintf(stderr, "The engines disagree; nothing measured.\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RegisterAll();
    sbs::TTableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
