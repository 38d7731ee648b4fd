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

// Compiles Text on every iteration; the label says how the compile ends.
void Compile(benchmark::State& State, const std::string& Text) {
    TParser parser;
    parser.AssignVariable(kLongName, 1);
    parser.AssignVariable("MODE", 1);  // a name holding an operator word
    std::string outcome = "compiles";
    parser.OnParserError = [&](quenmar::TCustomParser&, const quenmar::Exception& Error) {
        outcome = Error.Message.substr(0, Error.Message.find('\r'));
    };
    parser.SetExpression(Text);
    State.SetLabel(std::to_string(Text.size()) + " chars, " + outcome);
    for (auto _ : State) {
        parser.SetExpression(Text);
        benchmark::DoNotOptimize(parser.Steps());
    }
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
