// Bulk reads against single reads: every row's value and fault as N single reads give them, with
// the machine code on and off and the rows split among threads. CI runs these under
// ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "quenmar/exceptions.h"
#include "quenmar/parser.h"

using namespace quenmar;

namespace {

// What a single read of a row gives: its value's bits, or the class and message of its fault.
struct TOutcome {
    std::uint64_t Bits = 0;
    std::string FaultType;
    std::string Message;
    bool operator==(const TOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& Out, const TOutcome& Outcome) {
    return Out << std::hex << Outcome.Bits << std::dec << " " << Outcome.FaultType << " "
               << Outcome.Message;
}

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Inputs worth a row of their own: zeros of both signs, subnormals, the edges of the range,
// the infinities, NaN, integers at the 32-bit edge, and ordinary values.
const std::vector<double> kSpecials = {
    0.0,          -0.0,  4.9e-324, -4.9e-324,    2.2250738585072009e-308,
    1e-310,       1.0,   -1.0,     0.5,          -2.5,
    3.0,          7.0,   1e300,    -1e300,       1.7976931348623157e308,
    kInf,         -kInf, kNaN,     2147483647.0, -2147483648.0,
    2147483648.0, 1e-5,  100.0,    -7.25,
};

// Columns of X and Y values: every pair of the specials, then random doubles of all sizes.
void MakeInputs(std::mt19937_64& Random, std::size_t Extra, std::vector<double>& X,
                std::vector<double>& Y) {
    for (const double x : kSpecials)
        for (const double y : kSpecials) {
            X.push_back(x);
            Y.push_back(y);
        }
    std::uniform_real_distribution<double> plain(-20, 20);
    for (std::size_t i = 0; i < Extra; ++i) {
        // Most rows ordinary, some of random bits (any exponent, NaNs included).
        const auto pick = [&] {
            return Random() % 4 == 0 ? std::bit_cast<double>(Random()) : plain(Random);
        };
        X.push_back(pick());
        Y.push_back(pick());
    }
}

// Random formulas over X, Y and K from the operators and a few functions of each kind.
std::string RandomFormula(std::mt19937_64& Random, int Depth) {
    static const char* const kLeaves[] = {"x", "y", "k", "2", "0.5", "3", "1E300", "1E-300", "PI"};
    static const char* const kOperators[] = {"+", "-", "*", "/", "^", " DIV ", " MOD "};
    static const char* const kFunctions1[] = {"sin",   "cos",   "tan",    "exp",   "ln",
                                              "sqrt",  "abs",   "arctan", "trunc", "sqr",
                                              "cotan", "log10", "ph"};
    static const char* const kFunctions2[] = {"max", "min", "power", "intpower", "logn", "arg"};
    if (Depth == 0 || Random() % 4 == 0) return kLeaves[Random() % std::size(kLeaves)];
    switch (Random() % 4) {
        case 0:
            return std::string(kFunctions1[Random() % std::size(kFunctions1)]) + "(" +
                   RandomFormula(Random, Depth - 1) + ")";
        case 1:
            return std::string(kFunctions2[Random() % std::size(kFunctions2)]) + "(" +
                   RandomFormula(Random, Depth - 1) + "," + RandomFormula(Random, Depth - 1) + ")";
        case 2:
            return "-(" + RandomFormula(Random, Depth - 1) + ")";
        default:
            return "(" + RandomFormula(Random, Depth - 1) +
                   kOperators[Random() % std::size(kOperators)] + RandomFormula(Random, Depth - 1) +
                   ")";
    }
}

std::string WithoutBlanks(std::string Text) {
    std::erase(Text, ' ');
    return Text;
}

// The single reads of Formula over the rows, in a parser of their own.
std::vector<TOutcome> SingleReads(const std::string& Formula, const std::vector<double>& X,
                                  const std::vector<double>& Y, TMachineCodeUse Use) {
    TParser parser;
    parser.SetMachineCode(Use);
    parser.AssignVariable("K", 1.25);
    parser.SetExpression(Formula);
    std::vector<TOutcome> outcomes;
    for (std::size_t row = 0; row < X.size(); ++row) {
        parser.SetX(X[row]);
        parser.SetY(Y[row]);
        TOutcome outcome;
        try {
            outcome.Bits = std::bit_cast<std::uint64_t>(static_cast<double>(parser.Value()));
        } catch (const Exception& fault) {
            outcome.FaultType = typeid(fault).name();
            outcome.Message = fault.Message;
        }
        outcomes.push_back(outcome);
    }
    return outcomes;
}

// The bulk read of the same rows, as outcomes; checks the faults come in row order with their
// class matching their exception.
std::vector<TOutcome> BulkRead(const std::string& Formula, const std::vector<double>& X,
                               const std::vector<double>& Y, TMachineCodeUse Use,
                               unsigned Threads) {
    TParser parser;
    parser.SetMachineCode(Use);
    parser.AssignVariable("K", 1.25);
    parser.SetExpression(Formula);
    std::vector<double> results(X.size());
    std::vector<TRowFault> faults;
    parser.ReadRows({{"X", X.data()}, {"y", Y.data()}}, X.size(), results.data(), faults, Threads);
    std::vector<TOutcome> outcomes(X.size());
    for (std::size_t row = 0; row < X.size(); ++row)
        outcomes[row].Bits = std::bit_cast<std::uint64_t>(results[row]);
    std::size_t previous = 0;
    for (const TRowFault& fault : faults) {
        EXPECT_TRUE(fault.Row >= previous && fault.Row < X.size());
        previous = fault.Row + 1;
        EXPECT_TRUE(std::isnan(results[fault.Row]));
        TOutcome& outcome = outcomes[fault.Row];
        outcome.Bits = 0;
        try {
            std::rethrow_exception(fault.Error);
        } catch (const Exception& error) {
            outcome.FaultType = typeid(error).name();
            outcome.Message = error.Message;
            EXPECT_EQ(fault.Message, error.Message);
            const TFaultClass expected =
                dynamic_cast<const EInvalidOp*>(&error)     ? TFaultClass::InvalidOp
                : dynamic_cast<const EZeroDivide*>(&error)  ? TFaultClass::ZeroDivide
                : dynamic_cast<const EOverflow*>(&error)    ? TFaultClass::Overflow
                : dynamic_cast<const EDivByZero*>(&error)   ? TFaultClass::DivByZero
                : dynamic_cast<const EIntOverflow*>(&error) ? TFaultClass::IntOverflow
                                                            : TFaultClass::Other;
            EXPECT_EQ(fault.Class, expected) << fault.Message;
        }
    }
    EXPECT_EQ(parser.X(), 0);  // the inputs get their values back
    EXPECT_EQ(parser.Y(), 0);
    return outcomes;
}

void ExpectSameRows(const std::string& Formula, const std::vector<double>& X,
                    const std::vector<double>& Y, const std::vector<unsigned>& ThreadCounts) {
    // Tiered: the rows before the code comes are interpreted, the rest run in the code's row loop.
    for (const TMachineCodeUse use :
         {TMachineCodeUse::Off, TMachineCodeUse::Tiered, TMachineCodeUse::Immediate}) {
        const std::vector<TOutcome> single = SingleReads(Formula, X, Y, use);
        for (const unsigned threads : ThreadCounts) {
            const std::vector<TOutcome> bulk = BulkRead(Formula, X, Y, use, threads);
            for (std::size_t row = 0; row < X.size(); ++row) {
                ASSERT_EQ(bulk[row], single[row])
                    << Formula << " row " << row << " x=" << X[row] << " y=" << Y[row]
                    << " machine code " << static_cast<int>(use)
                    << ", threads " << threads;
            }
        }
    }
}

}  // namespace

TEST(BulkRead, GivesEveryRowAsSingleReadsDoOnChosenFormulas) {
    std::mt19937_64 random(29);
    std::vector<double> x, y;
    MakeInputs(random, 3000, x, y);
    for (const char* formula : {"x+y",
                                "x*y-k",
                                "1/x",
                                "sqrt(x)+y",
                                "ln(x)*y",
                                "xDIVy",
                                "xMODy",
                                "x^y",
                                "exp(x)/y",
                                "tan(x)",
                                "intpower(x,3)+y",
                                "x*1E308",
                                "sin(x)/x",
                                "arctan(x)+y*y",
                                "sqr(x)-sqr(y)",
                                "max(x,y)",
                                "((((x*2+y)*2+k)*2+1)*2-y)/3",
                                "-x",
                                "x",
                                "7",
                                "sin(90*2*PI/360)*x"})
        ExpectSameRows(formula, x, y, {1, 2, 3});
}

TEST(BulkRead, GivesEveryRowAsSingleReadsDoOnRandomFormulas) {
    std::mt19937_64 random(2029);
    std::vector<double> x, y;
    MakeInputs(random, 400, x, y);
    for (int i = 0; i < 60; ++i) {
        const std::string formula = WithoutBlanks(RandomFormula(random, 4));
        TParser probe;
        try {
            probe.SetExpression(formula);
        } catch (const Exception&) {
            continue;  // a literal that faults at compile time: nothing to read
        }
        ExpectSameRows(formula, x, y, {1, 2});
    }
}

TEST(BulkRead, SplitsLargeReadsAmongThreadsWithTheSameRows) {
    std::mt19937_64 random(7);
    std::vector<double> x, y;
    MakeInputs(random, 20000, x, y);
    // Enough rows that every thread reads a share, faults in every share.
    ExpectSameRows("sqrt(x)*ln(y)+1/(x-3)", x, y, {1, 2, 4});
}

TEST(BulkRead, ReadsTheOtherVariablesAsTheyStandAndRestoresTheInputs) {
    TParser parser;
    parser.SetX(5);
    parser.AssignVariable("k", 10);
    parser.SetExpression("x*k+y");
    parser.SetY(1);
    const std::vector<double> x = {1, 2, 3};
    std::vector<double> results(3);
    std::vector<TRowFault> faults;
    parser.ReadRows({{"x", x.data()}, {"missing", x.data()}}, 3, results.data(), faults);
    EXPECT_EQ(results, (std::vector<double>{11, 21, 31}));
    EXPECT_TRUE(faults.empty());
    EXPECT_EQ(parser.X(), 5);
    EXPECT_EQ(static_cast<double>(parser.Value()), 51);

    // Nothing compiled reads 0 for every row, as Value does.
    TParser empty;
    empty.ReadRows({{"x", x.data()}}, 3, results.data(), faults, 2);
    EXPECT_EQ(results, (std::vector<double>{0, 0, 0}));
}

// A variable the list reaches only through a parser's own function is still set for every row:
// the engine cannot see what the function reads.
TEST(BulkRead, SetsInputsThatOnlyAParsersFunctionReads) {
    for (const TMachineCodeUse use : {TMachineCodeUse::Off, TMachineCodeUse::Immediate}) {
        TParser parser;
        parser.SetMachineCode(use);
        parser.AddFunction1("PLUSY", [&parser](long double v) { return v + parser.Y(); });
        parser.SetExpression("PLUSY(x)*2");
        const std::vector<double> x = {1, 2, 3}, y = {10, 20, 30};
        std::vector<double> results(3);
        std::vector<TRowFault> faults;
        parser.ReadRows({{"x", x.data()}, {"y", y.data()}}, 3, results.data(), faults);
        EXPECT_EQ(results, (std::vector<double>{22, 44, 66}));
        EXPECT_TRUE(faults.empty());
    }
}

TEST(BulkRead, KeepsFaultsOfEveryClassWithTheirRows) {
    TParser parser;
    parser.SetExpression("1/(x-1)+sqrt(x+1)+(3DIVx)+ln(x+3)");
    const std::vector<double> x = {1, -2, 0, 5, 1E9};
    std::vector<double> results(x.size());
    std::vector<TRowFault> faults;
    parser.ReadRows({{"X", x.data()}}, x.size(), results.data(), faults);
    ASSERT_EQ(faults.size(), 3u);
    EXPECT_EQ(faults[0].Row, 0u);
    EXPECT_EQ(faults[0].Class, TFaultClass::ZeroDivide);
    EXPECT_EQ(faults[1].Row, 1u);
    EXPECT_EQ(faults[1].Class, TFaultClass::InvalidOp);
    EXPECT_EQ(faults[1].Message, "Invalid floating point operation");
    EXPECT_EQ(faults[2].Row, 2u);
    EXPECT_EQ(faults[2].Class, TFaultClass::DivByZero);
    EXPECT_EQ(faults[2].Message, "Division by zero");
    EXPECT_FALSE(std::isnan(results[3]));
    EXPECT_FALSE(std::isnan(results[4]));
}
