// The faults of the standard functions: each invalid result raises its class, infinities are
// carried or invalid, and no function yields a NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "function_fixture.h"
#include "quenmar/exceptions.h"

using namespace quenmar;
using namespace quenmar::test_support;

// Runs each routine directly through Call, which builds a single step around the arguments and
// returns what the routine wrote to Dest. Table-driven tests pin chosen arguments to a fault text
// or to exact result bits, then sweeps over kAwkwardValues check broader promises. The number of
// arguments in a row selects the table: one argument looks the name up among the one-argument
// functions, two among the others. All tests share the library that Functions() fills on first
// use.
TEST(FunctionFaults, RaiseTheFaultPolicyErrors) {
    // Many rows sit just past a limit. PH(1367130550.9) has t near 2147483647.6, which rounds to
    // 2147483648, one above the 32-bit range; PH(-1367130551.5) rounds to -2147483649. 1.4e154
    // squared is 1.96e308, above the largest double, about 1.798e308. LOGN takes the base first
    // and divides the argument's logarithm by the base's, so LOGN(1, 8) divides by zero while
    // LOGN(1, 1) is 0/0 and therefore invalid.
    const TFaultCase cases[] = {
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
    // A call that returns normally gives "no fault", so a fault that fails to appear is reported
    // as a mismatch too.
    for (const TFaultCase& c : cases)
        EXPECT_EQ(FaultOf([&] { Call(c.name, c.args); }), c.fault) << Describe(c.name, c.args);
}

// An infinity enters only through a literal; it is carried where IEEE 754 carries it, and every
// invalid result on it faults.
TEST(FunctionFaults, InfinitiesAreCarriedOrInvalid) {
    // Both signs must fault, even for EXP at -infinity, whose limit is 0. CEIL and FLOOR belong
    // here although TRUNC and INT carry an infinity.
    for (const char* name :
         {"SIN", "COS", "TAN", "COTAN", "EXP", "SINH", "COSH", "CEIL", "FLOOR", "PH"}) {
        for (double infinity : {kInf, -kInf})
            EXPECT_EQ(FaultOf([&] { Call(name, {infinity}); }), kInvalidOp)
                << Describe(name, {infinity});
    }
    // LOGN(0, kInf) shows the order again: the argument's infinite logarithm is carried, then the
    // logarithm of base 0 raises the zero divide.
    const TFaultCase invalid[] = {
        {"SQRT", {-kInf}, kInvalidOp},      {"LN", {-kInf}, kInvalidOp},
        {"ARG", {kInf, -kInf}, kInvalidOp}, {"LOGN", {kInf, kInf}, kInvalidOp},
        {"LOGN", {0, kInf}, kZeroDivide},
    };
    for (const TFaultCase& c : invalid)
        EXPECT_EQ(FaultOf([&] { Call(c.name, c.args); }), c.fault) << Describe(c.name, c.args);
    // An infinite operand may still give a finite result: LOGN(kInf, 8) divides a finite logarithm
    // by infinity and gives 0.
    const TCallCase carried[] = {
        {"ABS", {-kInf}, kInf},       {"ABS", {kInf}, kInf},      {"TRUNC", {kInf}, kInf},
        {"INT", {-kInf}, -kInf},      {"SQRT", {kInf}, kInf},     {"LN", {kInf}, kInf},
        {"LOG10", {kInf}, kInf},      {"LOG2", {kInf}, kInf},     {"SQR", {-kInf}, kInf},
        {"MAX", {kInf, 1}, kInf},     {"MIN", {-kInf, 0}, -kInf}, {"SIGN", {kInf}, 1},
        {"LOGN", {2, kInf}, kInf},    {"LOGN", {kInf, 8}, 0},     {"ARG", {kInf, 5}, 0},
        {"ARG", {-1, kInf}, kHalfPi},
    };
    for (const TCallCase& c : carried) {
        const double result = Call(c.name, c.args);
        // Comparing bits makes the zero results strict: -0.0 equals 0 as a double but would fail
        // here.
        EXPECT_EQ(Bits(result), Bits(c.expected)) << Describe(c.name, c.args) << " gave " << result;
    }
}

namespace {

// Both sweeps below use these values. 9.3e18 lies just above 2^63, where SIN and COS give 0 but
// TAN and COTAN fault.
const double kAwkwardValues[] = {0,    -0.0, kTiny, -kTiny, 1e-300, 0.5,  -0.5,  1,    -1,   2.5,
                                 -3.7, 1e10, -1e10, 9.3e18, -1e300, kMax, -kMax, kInf, -kInf};

// A fault counts as "not a NaN", since raising is the accepted outcome for an invalid result. Only
// the Exception family is absorbed; anything else escapes and fails the test.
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
    // Names come from the table itself, so a newly registered function is swept without a change
    // here. RND and RANDOM draw during the sweep and move the process-wide seed.
    for (const auto& [name, routine] : Functions().one.Items())
        for (double x : kAwkwardValues)
            EXPECT_FALSE(IsNaN([&] { return Call(name, {x}); })) << Describe(name, {x});
    // All 19 x 19 ordered pairs are tried, because LOGN, POWER and others depend on argument
    // order.
    for (const auto& [name, routine] : Functions().two.Items())
        for (double a : kAwkwardValues)
            for (double b : kAwkwardValues)
                EXPECT_FALSE(IsNaN([&] { return Call(name, {a, b}); })) << Describe(name, {a, b});
}

TEST(FunctionFaults, TotalFunctionsNeverFaultOnFiniteArguments) {
    for (const char* name : {"ARCTAN", "ABS", "TRUNC", "INT", "CEIL", "FLOOR", "HEAV", "SIGN",
                             "ZERO", "SIN", "COS", "RND", "RANDOM"})
        for (double x : kAwkwardValues) {
            // CEIL, FLOOR, SIN and COS fault on infinities, so the promise covers finite values
            // only.
            if (!std::isfinite(x)) continue;
            EXPECT_EQ(FaultOf([&] { Call(name, {x}); }), "no fault") << Describe(name, {x});
        }
    for (const char* name : {"ARG", "MIN", "MAX"})
        for (double a : kAwkwardValues)
            for (double b : kAwkwardValues) {
                // ARG faults on (kInf, -kInf), so a pair with either value infinite is left out.
                if (!std::isfinite(a) || !std::isfinite(b)) continue;
                EXPECT_EQ(FaultOf([&] {
                              Call(name, {a, b});
                          }),
                          "no fault")
                    << Describe(name, {a, b});
            }
}
