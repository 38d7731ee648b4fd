// The function library on steps built as the compiler builds function calls, and the random
// source. Expected transcendental values were computed to 300 bits and rounded to double.
#include "quenmar/functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "quenmar/exceptions.h"
#include "quenmar/name_table.h"
#include "quenmar/parser.h"
#include "quenmar/step_list.h"

using namespace quenmar;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kTiny = std::numeric_limits<double>::denorm_min();
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kHalfPi = 1.5707963267948966;

const std::string kInvalidOp = "EInvalidOp: Invalid floating point operation";
const std::string kZeroDivide = "EZeroDivide: Floating point division by zero";
const std::string kOverflow = "EOverflow: Floating point overflow";

// The two tables as TParser fills them.
struct Library {
    TFunctionTable one{TDuplicates::Error}, two{TDuplicates::Error};
    Library() { RegisterStandardFunctions(one, two); }
};

const Library& Functions() {
    static const Library library;
    return library;
}

std::uint64_t Bits(double Value) {
    std::uint64_t bits;
    std::memcpy(&bits, &Value, sizeof bits);
    return bits;
}

// Calls the function Name on a step shaped like a compiled call: one argument leaves Arg2 nil.
// The routine may write only Dest.
double Call(const std::string& Name, const std::vector<double>& Args) {
    const TFunctionTable& table = Args.size() == 1 ? Functions().one : Functions().two;
    const TStepProc* routine = table.Find(Name);
    if (!routine) throw std::invalid_argument("no function " + Name + " of that many arguments");
    double arg1 = Args[0], arg2 = Args.size() > 1 ? Args[1] : 0, dest = 0;
    TCalcStep step;
    step.Kind = Args.size() == 1 ? skFunction1 : skFunction2;
    step.Arg1 = &arg1;
    step.Arg2 = Args.size() == 1 ? nullptr : &arg2;
    step.Dest = &dest;
    step.Proc = *routine;
    step.Proc(&step);
    if (Bits(arg1) != Bits(Args[0]) || (Args.size() > 1 && Bits(arg2) != Bits(Args[1])))
        ADD_FAILURE() << Name << " wrote into an argument cell";
    return dest;
}

// "Class: message" of the fault that Action raises, or "no fault".
std::string FaultOf(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const EInvalidOp& error) {
        return "EInvalidOp: " + error.Message;
    } catch (const EZeroDivide& error) {
        return "EZeroDivide: " + error.Message;
    } catch (const EOverflow& error) {
        return "EOverflow: " + error.Message;
    } catch (const Exception& error) {
        return "another class: " + error.Message;
    }
    return "no fault";
}

std::string Describe(const std::string& Name, const std::vector<double>& Args) {
    std::string text = Name + "(";
    for (std::size_t i = 0; i < Args.size(); ++i)
        text += (i ? ", " : "") + testing::PrintToString(Args[i]);
    return text + ")";
}

// Distance in units of the last place between two finite doubles of the same sign.
std::int64_t UlpsApart(double A, double B) {
    const auto a = static_cast<std::int64_t>(Bits(A)), b = static_cast<std::int64_t>(Bits(B));
    return a > b ? a - b : b - a;
}

struct Case {
    std::string name;
    std::vector<double> args;
    double expected;
};

struct FaultCase {
    std::string name;
    std::vector<double> args;
    std::string fault;
};

}  // namespace

TEST(FunctionTables, HoldTheThirtyNamesInUpperCase) {
    const std::set<std::string> one = {"ABS",  "ARCTAN", "CEIL",   "COS", "COSH",  "COTAN",
                                       "EXP",  "FLOOR",  "HEAV",   "INT", "LN",    "LOG10",
                                       "LOG2", "PH",     "RANDOM", "RND", "SIGN",  "SIN",
                                       "SINH", "SQR",    "SQRT",   "TAN", "TRUNC", "ZERO"};
    const std::set<std::string> two = {"ARG", "INTPOWER", "LOGN", "MAX", "MIN", "POWER"};
    std::set<std::string> registeredOne, registeredTwo;
    for (const auto& [name, routine] : Functions().one.Items()) registeredOne.insert(name);
    for (const auto& [name, routine] : Functions().two.Items()) registeredTwo.insert(name);
    EXPECT_EQ(registeredOne, one);
    EXPECT_EQ(registeredTwo, two);
    EXPECT_NE(Functions().one.Find("sin"), nullptr);
}

