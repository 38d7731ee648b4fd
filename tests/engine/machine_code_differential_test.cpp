// Reading a list through its machine code must give what the evaluation routines give: the same
// bits in every result cell, or the same fault class and message from the same step with the
// same cells written before it. Random expressions of every operator, power and function, deep
// and wide, are read both ways over random, special and adversarial operands; then once more with
// every exactness test of the code made to fail, so every step that has one takes its own
// routine and the code is re-entered after it.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <limits>
#include <random>
#include <regex>
#include <span>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "machine_code/machine_code.h"
#include "machine_code/machine_code_constants.h"
#include "quenmar/exceptions.h"
#include "quenmar/functions.h"
#include "quenmar/parser.h"
#include "support/sanitizer_build.h"

using namespace quenmar;

namespace {

#if defined(QUENMAR_UNDER_SANITIZER)
constexpr int kExpressions = 600;
#else
constexpr int kExpressions = 4000;
#endif
constexpr int kOperandSets = 40;

// A parser whose block can be given machine code with test options.
class TMachineParser : public TParser {
public:
    explicit TMachineParser(TMachineCodeUse Use) { SetMachineCode(Use); }
    bool Compile(detail::TMachineCodeOptions Options) {
        detail::CompileMachineCode(BlockOf(*FStepBlock), Options);
        return RunsMachineCode(BlockOf(*FStepBlock));
    }
    bool HasMachineCode() const { return RunsMachineCode(BlockOf(*FStepBlock)); }
    // Whether the code's row loop reads four rows at once.
    bool ReadsFourRows() const {
        const TStepBlock& block = BlockOf(*FStepBlock);
        return block.Code && block.Code->FourRows;
    }
    // How many steps the code generator folds into constants.
    std::size_t FoldedSteps() const {
        std::vector<detail::codegen::TFoldedStep> folded;
        (void)detail::codegen::FoldConstantSteps(BlockOf(*FStepBlock), folded);
        return folded.size();
    }
};

// The value's bits or the fault's class and message, and every result cell after the reading.
struct TOutcome {
    std::uint64_t bits = 0;
    std::string fault;
    std::vector<std::uint64_t> cells;
    bool operator==(const TOutcome&) const = default;
};

constexpr std::uint64_t kPoison = 0x7FF8'DEAD'BEEF'0001;

TOutcome Read(TParser& Parser) {
    for (PCalcStep step = Parser.Steps(); step; step = step->Next)
        if (step->Kind >= skNegate) *step->Dest = std::bit_cast<double>(kPoison);
    SetRandomSeed(12345);
    TOutcome outcome;
    try {
        outcome.bits = std::bit_cast<std::uint64_t>(static_cast<double>(Parser.Value()));
    } catch (const Exception& error) {
        outcome.fault = std::string(typeid(error).name()) + ": " + error.Message;
    }
    for (PCalcStep step = Parser.Steps(); step; step = step->Next)
        outcome.cells.push_back(std::bit_cast<std::uint64_t>(*step->Dest));
    return outcome;
}

// Random expressions over x, y and t: every operator, integral and real powers, all thirty
// functions, unary minus, constants among them an infinite literal; some deep, some wide.
class TExpressionMaker {
public:
    explicit TExpressionMaker(std::uint64_t Seed) : FRandom(Seed) {}

