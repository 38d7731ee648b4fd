// Compiling expressions: chains of every operator, deep nesting, long literals and names. A line
// of up to 10,000 characters should compile, or fail, in well under 50 ms, and a chain of 30
// left-grouping operators in well under 1 ms.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "quenmar/exceptions.h"
#include "quenmar/parser.h"

namespace {

using quenmar::TParser;

std::string Repeat(const std::string& Text, std::size_t Count) {
    std::string result;
    result.reserve(Text.size() * Count);
    for (std::size_t i = 0; i < Count; ++i) result += Text;
    return result;
}

// Operand, then Operator and Operand again until the line is about Length characters long.
std::string Chain(const std::string& Operator, std::size_t Length,
                  const std::string& Operand = "1") {
    return Operand + Repeat(Operator + Operand,
                            (Length - Operand.size()) / (Operator.size() + Operand.size()));
}

std::string ChainOf(const std::string& Operator, std::size_t Count) {
    return "1" + Repeat(Operator + "1", Count);
}

std::string Nested(const std::string& Open, const std::string& Inner, const std::string& Close,
                   std::size_t Length) {
    const std::size_t count = (Length - Inner.size()) / (Open.size() + Close.size());
    return Repeat(Open, count) + Inner + Repeat(Close, count);
}

// A random, mostly valid expression of about Length characters.
std::string Mixed(std::size_t Length, unsigned Seed) {
    static const char* const operators[] = {"+", "-", "*", "/", "DIV", "MOD", "^"};
    static const char* const operands[] = {"1",      "X",        "2.5",   "PI",
                                           "SIN(X)", "MAX(1,Y)", "(1-X)", "-3"};
    std::mt19937 random(Seed);
    std::string text = "X";
    while (text.size() < Length) {
        text += operators[random() % std::size(operators)];
        text += operands[random() % std::size(operands)];
    }
    return text;
}

const std::string kLongName = "V" + std::string(9999, 'A');

// Compiles Text with Parser on every iteration; the label says how the compile ends.
void CompileEachIteration(benchmark::State& State, TParser& Parser, const std::string& Text) {
    std::string outcome = "compiles";
    Parser.OnParserError = [&](quenmar::TCustomParser&, const quenmar::Exception& Error) {
        outcome = Error.Message.substr(0, Error.Message.find('\r'));
    };
    Parser.SetExpression(Text);
    State.SetLabel(std::to_string(Text.size()) + " chars, " + outcome);
    for (auto _ : State) {
        Parser.SetExpression(Text);
        benchmark::DoNotOptimize(Parser.Steps());
    }
}

// Compiles Text in a parser that knows a long name and names holding operator words.
void Compile(benchmark::State& State, const std::string& Text) {
    TParser parser;
    parser.AssignVariable(kLongName, 1);
    parser.AssignVariable("MODE", 1);  // names holding an operator word
    parser.AssignVariable("DIVE", 1);
    parser.AssignVariable("AMOD", 1);
    CompileEachIteration(State, parser, Text);
}

}  // namespace

// Thirty operators: the literal search would need some billions of routine calls for the
// left-grouping ones.
BENCHMARK_CAPTURE(Compile, chain30_minus, ChainOf("-", 30))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Compile, chain30_slash, ChainOf("/", 30))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Compile, chain30_div, ChainOf("DIV", 30))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Compile, chain30_mod, ChainOf("MOD", 30))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Compile, chain20_minus, ChainOf("-", 20))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Compile, typical_line, std::string("x=1+2*sin(0.7)").substr(2))
    ->Unit(benchmark::kMicrosecond);

// Lines of about 10,000 characters.
BENCHMARK_CAPTURE(Compile, long_plus, Chain("+", 10000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, long_minus, Chain("-", 10000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, long_times, Chain("*", 10000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, long_slash, Chain("/", 10000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, long_div, Chain("DIV", 10000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, long_mod, Chain("MOD", 10000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, long_caret, Chain("^", 10000, "2"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, long_minus_unknown_end, Chain("-", 9998) + "-Z")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, long_plus_trailing, Chain("+", 9999) + "+")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, long_times_signs, Chain("*-", 10000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, long_e_plus, Chain("+", 10000, "E"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, long_exponent_minus, Chain("-", 10000, "1E-5"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, long_minus_large_literal, "1E308-" + Chain("-", 9994))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, long_minus_overflowing_literal_unread, "Z+(1E400)" + Chain("-", 9991))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, long_mod_name_holding_mod, Chain("MOD", 9992) + "MODE")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, long_bracketed_minus, Chain("-", 10000, "(1-X)"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, long_mixed, Mixed(10000, 1))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, long_mixed_other, Mixed(10000, 2))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, brackets_5000, Nested("(", "1", ")", 10001))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, brackets_10000, Nested("(", "1", ")", 20001))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, brackets_of_sums, Nested("(1+", "1", ")", 10000))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, brackets_of_differences, Nested("(", "1", "-1)", 10000))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, nested_calls, Nested("SIN(", "1", ")", 10000))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, nested_two_argument_calls, Nested("MAX(1,", "1", ")", 10000))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, long_number, std::string(10000, '1'))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, long_fraction, "0." + std::string(9997, '0') + "1")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, long_numbers_minus, Chain("-", 10000, std::string(300, '9')))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, long_name, kLongName)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, long_unknown_name, std::string(10000, 'Q'))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, long_commas, "MAX(" + Chain(",", 9994) + ")")
    ->Unit(benchmark::kMillisecond);