TEST(FunctionTables, ReuseTheOperatorRoutinesAndShareTruncWithInt) {
    EXPECT_EQ(*Functions().one.Find("SQR"), &StepSquare);
    EXPECT_EQ(*Functions().two.Find("POWER"), &StepPower);
    EXPECT_EQ(*Functions().two.Find("INTPOWER"), &StepIntPower);
    EXPECT_EQ(*Functions().one.Find("TRUNC"), *Functions().one.Find("INT"));
    std::set<TStepProc> routines;
    for (const auto& [name, routine] : Functions().one.Items()) routines.insert(routine);
    for (const auto& [name, routine] : Functions().two.Items()) routines.insert(routine);
    EXPECT_EQ(routines.size(), 29u);  // thirty names, TRUNC and INT on one routine
}

TEST(FunctionTables, RefuseASecondRegistration) {
    TFunctionTable one{TDuplicates::Error}, two{TDuplicates::Error};
    RegisterStandardFunctions(one, two);
    EXPECT_THROW(RegisterStandardFunctions(one, two), EDuplicateName);
    TParser parser;
    EXPECT_EQ(parser.Functions1().Count(), 24u);
    EXPECT_EQ(parser.Functions2().Count(), 6u);
}

// Results that are exact: compared bit for bit, so the sign of a zero counts too.
TEST(FunctionValues, ExactResults) {
    const Case cases[] = {
        {"HEAV", {0}, 1},
        {"HEAV", {-0.0}, 1},
        {"HEAV", {-0.001}, 0},
        {"HEAV", {-kInf}, 0},
        {"SIGN", {0.5}, 1},
        {"SIGN", {0}, 0},
        {"SIGN", {-0.0}, 0},
        {"SIGN", {-3}, -1},
        {"SIGN", {-kTiny}, -1},
        {"ZERO", {0}, 0},
        {"ZERO", {-0.0}, 0},
        {"ZERO", {1e-300}, 1},
        {"ZERO", {-kTiny}, 1},
        {"TRUNC", {-2.7}, -2},
        {"INT", {-2.7}, -2},
        {"INT", {5.7}, 5},
        {"TRUNC", {5.789}, 5},
        {"TRUNC", {1e20}, 1e20},
        {"INT", {-3e9}, -3e9},
        {"TRUNC", {-0.5}, -0.0},
        {"CEIL", {-2.5}, -2},
        {"CEIL", {2.5}, 3},
        {"CEIL", {4}, 4},
        {"CEIL", {0.1}, 1},
        {"CEIL", {-0.5}, -0.0},
        {"CEIL", {1e-300}, 1},
        {"CEIL", {4503599627370495.5}, 4503599627370496.0},
        {"CEIL", {1e300}, 1e300},
        {"FLOOR", {-2.5}, -3},
        {"FLOOR", {2.5}, 2},
        {"FLOOR", {-4}, -4},
        {"FLOOR", {-1e-300}, -1},
        {"FLOOR", {-4503599627370495.5}, -4503599627370496.0},
        {"FLOOR", {-1e300}, -1e300},
        {"ABS", {-1}, 1},
        {"ABS", {-0.0}, 0},
        {"SQR", {4}, 16},
        {"SQRT", {4}, 2},
        {"SQRT", {-0.0}, -0.0},
        {"MIN", {1, 2}, 1},
        {"MIN", {2, 5}, 2},
        {"MIN", {5, 2}, 2},
        {"MAX", {1, 2}, 2},
        {"MAX", {2, 5}, 5},
        {"MAX", {-1, -7}, -1},
        {"MAX", {0, -0.0}, 0},  // equal arguments: MAX keeps the first, MIN the second
        {"MAX", {-0.0, 0}, -0.0},
        {"MIN", {0, -0.0}, -0.0},
        {"MIN", {-0.0, 0}, 0},
        {"POWER", {-2, 3}, -8},
        {"INTPOWER", {2, 3}, 8},
        {"INTPOWER", {2, 3.9}, 8},
        {"LOGN", {2, 8}, 3},
        {"LOGN", {10, 100}, 2},
        {"LOGN", {10, 1000}, 3},
        {"LOGN", {0.5, 8}, -3},
        {"LOGN", {7, 1}, 0},
        {"LN", {1}, 0},
        {"LOG10", {10}, 1},
        {"LOG10", {1000}, 3},
        {"LOG2", {0.25}, -2},
        {"LOG2", {kTiny}, -1074},
        {"ARG", {0, 2}, kHalfPi},
        {"ARG", {-0.0, 1e-300}, kHalfPi},
        {"ARG", {0, 0}, -kHalfPi},
        {"ARG", {0, -2}, -kHalfPi},
        {"SIN", {0}, 0},
        {"SIN", {1e19}, 0},
        {"COS", {1e19}, 0},
        {"SIN", {-kTwoTo63}, 0},
        {"COS", {kTwoTo63}, 0},
        {"COS", {kMax}, 0},
        {"TAN", {0}, 0},
        {"ARCTAN", {0}, 0},
        {"EXP", {0}, 1},
        {"EXP", {-1000}, 0},  // below the double range: no fault
        {"SINH", {0}, 0},
        {"COSH", {0}, 1},
        {"PH", {0}, 0},
        // t = x * pi/2 lands on k + 1/2 here; n goes to the even neighbour, so +pi or -pi.
        {"PH", {0.31830988618379069}, 3.141592653589793},
        {"PH", {0.95492965855137202}, -3.141592653589793},
        {"PH", {1.5915494309189533}, 3.141592653589793},
    };
    for (const Case& c : cases) {
        const double result = Call(c.name, c.args);
        EXPECT_EQ(Bits(result), Bits(c.expected)) << Describe(c.name, c.args) << " gave " << result;
    }
}