    std::string Make() {
        switch (Pick(8)) {
            case 0:
                return Wide();
            case 1:
                return Deep();
            default:
                return Tree(1 + static_cast<int>(Pick(5)));
        }
    }

private:
    std::string Tree(int Depth) {
        if (Depth == 0 || Pick(5) == 0) return Leaf();
        static const char* const unary[] = {"TAN",   "SIN",  "COS",   "SINH",  "COSH", "ARCTAN",
                                            "COTAN", "EXP",  "LN",    "LOG10", "LOG2", "SQR",
                                            "SQRT",  "ABS",  "TRUNC", "INT",   "CEIL", "FLOOR",
                                            "HEAV",  "SIGN", "ZERO",  "PH",    "RND",  "RANDOM"};
        static const char* const binaryFunctions[] = {"MAX",      "MIN",  "POWER",
                                                      "INTPOWER", "LOGN", "ARG"};
        static const char* const operators[] = {"+", "-", "*", "/",   "+",
                                                "-", "*", "/", "MOD", "DIV"};
        switch (Pick(6)) {
            case 0:
                return std::string(unary[Pick(std::size(unary))]) + "(" + Tree(Depth - 1) + ")";
            case 1:
                return std::string(binaryFunctions[Pick(std::size(binaryFunctions))]) + "(" +
                       Tree(Depth - 1) + "," + Tree(Depth - 1) + ")";
            case 2:
                return "(" + Tree(Depth - 1) + ")^" + Exponent();
            case 3:
                return "(-(" + Tree(Depth - 1) + "))";
            default:
                return "(" + Tree(Depth - 1) + ")" + operators[Pick(std::size(operators))] + "(" +
                       Tree(Depth - 1) + ")";
        }
    }
    // Up to 45 operations on one level.
    std::string Wide() {
        static const char* const operators[] = {"+", "-", "*", "/"};
        std::string text = Leaf();
        const std::size_t count = 5 + Pick(40);
        for (std::size_t i = 0; i < count; ++i)
            text += std::string(operators[Pick(std::size(operators))]) + Leaf();
        return text;
    }
    // A chain nested up to 19 levels deep, each level reading the one inside.
    std::string Deep() {
        static const char* const operators[] = {"+", "-", "*", "/"};
        std::string text = Leaf();
        const std::size_t depth = 5 + Pick(15);
        for (std::size_t i = 0; i < depth; ++i)
            text = Pick(4) == 0 ? "SQRT(ABS(" + text + "))"
                                : "(" + text + ")" + operators[Pick(std::size(operators))] + Leaf();
        return text;
    }
    std::string Leaf() {
        static const char* const leaves[] = {
            "x",   "y",   "t", "x",  "y",     "t",      "1",
            "2.5", "0.1", "3", "PI", "1E300", "1E-310", "1E99999999999999999999",
            "0"};
        return leaves[Pick(std::size(leaves))];
    }
    std::string Exponent() {
        static const char* const exponents[] = {"0",  "1",   "2",   "3",    "4",  "5",  "6",  "7",
                                                "8",  "9",   "40",  "-1",   "-2", "-3", "-5", "-8",
                                                "-9", "0.5", "1.5", "-2.5", "x",  "(y)"};
        return exponents[Pick(std::size(exponents))];
    }
    std::size_t Pick(std::size_t Count) {
        return std::uniform_int_distribution<std::size_t>(0, Count - 1)(FRandom);
    }
    std::mt19937_64 FRandom;
};

// Operands: ordinary values, specials (zeros, subnormals, the ends of the range, infinities, a
// NaN), values whose sums and products land near a double-rounding midpoint, and random bits.
double OperandValue(std::mt19937_64& Random) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    static const double specials[] = {0.0,
                                      -0.0,
                                      1.0,
                                      -1.0,
                                      0.5,
                                      3.0,
                                      -2.5,
                                      1e-310,
                                      -4e-320,
                                      1e300,
                                      -1e300,
                                      1e-160,
                                      0x1p63,
                                      0x1p-1074,
                                      0x1p-1022,
                                      std::numeric_limits<double>::max(),
                                      kInf,
                                      -kInf,
                                      std::numeric_limits<double>::quiet_NaN(),
                                      1e154,
                                      2147483647.0,
                                      -2147483648.0,
                                      1.5e9};
    // 1 + 2^-53 + 2^-64 and its kin: an extended rounding first lands on a midpoint.
    static const double window[] = {
        0x1p-53 + 0x1p-64, 0x1.8p-53, 0x1.0000000000001p0, 0x1.fffffffffffffp-1, 1 + 0x1p-26,
        1 - 0x1p-27, 0x1.0000000000008p0, 0x1.000000000000cp0,
        // Beside 1 or just below 2 the sum's error lands on the tie,
        // or at either edge of the window below a power of two.
        0x1p-53, 0x1p-54, 0x1p-54 + 0x1p-65, 0x1p-54 - 0x1p-66, 0x1.ffffffffffffep0};
    switch (Random() % 6) {
        case 0:
            return specials[Random() % std::size(specials)];
        case 1:
            return window[Random() % std::size(window)] * ((Random() & 1) ? 1 : -1);
        case 2: {
            const double value = std::bit_cast<double>(Random());
            return std::isnan(value) ? 1.0 : value;
        }
        case 3:
            // A random significand at an exponent within 40 of 1: sums of two such operands
            // cover every gap that decides the sum's test, and some land in the window.
            return std::ldexp(std::bit_cast<double>((Random() >> 12) | 0x3FF0'0000'0000'0000),
                              static_cast<int>(Random() % 81) - 40);
        default:
            return std::uniform_real_distribution<double>(-4, 4)(Random);
    }
}

void SetOperands(std::initializer_list<TParser*> Parsers, double X, double Y, double T) {
    for (TParser* parser : Parsers) {
        parser->SetX(X);
        parser->SetY(Y);
        parser->SetT(T);
    }
}

std::string Describe(const TParser& Parser, const TOutcome& Outcome) {
    char text[200];
    std::snprintf(text, sizeof text, "x=%a y=%a t=%a: %s %a", Parser.X(), Parser.Y(), Parser.T(),
                  Outcome.fault.c_str(), std::bit_cast<double>(Outcome.bits));
    return text;
}

// The first result cell, in list order, where two outcomes differ, or nothing.
std::string FirstCellApart(const TOutcome& Actual, const TOutcome& Expected) {
    for (std::size_t i = 0; i < Actual.cells.size() && i < Expected.cells.size(); ++i) {
        if (Actual.cells[i] == Expected.cells[i]) continue;
        char text[120];
        std::snprintf(text, sizeof text, "; step %zu's cell %a instead of %a", i,
                      std::bit_cast<double>(Actual.cells[i]),
                      std::bit_cast<double>(Expected.cells[i]));
        return text;
    }
    return "";
}

// One text read three ways: interpreted, by machine code, and by machine code with every test
// made to fail.
struct TThreeWays {
    TMachineParser interpreted{TMachineCodeUse::Off}, machine{TMachineCodeUse::Off},
        failing{TMachineCodeUse::Off};

