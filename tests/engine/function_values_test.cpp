// The values of the standard functions, called as compiled steps. Expected transcendental values
// were computed to 300 bits and rounded to double.
#include <gtest/gtest.h>

#include <string>

#include "function_fixture.h"

using namespace quenmar;
using namespace quenmar::test_support;

// Results that are exact: compared bit for bit, so the sign of a zero counts too.
TEST(FunctionValues, ExactResults) {
    const TCallCase cases[] = {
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
    for (const TCallCase& c : cases) {
        const double result = Call(c.name, c.args);
        EXPECT_EQ(Bits(result), Bits(c.expected)) << Describe(c.name, c.args) << " gave " << result;
    }
}

// Transcendental results, within one unit in the last place of the true value.
TEST(FunctionValues, TranscendentalResults) {
    const TCallCase cases[] = {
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
    for (const TCallCase& c : cases) {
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