// Transcendental results, within one unit in the last place of the true value.
TEST(FunctionValues, TranscendentalResults) {
    const Case cases[] = {
        {"SIN", {0.7}, 0.644217687237691},
        {"COS", {0.7}, 0.7648421872844885},
        {"TAN", {1}, 1.5574077246549023},
        {"COTAN", {1}, 0.6420926159343308},
        {"COTAN", {-2.5}, 1.3386481283041514},
        {"SIN", {1e10}, -0.4875060250875107},
        // The largest double below 2^63 still has a sine and cosine.
        {"SIN", {9223372036854774784.0}, 0.989155581390811},
        {"COS", {9223372036854774784.0}, -0.1468714941825225},
        {"ARCTAN", {1}, 0.7853981633974483},
        {"ARCTAN", {-1e300}, -kHalfPi},
        {"ARG", {1, 1}, 0.7853981633974483},
        {"ARG", {-1, 1}, 2.356194490192345},
        {"ARG", {-1, -1}, 3.9269908169872414},
        {"ARG", {-1, 0}, 3.141592653589793},
        {"ARG", {3, 4}, 0.9272952180016122},
        {"ARG", {-3, -4}, 4.068887871591405},
        {"EXP", {1}, 2.718281828459045},
        {"EXP", {-1}, 0.36787944117144233},
        {"EXP", {709}, 8.218407461554972e+307},
        {"SINH", {1}, 1.1752011936438014},
        {"SINH", {-1}, -1.1752011936438014},
        {"COSH", {0.5}, 1.1276259652063807},
        // e^x alone leaves the double range here; the extended sum comes back into it.
        {"SINH", {710}, 1.1169973830808555e+308},
        {"COSH", {-710.4}, 1.6663642832806496e+308},
        {"LN", {10}, 2.302585092994046},
        {"LN", {1e-310}, -713.8013788281542},
        {"LOG2", {10}, 3.321928094887362},
        {"LOG10", {0.001}, -3},
        {"LOG10", {1e308}, 308},
        {"LOGN", {3, 81}, 4},
        {"SQRT", {2}, 1.4142135623730951},
        {"POWER", {2.1, 3.4}, 12.460790720747172},
        {"PH", {1}, -2.696766213269815},
        {"PH", {-1}, 2.696766213269815},
        {"PH", {2}, 0.8896528806399571},
        {"PH", {0.5}, -1.3483831066349075},
        {"PH", {-3.7}, 1.1815755590468877},
        {"PH", {1e9}, -1.2887026528039347},
        // Rounded t just fits in 32 bits: -2147483648 exists, +2147483648 does not.
        {"PH", {1367130550.7}, 1.8136057115460997},
        {"PH", {-1367130550.9}, 2.4956579114722057},
        {"PH", {-1367130551.3}, -1.45218246079413},
    };
    for (const Case& c : cases) {
        const double result = Call(c.name, c.args);
        EXPECT_LE(UlpsApart(result, c.expected), 1)
            << Describe(c.name, c.args) << " gave " << testing::PrintToString(result);
    }
}