// The shapes of long lines whose cost once grew faster than the line: an unknown name and a
// literal beyond the double range among many operators, at the sizes where they were slow.
BENCHMARK_CAPTURE(Compile, sum_unknown_overflow_8k,
                  Repeat("1+", 2000) + "Q+1E400+" + Repeat("1+", 2000) + "1")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, sum_ending_unknown_overflow_40k, Repeat("1+", 20000) + "Q+1E400")
    ->Unit(benchmark::kMillisecond);

// A megabyte of each shape, a few iterations each.
constexpr std::size_t kMegabyte = 1 << 20;
BENCHMARK_CAPTURE(Compile, mb_plus, Chain("+", kMegabyte))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(Compile, mb_minus, Chain("-", kMegabyte))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(Compile, mb_mixed_brackets, Chain("-", kMegabyte, "(1+X*2)"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(Compile, mb_minus_overflow_middle,
                  Chain("-", kMegabyte / 2) + "-1E400-" + Chain("-", kMegabyte / 2))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// An unknown name and a literal that raises in the middle of a megabyte: which the search meets
// first decides between the refusal and the fault.
BENCHMARK_CAPTURE(Compile, mb_sum_unknown_overflow_middle,
                  Repeat("1+", kMegabyte / 4) + "Q+1E400+" + Repeat("1+", kMegabyte / 4) + "1")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(Compile, mb_sum_ending_unknown_overflow, Repeat("1+", kMegabyte / 2) + "Q+1E400")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(Compile, mb_product_unknown_wide_literal_middle,
                  Repeat("1*", kMegabyte / 4) + "Q*2E308X*" + Repeat("1*", kMegabyte / 4) + "1")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(Compile, mb_sum_overflow_before_unknown,
                  Repeat("1+", kMegabyte / 4) + "1E400+Q+" + Repeat("1+", kMegabyte / 4) + "1")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(Compile, mb_product_overflow_before_unknown,
                  Repeat("1*", kMegabyte / 4) + "1E400*Q*" + Repeat("1*", kMegabyte / 4) + "1")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(Compile, mb_mod_name_holding_mod, Chain("MOD", kMegabyte) + "MODE")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(Compile, mb_bracketed_overflow_after_unknown,
                  "Z+(1E400)" + Repeat("-1", kMegabyte / 2))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The shapes of issue-sized lines that once grew faster than the line, each at 10 KB, 100 KB and
// 1 MB: names beginning or ending with DIV or MOD, brackets nested around a literal that raises,
// and lines linear already whose constant mattered at a megabyte.
std::string Joined(const std::string& Piece, const std::string& Between, std::size_t Length) {
    std::string text = Piece;
    while (text.size() + Between.size() + Piece.size() <= Length) text += Between + Piece;
    return text;
}

const struct {
    const char* Name;
    std::string (*Make)(std::size_t Length);
} kGrowthShapes[] = {
    {"mode_sums", [](std::size_t L) { return Joined("(MODE+1)", "+", L); }},
    {"dive_sums", [](std::size_t L) { return Joined("(DIVE+1)", "+", L); }},
    {"amod_chain", [](std::size_t L) { return Repeat("AMOD", L / 4) + "A"; }},
    {"brackets_overflow_sums", [](std::size_t L) { return Nested("(", "1E400", "+1)", L); }},
    {"products_differences_overflow",
     [](std::size_t L) { return Nested("X*(Y-(", "2E308", "))", L); }},
    {"brackets_wide_exponent_sums", [](std::size_t L) { return Nested("(", "X^1E10", "+1)", L); }},
    {"empty_brackets", [](std::size_t L) { return Nested("(", "", ")", L); }},
    {"calls_overflow", [](std::size_t L) { return Nested("SIN(", "1E400", ")", L); }},
    {"overflow_plus_ones", [](std::size_t L) { return "1E400" + Repeat("+1", L / 2); }},
    {"one_plus_brackets_overflow",
     [](std::size_t L) { return "1+" + Nested("(", "1E400", ")", L); }},
    {"wide_literal_names", [](std::size_t L) { return Repeat("2E308X", L / 6); }},
    {"xdivy_run", [](std::size_t L) { return Repeat("XDIVY", L / 5) + "X"; }},
};

// A worksheet of Count lines "NAMEk=k": each line's number compiled, then its name assigned, as
// the Compute command does; names holding MOD should cost what other names cost.
void WorksheetOfNames(benchmark::State& State, const std::string& Prefix, int Count) {
    for (auto _ : State) {
        TParser parser;
        for (int k = 1; k <= Count; ++k) {
            parser.SetExpression(std::to_string(k));
            parser.AssignVariable(Prefix + std::to_string(k), static_cast<double>(parser.Value()));
        }
    }
}

[[maybe_unused]] const bool kGrowthRegistered = [] {
    for (const auto& shape : kGrowthShapes) {
        for (const std::size_t length : {std::size_t{10000}, std::size_t{100000}, kMegabyte}) {
            const std::string name =
                std::string("growth_") + shape.Name + "/" + std::to_string(length / 1000) + "k";
            benchmark::RegisterBenchmark(name.c_str(), Compile, shape.Make(length))
                ->Unit(benchmark::kMillisecond)
                ->Iterations(length == kMegabyte ? 2 : 20);
        }
    }
    for (const char* prefix : {"V", "MOD"})
        benchmark::RegisterBenchmark((std::string("worksheet_300k_names_") + prefix).c_str(),
                                     WorksheetOfNames, std::string(prefix), 300000)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    return true;
}();

// A parser's raised limits (1,000 levels, 10,000 steps a level, as an embedder sets them for long
// formulas): texts a thousand levels deep of each kind, and the widest balanced sum the limits
// take, compile in time linear in the text.
void CompileRaised(benchmark::State& State, const std::string& Text) {
    TParser parser;
    parser.SetLimits({1000, 10000});
    CompileEachIteration(State, parser, Text);
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * Text.size()));
}