    // Compiles Text in all three, raising the interpreter's compile error, and gives the two
    // others their code; false when either got none.
    bool Prepare(const std::string& Text) {
        interpreted.SetExpression(Text);
        machine.SetExpression(Text);
        failing.SetExpression(Text);
        return machine.Compile({}) && failing.Compile({.FailTests = true});
    }
    void Set(double X, double Y, double T) {
        SetOperands({&interpreted, &machine, &failing}, X, Y, T);
    }
    // Reads all three; counts the readings and, reporting the first few, every one that differs
    // from the interpreter's. Returns the interpreter's outcome.
    TOutcome Compare(const std::string& Text, long& Readings, long& Mismatches) {
        const TOutcome expected = Read(interpreted);
        for (TParser* parser : {&machine, &failing}) {
            ++Readings;
            const TOutcome actual = Read(*parser);
            if (actual == expected) continue;
            if (++Mismatches <= 8)
                ADD_FAILURE() << Text << (parser == &failing ? " (tests failing)" : "") << " at "
                              << Describe(*parser, actual) << " instead of "
                              << Describe(interpreted, expected)
                              << FirstCellApart(actual, expected);
        }
        return expected;
    }
};

}  // namespace

TEST(MachineCode, GivesTheBitsAndFaultsOfTheEvaluationRoutines) {
    if (!detail::MachineCodeSupported()) GTEST_SKIP() << "no machine code in this build";
    TExpressionMaker maker(0x5EED16u);
    std::mt19937_64 random(0x0DD5u);
    long compiled = 0, readings = 0, faults = 0, mismatches = 0;
    for (int expression = 0; expression < kExpressions; ++expression) {
        const std::string text = maker.Make();
        TThreeWays ways;
        try {
            ASSERT_TRUE(ways.Prepare(text)) << text;
        } catch (const Exception&) {
            continue;
        }
        ++compiled;
        for (int values = 0; values < kOperandSets; ++values) {
            const double x = OperandValue(random), y = OperandValue(random),
                         t = OperandValue(random);
            ways.Set(x, y, t);
            const TOutcome expected = ways.Compare(text, readings, mismatches);
            faults += !expected.fault.empty();
        }
    }
    EXPECT_EQ(mismatches, 0);
    std::printf(
        "%ld expressions, %ld machine-code readings compared, %ld of the references faulted\n",
        compiled, readings, faults);
    EXPECT_GT(compiled, kExpressions / 2);
    EXPECT_GT(faults, compiled * kOperandSets / 10);
}