// The two results of ARG on the vertical axis, and ARCTAN at the infinities, are the double
// nearest pi/2 exactly.
TEST(FunctionValues, HalfPiResultsHaveTheirBitPatterns) {
    EXPECT_EQ(Bits(Call("ARG", {0, 1})), 0x3FF921FB54442D18u);
    EXPECT_EQ(Bits(Call("ARG", {0, 0})), 0xBFF921FB54442D18u);
    EXPECT_EQ(Bits(Call("ARCTAN", {kInf})), 0x3FF921FB54442D18u);
    EXPECT_EQ(Bits(Call("ARCTAN", {-kInf})), 0xBFF921FB54442D18u);
}

// e^x and e^-x are kept in extended precision and subtracted as they are, so a tiny argument
// cancels to 0 instead of giving x.
TEST(FunctionValues, HyperbolicFunctionsFollowTheExponentialFormula) {
    EXPECT_EQ(Call("SINH", {1e-20}), 0);
    EXPECT_EQ(Call("COSH", {1e-20}), 1);
    EXPECT_NEAR(Call("SINH", {1e-5}), 1.0000000000166668e-05, 1e-18);
}

TEST(FunctionFaults, RaiseTheFaultPolicyErrors) {
    const FaultCase cases[] = {
        {"LN", {0}, kZeroDivide},
        {"LN", {-0.0}, kZeroDivide},
        {"LN", {-1}, kInvalidOp},
        {"LOG10", {0}, kZeroDivide},
        {"LOG10", {-1e-300}, kInvalidOp},
        {"LOG2", {0}, kZeroDivide},
        {"LOG2", {-kTiny}, kInvalidOp},
        {"SQRT", {-1}, kInvalidOp},
        {"SQRT", {-kTiny}, kInvalidOp},
        {"COTAN", {0}, kZeroDivide},
        {"COTAN", {-0.0}, kZeroDivide},
        {"COTAN", {kTiny}, kOverflow},  // its reciprocal lies beyond the double range
        {"TAN", {1e19}, kInvalidOp},
        {"COTAN", {1e19}, kInvalidOp},
        {"TAN", {-kTwoTo63}, kInvalidOp},
        {"COTAN", {kMax}, kInvalidOp},
        {"PH", {2e9}, kInvalidOp},
        {"PH", {-2e9}, kInvalidOp},
        {"PH", {1367130550.9}, kInvalidOp},
        {"PH", {-1367130551.5}, kInvalidOp},
        {"PH", {kMax}, kOverflow},  // t is rounded to double before n is taken
        {"EXP", {710}, kOverflow},
        {"EXP", {709.8}, kOverflow},
        {"EXP", {20000}, kOverflow},  // beyond the extended range as well
        {"SINH", {711}, kOverflow},
        {"SINH", {-711}, kOverflow},
        {"COSH", {-711}, kOverflow},
        {"COSH", {20000}, kOverflow},
        {"SQR", {1.4e154}, kOverflow},
        {"LOGN", {1, 1}, kInvalidOp},
        {"LOGN", {1, 8}, kZeroDivide},
        {"LOGN", {1, 0.5}, kZeroDivide},
        {"LOGN", {0, 8}, kZeroDivide},
        {"LOGN", {2, 0}, kZeroDivide},
        {"LOGN", {-2, 8}, kInvalidOp},
        {"LOGN", {2, -8}, kInvalidOp},
        // The argument's logarithm is taken first, so its fault wins.
        {"LOGN", {0, -8}, kInvalidOp},
        {"LOGN", {-2, 0}, kZeroDivide},
        {"LOGN", {1, 0}, kZeroDivide},
        {"LOGN", {1, -1}, kInvalidOp},
        {"POWER", {0, -1}, kZeroDivide},
        {"POWER", {-8, 1.0 / 3}, kInvalidOp},
        {"INTPOWER", {2, 3e9}, kInvalidOp},
        {"INTPOWER", {10, 400}, kOverflow},
    };
    for (const FaultCase& c : cases)
        EXPECT_EQ(FaultOf([&] { Call(c.name, c.args); }), c.fault) << Describe(c.name, c.args);
}