std::string BalancedSum(int Depth) {
    if (Depth == 0) return "X";
    const std::string half = BalancedSum(Depth - 1);
    return "(" + half + "+" + half + ")";
}

BENCHMARK_CAPTURE(CompileRaised, levels1000_sum, ChainOf("+", 1000))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CompileRaised, levels1000_minus, ChainOf("-", 1000))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CompileRaised, levels1000_calls, Nested("SIN(", "X", ")", 5 * 1000 + 1))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CompileRaised, levels1000_two_argument_calls,
                  Nested("MAX(X,", "1", ")", 7 * 1000 + 1))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CompileRaised, levels1000_bracketed_sums, Nested("(X+", "1", ")", 4 * 1000 + 1))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CompileRaised, levels1001_refused, ChainOf("+", 1001))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CompileRaised, balanced_8192_terms, BalancedSum(13))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CompileRaised, balanced_16384_refused, BalancedSum(14) + "+" + BalancedSum(14))
    ->Unit(benchmark::kMicrosecond);

// Lines that call no added function, and one that does, with 10,000 functions added: the tables'
// hash index keeps the lines' compile where it is without them.
void CompileWithAddedFunctions(benchmark::State& State, const std::string& Text, int Count) {
    TParser parser;
    for (int i = 0; i < Count; ++i)
        parser.AddFunction1("F" + std::to_string(i), [](long double X) { return X; });
    parser.SetExpression(Text);
    for (auto _ : State) {
        parser.SetExpression(Text);
        benchmark::DoNotOptimize(parser.Steps());
    }
}

BENCHMARK_CAPTURE(CompileWithAddedFunctions, typical_line_none, std::string("1+2*sin(0.7)"), 0);
BENCHMARK_CAPTURE(CompileWithAddedFunctions, typical_line_10000, std::string("1+2*sin(0.7)"),
                  10000);
BENCHMARK_CAPTURE(CompileWithAddedFunctions, mixed_line_none, std::string("x*y+max(t,x)/ln(y)"), 0);
BENCHMARK_CAPTURE(CompileWithAddedFunctions, mixed_line_10000,
                  std::string("x*y+max(t,x)/ln(y)"), 10000);
BENCHMARK_CAPTURE(CompileWithAddedFunctions, calls_added_10000, std::string("F9999(x)+f0(y)"),
                  10000);
