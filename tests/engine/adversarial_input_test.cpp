// Hostile expression texts: megabyte lines, literals of a hundred thousand digits and exponents
// beyond every integer type. Each computes by the rules or fails with its own error; none may
// crash, exhaust the machine stack or run for long.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "quenmar/exceptions.h"
#include "quenmar/parser.h"
#include "support/engine_text.h"
#include "support/formula_texts.h"
#include "support/sanitizer_build.h"

using namespace quenmar;
using test_support::Repeat;

namespace {

constexpr std::size_t kMegabyte = 1 << 20;
// The length of the longest lines. Sanitiser builds run several times slower and check the same
// shapes at an eighth of the size; the normal build checks the full megabyte.
#ifdef QUENMAR_UNDER_SANITIZER
constexpr std::size_t kLongLine = kMegabyte / 8;
#else
constexpr std::size_t kLongLine = kMegabyte;
#endif

// Operands joined by Operator.
std::string Chain(const std::string& First, std::string_view Operator, const std::string& Rest,
                  std::size_t RestCount) {
    std::string text = First;
    for (std::size_t i = 0; i < RestCount; ++i) (text += Operator) += Rest;
    return text;
}

// A literal of Width digits after the point whose exponent cancels them: its value is Value.
std::string LongLiteral(int Value, std::size_t Width) {
    const std::string digits = std::to_string(Value);
    return "0." + std::string(Width - digits.size(), '0') + digits + "E" + std::to_string(Width);
}

// The value of Text compiled by a fresh parser, as "%.17g", or the error class and message.
std::string Outcome(const std::string& Text, bool PascalNumberformat = true) {
    TParser parser;
    parser.SetPascalNumberformat(PascalNumberformat);
    try {
        parser.SetExpression(Text);
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.17g", static_cast<double>(parser.Value()));
        return buffer;
    } catch (const Exception& error) {
        return test_support::FaultText(error);
    }
}

const std::string kTooManyNestings = "ETooManyNestings: Expression contains too many nestings";
const std::string kOverflow = "EOverflow: Floating point overflow";
const std::string kInvalidOp = "EInvalidOp: Invalid floating point operation";
const std::string kSyntaxError = "ESyntaxError: Error parsing expression:\r";

// Megabyte outcomes would flood a failure report; it shows their ends.
std::string Shorten(const std::string& Text) {
    if (Text.size() <= 120) return Text;
    return Text.substr(0, 60) + "...(" + std::to_string(Text.size()) + " bytes)..." +
           Text.substr(Text.size() - 60);
}

struct TCase {
    const char* Shape;
    std::string Text;
    std::string Expected;
};

void ExpectOutcomes(const std::vector<TCase>& Cases, bool PascalNumberformat = true) {
    for (const TCase& c : Cases) {
        const std::string outcome = Outcome(c.Text, PascalNumberformat);
        EXPECT_TRUE(outcome == c.Expected) << c.Shape << "\n  outcome:  " << Shorten(outcome)
                                           << "\n  expected: " << Shorten(c.Expected);
    }
}

}  // namespace

TEST(AdversarialInput, LongChainsFailOnTheNestingLimit) {
    // Every chain nests far more than 20 operations, whichever way it groups. The longest line of
    // the slowest kind for a backtracking search; the other shapes are the same work, shorter.
    const auto chain = [](std::string_view Operator, const char* Operand, std::size_t Length) {
        return Chain(Operand, Operator, Operand, Length / (Operator.size() + 1));
    };
    const std::size_t length = 64 * 1024;
    ExpectOutcomes({
        {"difference", chain("-", "1", kLongLine), kTooManyNestings},
        {"sum", chain("+", "1", length), kTooManyNestings},
        {"product", chain("*", "1", length), kTooManyNestings},
        {"quotient", chain("/", "1", length), kTooManyNestings},
        {"integer quotient", chain("DIV", "7", length), kTooManyNestings},
        {"remainder", chain("MOD", "7", length), kTooManyNestings},
        {"nested calls", Repeat("SIN(", kLongLine / 5) + "1" + Repeat(")", kLongLine / 5),
         kTooManyNestings},
        {"nested negations", Repeat("-(", length / 3) + "1" + Repeat(")", length / 3),
         kTooManyNestings},
    });
}

TEST(AdversarialInput, LongRunsReadAsOneNameOrNumber) {
    const std::size_t words = kLongLine / 3;
    ExpectOutcomes({
        {"unknown name", Repeat("X", kLongLine), kSyntaxError + Repeat("X", kLongLine)},
        // Every MOD inside the run is a split point; the last one leaves an empty right piece.
        {"name of MODs", Repeat("MOD", words), kSyntaxError + Repeat("MOD", words - 1) + "\r"},
        {"digits", Repeat("1", kLongLine), kOverflow},
        {"zeros", Repeat("0", kLongLine), "0"},
        {"leading zeros", Repeat("0", kLongLine - 1) + "7", "7"},
    });
}

TEST(AdversarialInput, LongPowerChainIsNoTerm) {
    // "^" does not chain: the last split tried leaves all but the last exponent on the left.
    const std::size_t powers = kLongLine / 2;
    ExpectOutcomes({{"powers", Chain("2", "^", "2", powers),
                     kSyntaxError + Chain("2", "^", "2", powers - 1) + "\r2"}});
}