// An infinity enters only through a literal; it is carried where IEEE 754 carries it, and every
// invalid result on it faults.
TEST(FunctionFaults, InfinitiesAreCarriedOrInvalid) {
    for (const char* name :
         {"SIN", "COS", "TAN", "COTAN", "EXP", "SINH", "COSH", "CEIL", "FLOOR", "PH"}) {
        for (double infinity : {kInf, -kInf})
            EXPECT_EQ(FaultOf([&] { Call(name, {infinity}); }), kInvalidOp)
                << Describe(name, {infinity});
    }
    const FaultCase invalid[] = {
        {"SQRT", {-kInf}, kInvalidOp},      {"LN", {-kInf}, kInvalidOp},
        {"ARG", {kInf, -kInf}, kInvalidOp}, {"LOGN", {kInf, kInf}, kInvalidOp},
        {"LOGN", {0, kInf}, kZeroDivide},
    };
    for (const FaultCase& c : invalid)
        EXPECT_EQ(FaultOf([&] { Call(c.name, c.args); }), c.fault) << Describe(c.name, c.args);
    const Case carried[] = {
        {"ABS", {-kInf}, kInf},       {"ABS", {kInf}, kInf},      {"TRUNC", {kInf}, kInf},
        {"INT", {-kInf}, -kInf},      {"SQRT", {kInf}, kInf},     {"LN", {kInf}, kInf},
        {"LOG10", {kInf}, kInf},      {"LOG2", {kInf}, kInf},     {"SQR", {-kInf}, kInf},
        {"MAX", {kInf, 1}, kInf},     {"MIN", {-kInf, 0}, -kInf}, {"SIGN", {kInf}, 1},
        {"LOGN", {2, kInf}, kInf},    {"LOGN", {kInf, 8}, 0},     {"ARG", {kInf, 5}, 0},
        {"ARG", {-1, kInf}, kHalfPi},
    };
    for (const Case& c : carried) {
        const double result = Call(c.name, c.args);
        EXPECT_EQ(Bits(result), Bits(c.expected)) << Describe(c.name, c.args) << " gave " << result;
    }
}

namespace {

const double kAwkwardValues[] = {0,    -0.0, kTiny, -kTiny, 1e-300, 0.5,  -0.5,  1,    -1,   2.5,
                                 -3.7, 1e10, -1e10, 9.3e18, -1e300, kMax, -kMax, kInf, -kInf};

bool IsNaN(const std::function<double()>& Action) {
    try {
        return std::isnan(Action());
    } catch (const Exception&) {
        return false;
    }
}

}  // namespace