// Operand pairs whose plain double result differs from the extended one rounded once more: the
// cases a test of the code must never pass. Found by search over random significands, for sums at
// the exponent distances where the exact sum outgrows 64 bits (from 11 on, when it carries), and
// for products, squares, quotients and square roots.
std::vector<std::pair<double, double>> DoubleRoundingCases(char Operation) {
    std::mt19937_64 random(0xD0B1Eu + static_cast<unsigned>(Operation));
    const auto significand = [&random] {
        return std::bit_cast<double>((random() >> 12) | 0x3FF0'0000'0000'0000);
    };
    std::vector<std::pair<double, double>> cases;
    const int distances = Operation == '+' ? 5 : 1;
    for (int distance = 0; distance < distances; ++distance) {
        std::size_t found = 0;
        for (int attempt = 0; attempt < 4'000'000 && found < 12; ++attempt) {
            // Half the first operands lie just below 2, where a sum carries into a new binade.
            double a =
                (attempt & 1 ? significand()
                             : std::bit_cast<double>(std::bit_cast<std::uint64_t>(significand()) |
                                                     0x000F'FC00'0000'0000)) *
                ((random() & 1) ? 1 : -1);
            double b = significand();
            long double extended = 0;
            double plain = 0;
            switch (Operation) {
                case '+':
                    b = std::ldexp(b, -11 - distance) * ((random() & 1) ? 1 : -1);
                    extended = static_cast<long double>(a) + b;
                    plain = a + b;
                    break;
                case '*':
                    extended = static_cast<long double>(a) * b;
                    plain = a * b;
                    break;
                case 's':
                    b = a;
                    extended = static_cast<long double>(a) * a;
                    plain = a * a;
                    break;
                case 'r':
                    // Radicands in both binades of a root's binade.
                    b = a = std::fabs(a) * ((random() & 1) ? 1 : 2);
                    extended = std::sqrt(static_cast<long double>(a));
                    plain = std::sqrt(a);
                    break;
                default:
                    extended = static_cast<long double>(a) / b;
                    plain = a / b;
                    break;
            }
            if (static_cast<double>(extended) == plain) continue;
            cases.emplace_back(a, b);
            ++found;
        }
    }
    return cases;
}

// The exponent tests of sums and the error tests of products, quotients and roots, inside runs and
// in the careful copy, at and around the cases where the extended route gives other bits: the code
// must send each of them to the step's own routine. The operands are scaled to both ends of the
// range, where the tests' guards decide.
TEST(MachineCode, LeavesEveryDoubleRoundingCaseToTheRoutines) {
    if (!detail::MachineCodeSupported()) GTEST_SKIP() << "no machine code in this build";
    struct TShape {
        char operation;
        const char* text;
    };
    // t is 1 or 2: a factor that keeps the first operand exact while putting it in a register.
    static const TShape shapes[] = {
        {'+', "x+y"},         {'+', "x-y"},         {'+', "y+x"},         {'+', "x*t+y/t"},
        {'+', "(x-y)*(x+y)"}, {'+', "(x+t)*(x+y)"}, {'+', "ABS(x)-(-y)"}, {'+', "SQRT(x+y)"},
        {'*', "x*y"},         {'*', "(x*t)*(y/t)"}, {'*', "x*y+x*y*t"},   {'*', "-(x*y)"},
        {'s', "x^2"},         {'s', "x*x+t"},       {'s', "(x*t)^2"},     {'/', "x/y"},
        {'/', "(x*t)/y+t"},   {'r', "SQRT(x)"},     {'r', "SQRT(x)*t"},   {'r', "SQRT(x*t*t)"}};
    static const int sumScales[] = {0, -1, 60, -1000, -1020, -1060, 1000, 1009, 1010, 1013};
    static const int productScales[] = {0, 500, 1023, 1024, -400, -906, -907, -960, -970, -1022};
    // Even, so that the root keeps its case: from the largest radicands down to subnormal ones.
    static const int rootScales[] = {0, 2, 1000, 1022, -400, -906, -960, -1000, -1022, -1060};
    // The binades a quotient moves to, its divisor growing as it shrinks: near overflow, and the
    // lowest binades of the normal range, where 2^E times the window is subnormal.
    static const int quotientScales[] = {1023, 1024, -969, -1000, -1011, -1016, -1020, -1022};
    long readings = 0, mismatches = 0;
    for (const TShape& shape : shapes) {
        const auto cases = DoubleRoundingCases(shape.operation);
        ASSERT_GE(cases.size(), 12u) << shape.text;
        TThreeWays ways;
        ASSERT_TRUE(ways.Prepare(shape.text)) << shape.text;
        const bool sum = shape.operation == '+', root = shape.operation == 'r';
        const auto compare = [&](double X, double Y) {
            for (double t : {1.0, 2.0}) {
                ways.Set(X, Y, t);
                ways.Compare(shape.text, readings, mismatches);
            }
        };
        for (const auto& [a, b] : cases) {
            // A sum keeps its operands' distance; a product moves its result's exponent; a
            // quotient moves its operands together here, and itself below; a radicand moves by
            // an even power of two.
            for (int scale : sum    ? std::span<const int>(sumScales)
                             : root ? std::span<const int>(rootScales)
                                    : std::span<const int>(productScales))
                compare(std::ldexp(a, sum || root ? scale : scale / 2),
                        std::ldexp(b, sum ? scale : scale - scale / 2));
            if (shape.operation == '/')
                for (int scale : quotientScales)
                    compare(std::ldexp(a, scale / 2), std::ldexp(b, scale / 2 - scale));
        }
    }
    EXPECT_EQ(mismatches, 0);
    std::printf("%ld readings at double-rounding cases compared\n", readings);
}

// A sum with a literal operand tests the other operand's exponent against the literal's, known
// when the code is made: the double-rounding pairs, each with either operand the literal and at
// three scales, on both sides of the operator.
TEST(MachineCode, TestsSumsWithALiteralAgainstItsExponent) {
    if (!detail::MachineCodeSupported()) GTEST_SKIP() << "no machine code in this build";
    long readings = 0, mismatches = 0;
    for (const auto& [a, b] : DoubleRoundingCases('+')) {
        for (int scale : {0, 1000, -1000}) {
            for (auto [literal, variable] : {std::pair{a, b}, std::pair{b, a}}) {
                // The literal without a sign, which would make it a negation: the sum's sign
                // turns with it, which keeps its rounding case.
                if (literal < 0) literal = -literal, variable = -variable;
                char text[40];
                std::snprintf(text, sizeof text, "%.17g", std::ldexp(literal, scale));
                const std::string number = text;
                for (const auto& [shape, x] : {std::pair{number + "+x", variable},
                                               {"x-" + number, -variable},
                                               {"(x*t)+" + number, variable}}) {
                    TThreeWays ways;
                    ASSERT_TRUE(ways.Prepare(shape)) << shape;
                    for (double t : {1.0, 2.0}) {
                        ways.Set(std::ldexp(x, scale) / t, 0, t);
                        ways.Compare(shape, readings, mismatches);
                    }
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    std::printf("%ld readings of sums with a literal compared\n", readings);
}

// Operands of x-y-t-x-y-t-x, y and t up to 12 binades below x, where the plain double chain gives
// other bits than the routines' extended sums: found by search, the cases at the edge of the range
// that one test of the chain's operands may pass.
std::vector<std::array<double, 3>> ChainRoundingCases() {
    std::mt19937_64 random(0xC4A1u);
    const auto significand = [&random] {
        return std::bit_cast<double>((random() >> 12) | 0x3FF0'0000'0000'0000) *
               ((random() & 1) ? 1 : -1);
    };
    std::vector<std::array<double, 3>> cases;
    for (int attempt = 0; attempt < 4'000'000 && cases.size() < 24; ++attempt) {
        const std::array<double, 3> v = {significand(),
                                         std::ldexp(significand(), -8 - int(random() % 5)),
                                         std::ldexp(significand(), -8 - int(random() % 5))};
        double plain = v[0], routine = v[0];
        for (int i : {1, 2, 0, 1, 2, 0}) {
            plain -= v[i];
            routine = static_cast<double>(static_cast<long double>(routine) - v[i]);
        }
        if (plain != routine) cases.push_back(v);
    }
    return cases;
}

// Sums whose operands are leaves of one tree of sums take one range test of the leaves in place of
// a test each. Chains and balanced trees over x, y, t and literals, one long enough for three runs,
// one with a product that leaves the tree, one whose first leaf is a library call's result, the
// step before the run, and one whose first run reads only x, so that the range test at its end
// must take the leaves of the run after it, are read at the double-rounding pairs (x, y) with t
// beside either, at random operands whose exponents lie at and around the widest range the test
// allows, and at the specials.
TEST(MachineCode, TakesTreesOfSumsAsTheRoutinesDo) {
    if (!detail::MachineCodeSupported()) GTEST_SKIP() << "no machine code in this build";
    static const char* const shapes[] = {"x-y-t-x-y-t-x",
                                         "x+y+t+x+y+t+x+y+t+x+y",
                                         "((x+y)+(t+x))+((y+t)+(x-y))",
                                         "x+1.5+y-0.1+t+x-y+t",
                                         "(x-y-t-x-y-t-x-y-t-x-y-t)-(x-y-t-x-y-t-x-y-t-x-y-t)",
                                         "(x+y+t+x)*t+y+x+t+y",
                                         "SIN(x)+y+t+x+y+t-x",
                                         "x-(x-x)-(x-x)-(x-x)-(x-x)-(x-x)-t-y"};
    const auto pairs = DoubleRoundingCases('+');
    const auto chainCases = ChainRoundingCases();
    ASSERT_EQ(chainCases.size(), 24u);
    std::mt19937_64 random(0x7AEEu);
    const auto near = [&random](int Exponent) {
        return std::ldexp(std::bit_cast<double>((random() >> 12) | 0x3FF0'0000'0000'0000),
                          Exponent) *
               ((random() & 1) ? 1 : -1);
    };
    long readings = 0, mismatches = 0;
    for (const char* shape : shapes) {
        TThreeWays ways;
        ASSERT_TRUE(ways.Prepare(shape)) << shape;
        for (const auto& [a, b] : pairs)
            for (int scale : {0, 1000, 1009, 1010, -1000, -1060})
                for (double t : {b, -b, a, 0.0, 2 * b}) {
                    ways.Set(std::ldexp(a, scale), std::ldexp(b, scale), std::ldexp(t, scale));
                    ways.Compare(shape, readings, mismatches);
                }
        for (int range = 0; range <= 14; ++range)
            for (int top : {0, 1008, 1016, 1021, -1010})
                for (int i = 0; i < 60; ++i) {
                    // Every other set all positive, so that the sums near the top overflow.
                    const auto below = [&] {
                        return top - static_cast<int>(random() % (range + 1));
                    };
                    const double x = near(top), y = near(below()), t = near(below());
                    if (i & 1)
                        ways.Set(std::fabs(x), std::fabs(y), std::fabs(t));
                    else
                        ways.Set(x, y, t);
                    ways.Compare(shape, readings, mismatches);
                }
        for (const auto& [x, y, t] : chainCases)
            for (int scale : {0, 1000, -1000}) {
                ways.Set(std::ldexp(x, scale), std::ldexp(y, scale), std::ldexp(t, scale));
                ways.Compare(shape, readings, mismatches);
            }
        for (int i = 0; i < 400; ++i) {
            ways.Set(OperandValue(random), OperandValue(random), OperandValue(random));
            ways.Compare(shape, readings, mismatches);
        }
    }
    // Four times x plus y, 9 binades apart, where the plain double chain rounds otherwise than the
    // routines: one binade beyond the widest range the test allows for five leaf operands.
    static const double edge[][2] = {{0x1.ffe821440c90cp+1, 0x1.ddec1646877ffp-8},
                                     {0x1.ffe559f4e504fp+1, 0x1.3d27d6bedf001p-8},
                                     {0x1.fff140da6acbep+1, 0x1.830bfb55847ffp-8},
                                     {0x1.ffd6a53d44d46p+1, 0x1.b141a6a32c7ffp-8}};
    for (const char* shape : {"x+x+x+x+y", "((x+x)+(x+x))+y"}) {
        TThreeWays ways;
        ASSERT_TRUE(ways.Prepare(shape)) << shape;
        for (const auto& [x, y] : edge)
            for (int scale : {0, 1000, -1000}) {
                ways.Set(std::ldexp(x, scale), std::ldexp(y, scale), 0);
                ways.Compare(shape, readings, mismatches);
            }
    }
    // Seventeen times 3.875, exact, less y, 7 binades apart: over two runs. The first run alone,
    // with 11 leaf operands, would allow 7 binades; the two, with 18, allow only 6, and the exact
    // difference has 65 bits: its last bit is half of the extended last place and its bit below
    // the double's last place half of that place, so the two roundings part.
    {
        const char* const shape = "x-t-t-t-t-t-t-t-t-t-t-t-t-t-t-t-t-y";
        TThreeWays ways;
        ASSERT_TRUE(ways.Prepare(shape)) << shape;
        for (int scale : {0, 1000, -1000})
            for (double sign : {1.0, -1.0}) {
                const double x = sign * std::ldexp(3.875, scale);
                ways.Set(x, -sign * std::ldexp(0x1p-6 + 0x1p-47 + 0x1p-58, scale), -x);
                ways.Compare(shape, readings, mismatches);
            }
    }
    EXPECT_EQ(mismatches, 0);
    std::printf("%ld readings of trees of sums compared\n", readings);
}

// Bases whose power x^N the routine's products at 64 bits round to other bits than x^N correctly
// rounded, and bases whose x^N lies within 2^-5 of a last place from a midpoint while both agree:
// the first kind the code must leave to the routine, the second lies at the edge of its window.
// x^N is taken to 113 bits, close enough to tell either.
std::vector<double> PowerRoundingCases(int N) {
    std::mt19937_64 random(0x90E4u + static_cast<unsigned>(N));
    std::vector<double> differing, nearMidpoint;
    for (int attempt = 0;
         attempt < 4'000'000 && (differing.size() < 12 || nearMidpoint.size() < 12); ++attempt) {
        const double base = std::bit_cast<double>((random() >> 12) | 0x3FF0'0000'0000'0000) *
                            ((random() & 1) ? 1 : -1);
        __float128 exact = 1;
        for (int i = 0; i < N; ++i) exact *= base;
        const auto rounded = static_cast<double>(exact);
        const auto distance = static_cast<double>(
            (exact - rounded) / (std::nextafter(std::fabs(rounded), 1e300) - std::fabs(rounded)));
        if (IntegerPower(base, N) != rounded) {
            if (differing.size() < 12) differing.push_back(base);
        } else if (std::fabs(std::fabs(distance) - 0.5) < 0x1p-5 && nearMidpoint.size() < 12) {
            nearMidpoint.push_back(base);
        }
    }
    differing.insert(differing.end(), nearMidpoint.begin(), nearMidpoint.end());
    return differing;
}

// The powers computed in SSE registers, inside runs (the base a register of the run) and in the
// careful copy, at the bases where the routine's bits differ from the correctly rounded power or
// nearly do, scaled so that the power lands at both ends of the range, where the test's guards
// decide, and beyond them.
TEST(MachineCode, LeavesEveryPowerRoundingCaseToTheRoutines) {
    if (!detail::MachineCodeSupported()) GTEST_SKIP() << "no machine code in this build";
    static const int powerScales[] = {0,    60,   500,  1000, 1020,  1023,  1024, -400,
                                      -906, -907, -960, -970, -1022, -1030, -1074};
    long readings = 0, mismatches = 0;
    for (int n = 3; n <= 8; ++n) {
        const auto cases = PowerRoundingCases(n);
        ASSERT_EQ(cases.size(), 24u) << n;
        const std::string power = "^" + std::to_string(n);
        for (const std::string& text :
             {"x" + power, "(x*t)" + power + "+y", "y-x" + power + "*t"}) {
            TThreeWays ways;
            ASSERT_TRUE(ways.Prepare(text)) << text;
            for (double base : cases) {
                for (int scale : powerScales) {
                    for (double t : {1.0, 2.0}) {
                        const double x = std::ldexp(base, scale / n);
                        ways.Set(x, 0.75, t);
                        ways.Compare(text, readings, mismatches);
                    }
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    std::printf("%ld readings at power rounding cases compared\n", readings);
}

// Products by literals of few significant bits, which the code takes without an exactness test when
// the product fits in 64 bits: operands whose product lies exactly on a midpoint (an odd last bit
// times 1.5), operands whose extended product rounds to other bits than the double one (found by
// search, for the literal of 12 bits, one too many), and the specials, scaled to both ends of the
// range and beyond.
TEST(MachineCode, TakesProductsByShortLiteralsAsTheRoutineDoes) {
    if (!detail::MachineCodeSupported()) GTEST_SKIP() << "no machine code in this build";
    struct TLiteral {
        const char* text;
        double value;
    };
    static const TLiteral literals[] = {{"0.375", 0.375},
                                        {"1.5", 1.5},
                                        {"10", 10},
                                        {"1.9990234375", 0x1.ffcp0},   // 11 significant bits
                                        {"1.99951171875", 0x1.ffep0},  // 12
                                        {"0.1", 0.1},
                                        {"0", 0}};
    static const int scales[] = {0, 1000, 1022, 1023, -1000, -1022, -1060, -1074};
    std::mt19937_64 random(0x5407u);
    long readings = 0, mismatches = 0, differing = 0;
    for (const TLiteral& literal : literals) {
        std::vector<double> operands;
        for (int attempt = 0; attempt < 2'000'000 && operands.size() < 24; ++attempt) {
            const double x = std::bit_cast<double>((random() >> 12) | 0x3FF0'0000'0000'0001);
            if (static_cast<double>(static_cast<long double>(x) * literal.value) !=
                    x * literal.value ||
                (attempt < 12)) {
                differing += attempt >= 12;
                operands.push_back(x);
            }
        }
        for (int i = 0; i < 40; ++i) operands.push_back(OperandValue(random));
        const std::string text = literal.text;
        for (const std::string& expression :
             {"x*" + text, text + "*x+y", "(x*t)*" + text, "-" + text + "*(x*t)"}) {
            TThreeWays ways;
            ASSERT_TRUE(ways.Prepare(expression)) << expression;
            for (double operand : operands) {
                for (int scale : scales) {
                    for (double t : {1.0, 2.0}) {
                        ways.Set(std::ldexp(operand, scale), 0.75, t);
                        ways.Compare(expression, readings, mismatches);
                    }
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    // The search must have found the double roundings that a literal of 12 bits allows.
    EXPECT_GT(differing, 0);
    std::printf("%ld readings of products by short literals compared\n", readings);
}

// Steps that read only literals (and such steps' results) are computed when the code is generated;
// every read still writes their cells, and a constant step that faults is left to fault at each
// read from its own step, with the cells before it written. Each shape is read three ways, over
// the specials and random operands, and the number of folded steps is the one its text shows.
TEST(MachineCode, FoldsConstantStepsWithTheRoutinesBitsAndFaults) {
    if (!detail::MachineCodeSupported()) GTEST_SKIP() << "no machine code in this build";
    struct TShape {
        const char* text;
        std::size_t folded;
        bool faults;  // at every read, from a constant step left unfolded
    };
    static const TShape shapes[] = {
        {"SIN(90*2*PI/360)*x", 4, false},
        {"x*1", 0, false},
        {"COS(0)*x+SIN(0)*y", 2, false},  // a folded short factor, and a folded zero
        {"(1+2)*(3+4)", 3, false},        // nothing left but the stores
        {"x-(0.1+0.2)-0.1*3-y-t", 2, false},  // folded leaves of a tree of sums
        {"((1+2)*3-4)/5+x*(((1+2)*3-4)/5)", 8, false},
        {"x^(1+1)+SQRT(2)*y", 2, false},
        {"MAX(1E300*10,x)-(7MOD3)*x+(7DIV2)", 3, false},
        {"-(2.5*4)+x/(0.5+0.25)", 3, false},
        {"RND(3)+x*(1+1)", 1, false},  // a random draw is never folded
        {"EXP(1000)*0+x", 0, true},    // overflow
        {"x+1/0", 0, true},            // division by zero
        {"y*2+x*LN(0-1)", 1, true},    // 0-1 folds; LN(-1) faults after y*2 was written
        {"(5DIV0)+x", 0, true},        // the integer faults
        {"(4294967296DIV1)+x", 0, true}};
    std::mt19937_64 random(0xF01Du);
    long readings = 0, mismatches = 0;
    for (const TShape& shape : shapes) {
        TThreeWays ways;
        ASSERT_TRUE(ways.Prepare(shape.text)) << shape.text;
        EXPECT_EQ(ways.machine.FoldedSteps(), shape.folded) << shape.text;
        int faults = 0;
        for (int values = 0; values < 200; ++values) {
            ways.Set(OperandValue(random), OperandValue(random), OperandValue(random));
            faults += !ways.Compare(shape.text, readings, mismatches).fault.empty();
        }
        if (shape.faults) {
            EXPECT_EQ(faults, 200) << shape.text;
        }
    }
    EXPECT_EQ(mismatches, 0);
    std::printf("%ld readings of folded shapes compared\n", readings);
}

// Random lists of the steps the row loop reads four rows at once (sums, products, quotients,
// roots, negation, ABS, MAX, MIN, literals folded or not), read in bulk over columns of the
// specials, random bits and the double-rounding cases of every test: every row's bits or fault
// must be what a single interpreted read of that row gives, whether its four rows passed together
// or went one at a time.
TEST(MachineCode, ReadsFourRowsAtOnceAsSingleReadsDo) {
    if (!detail::MachineCodeSupported()) GTEST_SKIP() << "no machine code in this build";
    std::mt19937_64 random(0x4A0Bu);
    const auto pick = [&](std::size_t Count) { return static_cast<std::size_t>(random() % Count); };
    std::function<std::string(int)> tree = [&](int Depth) -> std::string {
        static const char* const leaves[] = {"x", "y", "t", "x", "y", "1.5", "0.1", "PI", "(2+1)"};
        if (Depth == 0 || pick(5) == 0) return leaves[pick(std::size(leaves))];
        static const char* const operators[] = {"+", "-", "*", "/", "+", "-"};
        switch (pick(6)) {
            case 0:
                return std::string(pick(2) ? "SQRT(" : "ABS(") + tree(Depth - 1) + ")";
            case 1:
                return std::string(pick(2) ? "MAX(" : "MIN(") + tree(Depth - 1) + "," +
                       tree(Depth - 1) + ")";
            case 2:
                return "(-(" + tree(Depth - 1) + "))";
            case 3:
                return "(" + tree(Depth - 1) + ")^2";
            default:
                return "(" + tree(Depth - 1) + ")" + operators[pick(std::size(operators))] + "(" +
                       tree(Depth - 1) + ")";
        }
    };
    // Columns: the double-rounding cases of each test as x and y, then operands of every kind.
    std::vector<double> x, y, t;
    for (const char operation : {'+', '*', 's', '/', 'r'})
        for (const auto& [a, b] : DoubleRoundingCases(operation)) {
            x.push_back(a), y.push_back(b), t.push_back(1);
            x.push_back(b), y.push_back(-a), t.push_back(a);
        }
    while (x.size() < 1500) {
        x.push_back(OperandValue(random));
        y.push_back(OperandValue(random));
        t.push_back(OperandValue(random));
    }
    std::vector<std::string> shapes = {"x+y", "x-y-t-x-y-t", "(x-y)/(x+y)*t", "SQRT(x^2+y^2)",
                                       "MAX(x,y)-MIN(x,t)", "-x*y-ABS(t-x)", "x*1.5+y*0.1"};
    for (int i = 0; i < 120; ++i) shapes.push_back(tree(1 + static_cast<int>(pick(4))));
    long rows = 0, faults = 0, mismatches = 0;
    for (const std::string& text : shapes) {
        TMachineParser bulk(TMachineCodeUse::Immediate), single(TMachineCodeUse::Off);
        bulk.SetExpression(text);
        single.SetExpression(text);
        try {
            (void)bulk.Value();  // the code, now
        } catch (const Exception&) {
        }
        if (!bulk.HasMachineCode()) continue;  // a lone literal or variable
        EXPECT_TRUE(bulk.ReadsFourRows()) << text;
        std::vector<double> results(x.size());
        std::vector<TRowFault> rowFaults;
        bulk.ReadRows({{"x", x.data()}, {"y", y.data()}, {"t", t.data()}}, x.size(),
                      results.data(), rowFaults);
        std::size_t nextFault = 0;
        for (std::size_t row = 0; row < x.size(); ++row, ++rows) {
            SetOperands({&single}, x[row], y[row], t[row]);
            std::string expected, actual;
            std::uint64_t expectedBits = 0;
            try {
                expectedBits = std::bit_cast<std::uint64_t>(static_cast<double>(single.Value()));
            } catch (const Exception& error) {
                expected = std::string(typeid(error).name()) + ": " + error.Message;
            }
            if (nextFault < rowFaults.size() && rowFaults[nextFault].Row == row) {
                try {
                    std::rethrow_exception(rowFaults[nextFault++].Error);
                } catch (const Exception& error) {
                    actual = std::string(typeid(error).name()) + ": " + error.Message;
                }
            }
            faults += !expected.empty();
            const bool same = expected == actual &&
                              (!expected.empty() ||
                               std::bit_cast<std::uint64_t>(results[row]) == expectedBits);
            if (!same && ++mismatches <= 8)
                ADD_FAILURE() << text << " row " << row << ": " << actual << " "
                              << results[row] << " instead of " << expected << " "
                              << std::bit_cast<double>(expectedBits);
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(faults, rows / 50);
    std::printf("%ld rows read four at a time compared, %ld faulted\n", rows, faults);
}

// A list is interpreted until it has been read often enough; the switch and a refusal of
// executable memory keep it interpreted, with the same value.
TEST(MachineCode, ComesAfterTheThresholdUnlessSwitchedOffOrRefused) {
    if (!detail::MachineCodeSupported()) GTEST_SKIP() << "no machine code in this build";
    TMachineParser tiered(TMachineCodeUse::Tiered);
    tiered.SetExpression("x*y+t/3");
    tiered.SetX(2);
    tiered.SetY(5);
    tiered.SetT(1);
    for (std::uint32_t read = 1; read < detail::kMachineCodeThreshold; ++read) {
        ASSERT_EQ(tiered.Value(), 10 + 1.0 / 3);
        ASSERT_FALSE(tiered.HasMachineCode());
    }
    EXPECT_EQ(tiered.Value(), 10 + 1.0 / 3);
    EXPECT_TRUE(tiered.HasMachineCode());
    tiered.SetMachineCode(TMachineCodeUse::Off);
    EXPECT_FALSE(tiered.HasMachineCode());
    EXPECT_EQ(tiered.Value(), 10 + 1.0 / 3);

    TMachineParser off(TMachineCodeUse::Off);
    off.SetExpression("x*y+t/3");
    for (std::uint32_t read = 0; read < 2 * detail::kMachineCodeThreshold; ++read)
        (void)off.Value();
    EXPECT_FALSE(off.HasMachineCode());

    TMachineParser refused(TMachineCodeUse::Immediate);
    detail::RefuseExecutableMemory(true);
    refused.SetExpression("x*y+t/3");
    refused.SetX(2);
    refused.SetY(5);
    refused.SetT(1);
    const long double value = refused.Value();
    detail::RefuseExecutableMemory(false);
    EXPECT_EQ(value, 10 + 1.0 / 3);
    EXPECT_FALSE(refused.HasMachineCode());
}

// The default follows QUENMAR_MACHINE_CODE; ctest runs this once more with it set to 0.
TEST(MachineCode, DefaultFollowsTheEnvironment) {
    const char* setting = std::getenv("QUENMAR_MACHINE_CODE");
    const TMachineCodeUse expected =
        setting && std::string(setting) == "0" ? TMachineCodeUse::Off : TMachineCodeUse::Tiered;
    EXPECT_EQ(DefaultMachineCodeUse(), expected);
    EXPECT_EQ(TParser().MachineCode(), expected);
}

// The assembler is named exactly when the build generates machine code (QUENMAR_MACHINE_CODE),
// with a version, as the about box shows it.
TEST(MachineCode, NamesTheAssemblerOfTheBuild) {
    const std::string name = MachineCodeAssembler();
    EXPECT_EQ(!name.empty(), QUENMAR_BUILT_WITH_MACHINE_CODE != 0) << name;
    if (name.empty()) {
        EXPECT_FALSE(detail::MachineCodeSupported());
    } else {
        EXPECT_TRUE(std::regex_match(name, std::regex("asmjit [0-9]+\\.[0-9]+\\.[0-9]+"))) << name;
    }
}

// The code goes with its list: compiling many lists leaves no more code allocated than one.
TEST(MachineCode, IsFreedWithItsList) {
    if (!detail::MachineCodeSupported()) GTEST_SKIP() << "no machine code in this build";
    const std::size_t before = detail::CodeBytesInUse();
    {
        TMachineParser parser(TMachineCodeUse::Immediate);
        for (int i = 0; i < 2000; ++i) {
            parser.SetExpression(i % 2 ? "x*y+t" : "x-y-t");
            (void)parser.Value();
            ASSERT_TRUE(parser.HasMachineCode());
            ASSERT_GT(detail::CodeBytesInUse(), before);
            ASSERT_LT(detail::CodeBytesInUse(), before + 4096);
        }
    }
    EXPECT_EQ(detail::CodeBytesInUse(), before);
}

// Parsers on separate threads generate, run and free their code at the same time: the shared
// allocator keeps them apart, and every thread reads its own values.
TEST(MachineCode, ParsersOnSeparateThreadsKeepTheirOwnCode) {
    if (!detail::MachineCodeSupported()) GTEST_SKIP() << "no machine code in this build";
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([thread, &wrong] {
            TMachineParser parser(TMachineCodeUse::Immediate);
            for (int i = 0; i < 300; ++i) {
                parser.SetExpression(i % 2 ? "x*y+t" : "(x-y)/2");
                parser.SetX(thread);
                parser.SetY(i);
                parser.SetT(1);
                const double expected = i % 2 ? thread * i + 1.0 : (thread - i) / 2.0;
                if (parser.Value() != expected || !parser.HasMachineCode()) ++wrong;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
}
