// Quenmar's engine side by side with muparser, and with ExprTk and TinyExpr when the build is
// pointed at their sources, on one expression set: compile time (setting the text and reading the
// value once, since muparser builds its byte code on the first read), evaluation time per read
// with the variables changed between reads, both for independent reads and for reads whose inputs
// wait for the previous result, and the same arithmetic in plain C++ as the floor. Before
// measuring, the program checks that every engine agrees with Quenmar on every input set.
#include <benchmark/benchmark.h>
#include <muParser.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "adversarial_cases.h"
#include "bulk_bench.h"
#include "engines.h"
#include "expression_set.h"
#include "quenmar/exceptions.h"
#include "quenmar/parser.h"
#include "table_reporter.h"

namespace sbs {

namespace {

// Quenmar with machine code after the tiering threshold (the default), or interpreting every read.
template <quenmar::TMachineCodeUse Use>
class TQuenmarReader {
public:
    explicit TQuenmarReader(const TBenchExpression& Expression) {
        FParser.SetMachineCode(Use);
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
    quenmar::TParser& Parser() { return FParser; }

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
    void Compile(const TBenchExpression& Expression) { FParser.SetExpr(Expression.muparser); }
    void Set(const TInputs& V) { FInputs = V; }
    double Read() { return FParser.Eval(); }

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

}  // namespace

TEngine QuenmarEngine() {
    return EngineOf<TQuenmarReader<quenmar::TMachineCodeUse::Tiered>>("quenmar");
}
TEngine InterpreterEngine() {
    return EngineOf<TQuenmarReader<quenmar::TMachineCodeUse::Off>>("interpreter");
}
TEngine MuparserEngine() { return EngineOf<TMuparserReader>("muparser"); }

// Plain C++ has nothing to compile.
TEngine NativeEngine() {
    return {"native", nullptr, IndependentReads<TNativeReader>, DependentReads<TNativeReader>,
            ValuesOf<TNativeReader>};
}

}  // namespace sbs

namespace {

using sbs::TBenchExpression;
using sbs::TEngine;

// Every engine that this build measures, Quenmar first.
std::vector<TEngine> Engines() {
    std::vector<TEngine> engines = {sbs::QuenmarEngine(), sbs::InterpreterEngine(),
                                    sbs::MuparserEngine()};
#ifdef QUENMAR_BENCH_EXPRTK
    engines.push_back(sbs::ExprtkEngine());
#endif
#ifdef QUENMAR_BENCH_TINYEXPR
    engines.push_back(sbs::TinyexprEngine());
#endif
    engines.push_back(sbs::NativeEngine());
    return engines;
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

// Generating a list's machine code: freeing the old code, generating, mapping the pages and
// making them executable, and the one read that does it.
void GenerateMachineCode(benchmark::State& State, const TBenchExpression& Expression) {
    sbs::TQuenmarReader<quenmar::TMachineCodeUse::Off> reader(Expression);
    reader.Set(sbs::InputTable().front());
    quenmar::TParser& parser = reader.Parser();
    for (auto _ : State) {
        parser.SetMachineCode(quenmar::TMachineCodeUse::Off);
        parser.SetMachineCode(quenmar::TMachineCodeUse::Immediate);
        benchmark::DoNotOptimize(parser.Value());
    }
}

// Every engine against Quenmar on every input set: the largest difference relative to the larger
// magnitude (or absolute below 1). Returns false when an engine cannot compile an expression or
// differs by more than 1e-15 on it.
bool EnginesAgree(const std::vector<TEngine>& Engines) {
    bool agree = true;
    std::printf("Agreement with Quenmar over %zu input sets (largest relative difference):\n",
                sbs::InputTable().size());
    for (const TBenchExpression& expression : sbs::ExpressionSet()) {
        const std::vector<double> quenmar = Engines.front().values(expression);
        std::printf("  %s:", expression.id.c_str());
        for (std::size_t e = 1; e < Engines.size(); ++e) {
            try {
                const std::vector<double> other = Engines[e].values(expression);
                double worst = 0;
                for (std::size_t i = 0; i < quenmar.size(); ++i) {
                    const double scale =
                        std::max({std::fabs(quenmar[i]), std::fabs(other[i]), 1.0});
                    worst = std::max(worst, std::fabs(quenmar[i] - other[i]) / scale);
                }
                std::printf(" %s %.2e", Engines[e].name.c_str(), worst);
                if (!(worst <= 1e-15)) agree = false;
            } catch (const std::exception& Error) {
                std::printf(" %s fails (%s)", Engines[e].name.c_str(), Error.what());
                agree = false;
            }
        }
        std::printf("\n");
    }
    return agree;
}

void RegisterAll(const std::vector<TEngine>& Engines) {
    for (const TBenchExpression& e : sbs::ExpressionSet())
        for (const TEngine& engine : Engines)
            if (engine.compile)
                benchmark::RegisterBenchmark(("compile/" + e.id + "/" + engine.name).c_str(),
                                             engine.compile, e)
                    ->Unit(benchmark::kMicrosecond);
    for (const TBenchExpression& e : sbs::ExpressionSet()) {
        for (const TEngine& engine : Engines)
            benchmark::RegisterBenchmark(("independent/" + e.id + "/" + engine.name).c_str(),
                                         engine.independent, e);
        for (const TEngine& engine : Engines)
            benchmark::RegisterBenchmark(("dependent/" + e.id + "/" + engine.name).c_str(),
                                         engine.dependent, e);
    }
    for (const TBenchExpression& e : sbs::ExpressionSet())
        benchmark::RegisterBenchmark(("codegen/" + e.id + "/quenmar").c_str(), GenerateMachineCode,
                                     e)
            ->Unit(benchmark::kMicrosecond);
    sbs::RegisterBulkReads();
    sbs::RegisterConstantSteps();
    for (const sbs::TAdversarialCase& c : sbs::AdversarialCases())
        benchmark::RegisterBenchmark(("adversarial/" + c.id + "/quenmar").c_str(),
                                     CompileAdversarial, c)
            ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<TEngine> engines = Engines();
    if (!EnginesAgree(engines)) {
        std::fprintf(stderr, "The engines disagree; nothing measured.\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RegisterAll(engines);
    sbs::TTableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