// Evaluation never yields a NaN: every invalid result faults instead.
TEST(FunctionFaults, NoFunctionEverYieldsANaN) {
    for (const auto& [name, routine] : Functions().one.Items())
        for (double x : kAwkwardValues)
            EXPECT_FALSE(IsNaN([&] { return Call(name, {x}); })) << Describe(name, {x});
    for (const auto& [name, routine] : Functions().two.Items())
        for (double a : kAwkwardValues)
            for (double b : kAwkwardValues)
                EXPECT_FALSE(IsNaN([&] { return Call(name, {a, b}); })) << Describe(name, {a, b});
}

TEST(FunctionFaults, TotalFunctionsNeverFaultOnFiniteArguments) {
    for (const char* name : {"ARCTAN", "ABS", "TRUNC", "INT", "CEIL", "FLOOR", "HEAV", "SIGN",
                             "ZERO", "SIN", "COS", "RND", "RANDOM"})
        for (double x : kAwkwardValues) {
            if (!std::isfinite(x)) continue;
            EXPECT_EQ(FaultOf([&] { Call(name, {x}); }), "no fault") << Describe(name, {x});
        }
    for (const char* name : {"ARG", "MIN", "MAX"})
        for (double a : kAwkwardValues)
            for (double b : kAwkwardValues) {
                if (!std::isfinite(a) || !std::isfinite(b)) continue;
                EXPECT_EQ(FaultOf([&] {
                              Call(name, {a, b});
                          }),
                          "no fault")
                    << Describe(name, {a, b});
            }
}

TEST(RandomSource, DrawsTheFixedSequence) {
    SetRandomSeed(0);
    EXPECT_EQ(Call("RANDOM", {5}), 2.3283064365386963E-10);
    EXPECT_EQ(Call("RANDOM", {5}), 0.031379939522594213);
    EXPECT_EQ(Call("RANDOM", {5}), 0.8610484672244638);

    SetRandomSeed(0);
    EXPECT_EQ(Call("RANDOM", {5}), std::ldexp(1.0, -32));
    EXPECT_EQ(Call("RND", {10}), 10 * 0.031379939522594213);
    EXPECT_EQ(Call("RND", {10.9}), 10 * 0.8610484672244638);  // truncated before the product
}

TEST(RandomSource, EveryDrawAdvancesTheSeedOnce) {
    SetRandomSeed(12345);
    Call("RND", {0.7});  // trunc gives 0, still a draw
    EXPECT_EQ(RandomSeed(), 12345u * 134775813u + 1u);
    // The seed wraps modulo 2^32.
    SetRandomSeed(0xFFFFFFFFu);
    EXPECT_EQ(Call("RANDOM", {0}), std::ldexp(4160191484.0, -32));
    EXPECT_EQ(RandomSeed(), 4160191484u);
    EXPECT_EQ(Call("RND", {-3.9}),
              -3 * std::ldexp(static_cast<double>(4160191484u * 134775813u + 1u), -32));
}

TEST(RandomSource, RandomDoesNotReadItsArgument) {
    SetRandomSeed(0);
    double dest = -1;
    TCalcStep step;
    step.Kind = skFunction1;
    step.Dest = &dest;  // Arg1 stays nil: a read would crash
    step.Proc = *Functions().one.Find("RANDOM");
    step.Proc(&step);
    EXPECT_EQ(dest, std::ldexp(1.0, -32));
}

namespace {

double Evaluate(TParser& Parser, const std::string& Text) {
    Parser.SetExpression(Text);
    return static_cast<double>(Parser.Value());
}

}  // namespace

