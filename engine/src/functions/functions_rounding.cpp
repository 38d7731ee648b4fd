#include <cmath>

#include "arithmetic/fault_policy.h"
#include "functions/functions_routines.h"

namespace quenmar::detail {

namespace {

// x - trunc(x), which has the sign of x; an infinity leaves infinity minus infinity, invalid.
long double Fraction(long double X, long double Whole) {
    const long double fraction = X - Whole;
    if (std::isnan(fraction)) RaiseInvalidOp();
    return fraction;
}

}  // namespace

// Both are exact on a double and carry an infinity through.
void StepAbs(PCalcStep Step) { *Step->Dest = std::fabs(*Step->Arg1); }

// TRUNC and INT: no 32-bit limit, the integral part stays a floating value.
void StepTrunc(PCalcStep Step) { *Step->Dest = std::trunc(*Step->Arg1); }

// A double with a fraction is below 2^52 in magnitude, so x + 1 and x - 1 are exact in extended
// precision and truncating them gives the true ceiling and floor.
void StepCeil(PCalcStep Step) {
    const long double x = *Step->Arg1;
    const long double whole = std::trunc(x);
    *Step->Dest = StoreResult(Fraction(x, whole) > 0 ? std::trunc(x + 1) : whole, false);
}

void StepFloor(PCalcStep Step) {
    const long double x = *Step->Arg1;
    const long double whole = std::trunc(x);
    *Step->Dest = StoreResult(Fraction(x, whole) >= 0 ? whole : std::trunc(x - 1), false);
}

void StepHeaviside(PCalcStep Step) { *Step->Dest = *Step->Arg1 >= 0 ? 1.0 : 0.0; }

void StepSign(PCalcStep Step) {
    const double x = *Step->Arg1;
    *Step->Dest = x < 0 ? -1.0 : x > 0 ? 1.0 : 0.0;
}

void StepZero(PCalcStep Step) { *Step->Dest = *Step->Arg1 == 0 ? 0.0 : 1.0; }

// MAX and MIN copy the chosen cell bit for bit; on a tie MAX takes the first argument and MIN the
// second, which tells 0 from -0.
void StepMax(PCalcStep Step) {
    *Step->Dest = *Step->Arg1 >= *Step->Arg2 ? *Step->Arg1 : *Step->Arg2;
}

void StepMin(PCalcStep Step) {
    *Step->Dest = *Step->Arg1 < *Step->Arg2 ? *Step->Arg1 : *Step->Arg2;
}

}  // namespace quenmar::detail