TEST(AdversarialInput, LongOperandChainsWithinTheLimitsCompute) {
    // Twenty operations of the left-grouping kinds, the slowest for a backtracking search, on
    // operands that share the longest line (50,000 digits each in the normal build); the values
    // show the grouping as well.
    const std::size_t width = kLongLine / 21;
    const std::string one = LongLiteral(1, width), two = LongLiteral(2, width),
                      seven = LongLiteral(7, width);
    ExpectOutcomes({
        {"difference", Chain(LongLiteral(100, width), "-", one, 20), "80"},
        {"quotient", Chain(LongLiteral(1048576, width), "/", two, 20), "1"},
        {"integer quotient", Chain(LongLiteral(1048577, width), "DIV", two, 20), "1"},
        {"remainder", Chain(LongLiteral(100, width), "MOD", seven, 20), "2"},
        {"sum", Chain(one, "+", one, 20), "21"},
    });
}

TEST(AdversarialInput, HundredThousandDigitLiteralsAreCorrectlyRounded) {
    const std::size_t digits = 100000;
    // 2^53 + 1 lies halfway between two doubles: a last digit far out decides the rounding.
    const std::string halfway = "9007199254740993." + std::string(digits - 17, '0');
    ExpectOutcomes({
        {"integer digits", std::string(digits, '9'), kOverflow},
        {"leading zeros", std::string(digits - 1, '0') + "7", "7"},
        {"fraction digits", "0." + std::string(digits, '3'), "0.33333333333333331"},
        {"negative", "-0." + std::string(digits, '3'), "-0.33333333333333331"},
        {"cancelling exponent", LongLiteral(1, digits), "1"},
        {"cancelling exponent", LongLiteral(25, digits), "25"},
        {"tie", halfway + "0", "9007199254740992"},
        {"tie broken far out", halfway + "1", "9007199254740994"},
        {"tiny", "." + std::string(digits - 1, '0') + "1", "0"},
        {"exponent cancelling integer digits", "1" + std::string(digits - 1, '0') + "E-99999", "1"},
        {"exponent cancelling too little", "1" + std::string(digits - 1, '0') + "E-99000",
         kOverflow},
        {"operand", "2*" + LongLiteral(3, digits) + "+X", "6"},
        {"exponent of ^", "2^" + std::string(digits - 1, '0') + "3", "8"},
        {"overflowing exponent of ^", "2^1" + std::string(digits - 1, '0'), kOverflow},
    });
}

TEST(AdversarialInput, ExponentsBeyondEveryIntegerRangeSaturateNonZeroValues) {
    const std::string huge = "1E99999999999999999999", tiny = "1E-99999999999999999999";
    ExpectOutcomes({
        {"huge", huge, "inf"},
        {"negative huge", "-" + huge, "-inf"},
        {"tiny", tiny, "0"},
        {"zero with a huge exponent", "0E99999999999999999999", "0"},
        {"zero with a huge exponent, times two", "2*0.000E99999999999999999999", "0"},
        {"exponent of 100,000 digits", "1E" + std::string(100000, '9'), "inf"},
        {"infinity times zero", huge + "*0", kInvalidOp},
        {"infinity less infinity", huge + "-" + huge, kInvalidOp},
        {"one over infinity", "1/" + huge, "0"},
        {"sign of the exponent is no operator", tiny + "+1", "1"},
        {"exponent of ^ beyond 32 bits", "2^" + huge, kInvalidOp},
        {"exponent of ^ that vanishes", "2^" + tiny, "1"},
    });
    // The locale reader refuses such literals instead of saturating.
    ExpectOutcomes({{"huge, locale reader", huge, kSyntaxError + huge}}, false);
}

// Long lines with one unknown name or one literal beyond the double range among many operators:
// the search must not grow with the square of the line, and the outcome stays the literal
// search's. A syntax error shows what the last split left: all but the last operand, then it.
TEST(AdversarialInput, LongLinesWithAnUnknownNameOrAnOverflowingLiteralKeepTheirOutcome) {
    const auto lastSplit = [](const std::string& Text, char Operator) {
        const std::size_t at = Text.rfind(Operator);
        return kSyntaxError + Text.substr(0, at) + "\r" + Text.substr(at + 1);
    };
    const std::string sum = Repeat("1+", 2000) + "Q+1E400+" + Repeat("1+", 2000) + "1";
    const std::string product = Repeat("1*", 1500) + "Q*2E308X*" + Repeat("1*", 1500) + "1";
    const std::string sumEnd = Repeat("1+", 20000) + "Q+1E400";
    const std::string bracketed = "Z+(1E400)" + Repeat("-1", 4995);
    const std::string bracketedLong = "Z+(1E400)" + Repeat("-1", kLongLine / 16);
    const std::string half = Repeat("1-", kLongLine / 16);
    ExpectOutcomes({
        {"sum, unknown name and overflow inside", sum, lastSplit(sum, '+')},
        {"product, unknown name and overflowing run inside", product, lastSplit(product, '*')},
        {"sum ending in an unknown name and overflow", sumEnd, lastSplit(sumEnd, '+')},
        {"bracketed overflow after an unknown name", bracketed, lastSplit(bracketed, '-')},
        {"the same, long", bracketedLong, lastSplit(bracketedLong, '-')},
        {"difference chain, overflow inside", half + "1E400-" + half + "1", kOverflow},
        {"sum chain", Repeat("1+", kLongLine / 16) + "1", kTooManyNestings},
    });
    ExpectOutcomes(
        {{"locale reader, exponent signs", Repeat("1E-1*", 2000) + "1", kTooManyNestings}}, false);
}