// Calls compiled by the parser component, written in any case, nested, and mixed with operators.
TEST(FunctionCalls, CompileToTheirRoutinesAndEvaluate) {
    const struct {
        std::string text;
        double expected;
    } cases[] = {
        {"Ln(10)", 2.302585092994046},
        {"LogN(10,100)", 2},
        {"logn(2,POWER(2,10))", 10},
        {"IntPower(2,3)", 8},
        {"Power(2.1,3.4)", 12.460790720747172},
        {"sin(90*2*Pi/360)", 1},
        {"MAX(MIN(1,2),3)", 3},
        {"Min(1,2)-max(1,2)", -1},
        {"Trunc(5.789)+Int(-5.7)", 0},
        {"Sqr(4)+sqrt(4)", 18},
        {"sin(cos(exp(-0.3)))", 0.6727479204618587},
        {"ARG(-1,0)", 3.141592653589793},
        {"ph(1)", -2.696766213269815},
        {"ceil(-2.5)*floor(2.5)", -4},
        {"heav(0)+sign(-3)+zero(1E-300)", 1},
        {"cotan(1)*tan(1)", 1},
    };
    TParser parser;
    for (const auto& c : cases) {
        const double result = Evaluate(parser, c.text);
        EXPECT_LE(UlpsApart(result, c.expected), 1)
            << c.text << " gave " << testing::PrintToString(result);
    }
}

// A name stands for one argument count only.
TEST(FunctionCalls, WrongArgumentCountsDoNotCompile) {
    TParser parser;
    for (const char* text : {"ARG(1)", "LOGN(8)", "SIN(1,2)", "MAX(1,2,3)"})
        EXPECT_THROW(parser.SetExpression(text), ESyntaxError) << text;
}

TEST(FunctionCalls, FaultsLeaveTheReadingOfTheValue) {
    const struct {
        std::string text;
        std::string fault;
    } cases[] = {
        {"LN(0)", kZeroDivide},     {"ln(-1)", kInvalidOp},         {"SQRT(-1)", kInvalidOp},
        {"COTAN(0)", kZeroDivide},  {"TAN(1E19)", kInvalidOp},      {"PH(2E9)", kInvalidOp},
        {"EXP(710)", kOverflow},    {"SINH(-711)", kOverflow},      {"LOGN(0,-8)", kInvalidOp},
        {"LOGN(1,2)", kZeroDivide}, {"1+exp(-ln(0))", kZeroDivide}, {"SQR(1E200)", kOverflow},
    };
    TParser parser;
    for (const auto& c : cases) {
        parser.SetExpression(c.text);
        EXPECT_EQ(FaultOf([&] { parser.Value(); }), c.fault) << c.text;
    }
}

// Steps run in list order, deepest level first, and every run of a drawing step draws again.
TEST(RandomCalls, DrawInListOrder) {
    const double first = std::ldexp(1.0, -32), second = 0.031379939522594213,
                 third = 0.8610484672244638;
    TParser parser;
    SetRandomSeed(0);
    // The RANDOM inside SIN sits one level deeper and draws first; the sine of 2^-32 is 2^-32 to
    // double precision. The other order would give about 0.0313747.
    EXPECT_DOUBLE_EQ(Evaluate(parser, "RANDOM(1)+SIN(RANDOM(1))"), second + first);

    SetRandomSeed(0);
    EXPECT_EQ(Evaluate(parser, "RANDOM(RND(5))"), second);
    EXPECT_EQ(RandomSeed(), 134775814u);  // two draws

    SetRandomSeed(0);
    parser.SetExpression("Rnd(100)");
    EXPECT_EQ(parser.Value(), 100 * first);
    EXPECT_EQ(parser.Value(), 100 * second);

    // One sequence for the whole process, whichever component draws.
    TParser other;
    EXPECT_EQ(Evaluate(other, "random(0)"), third);
}

// The argument is evaluated even though RANDOM ignores it; its fault stops the list before the
// draw.
TEST(RandomCalls, ArgumentIsEvaluatedFirst) {
    TParser parser;
    SetRandomSeed(0);
    parser.SetExpression("RANDOM(1/0)");
    EXPECT_EQ(FaultOf([&] { parser.Value(); }), kZeroDivide);
    EXPECT_EQ(RandomSeed(), 0u);
}
