#include <cmath>
#include <limits>
#include <numbers>

#include "arithmetic/exact_double.h"
#include "arithmetic/fault_policy.h"
#include "functions/functions_routines.h"

namespace quenmar::detail {

namespace {

constexpr long double kLog2OfE = std::numbers::log2e_v<long double>;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// e^x as 2^(x log2 e), the product rounded to extended precision first. Splitting an infinite
// exponent into its integral and fractional powers of two is an invalid operation, so the
// exponential of either infinity faults. Beyond the extended range the result is an infinity,
// which the store reports as an overflow.
long double ExtendedExp(long double X) {
    if (IsInfinite(X)) RaiseInvalidOp();
    return std::exp2(X * kLog2OfE);
}

// log2 x with the logarithm's faults: 0 (of either sign) divides by zero, a negative x is
// invalid, +infinity stays infinite.
long double BinaryLog(long double X) {
    if (X == 0) RaiseZeroDivide();
    if (X < 0) RaiseInvalidOp();
    return std::log2(X);
}

}  // namespace

// The exponential and the three logarithms use the double library functions, whose last bit may
// differ from an extended computation; the faults are decided on the argument and the result.
void StepExp(PCalcStep Step) {
    const double x = *Step->Arg1;
    const double result = std::exp(x);
    if (__builtin_expect(result < kInfinity && x > -kInfinity, 1)) {
        *Step->Dest = result;
        return;
    }
    if (IsInfinite(x)) RaiseInvalidOp();
    RaiseOverflow();
}

// Both hyperbolic functions keep e^x and e^-x in extended precision, which also carries them past
// the double range up to the final halving.
void StepSinh(PCalcStep Step) {
    const long double x = *Step->Arg1;
    *Step->Dest = StoreResult((ExtendedExp(x) - ExtendedExp(-x)) * 0.5L, false);
}

void StepCosh(PCalcStep Step) {
    const long double x = *Step->Arg1;
    *Step->Dest = StoreResult((ExtendedExp(x) + ExtendedExp(-x)) * 0.5L, false);
}

namespace {

// A logarithm of a positive x (+infinity stays infinite); 0 divides by zero, a negative x is
// invalid.
template <double (*TLogarithm)(double)>
void StoreLogarithm(PCalcStep Step) {
    const double x = *Step->Arg1;
    if (__builtin_expect(x > 0, 1)) {
        *Step->Dest = TLogarithm(x);
        return;
    }
    if (x == 0) RaiseZeroDivide();
    RaiseInvalidOp();
}

double NaturalLog(double X) { return std::log(X); }
double DecimalLog(double X) { return std::log10(X); }
double BinaryLogOfDouble(double X) { return std::log2(X); }

}  // namespace

void StepLn(PCalcStep Step) { StoreLogarithm<NaturalLog>(Step); }
void StepLog10(PCalcStep Step) { StoreLogarithm<DecimalLog>(Step); }
void StepLog2(PCalcStep Step) { StoreLogarithm<BinaryLogOfDouble>(Step); }

void StepLogN(PCalcStep Step) {
    // The argument's logarithm comes first, so its fault wins over the base's.
    const long double ofArgument = BinaryLog(*Step->Arg2);
    const long double ofBase = BinaryLog(*Step->Arg1);
    const long double quotient = ofArgument / ofBase;
    if (std::isnan(quotient)) RaiseInvalidOp();  // LOGN(1, 1) is 0/0; two infinite logarithms too
    // Base 1: a finite logarithm over 0. An infinite one is carried, as in any division.
    if (ofBase == 0 && !IsInfinite(ofArgument)) RaiseZeroDivide();
    *Step->Dest =
        StoreLazily(quotient, [&] { return IsInfinite(ofArgument) || IsInfinite(ofBase); });
}

namespace {

[[gnu::noinline]] void ExtendedSqrt(PCalcStep Step) {
    const long double x = *Step->Arg1;
    if (x < 0) RaiseInvalidOp();  // -0 is not negative: its root is -0
    // The root of a double never leaves the double range; +infinity stays infinite.
    *Step->Dest = static_cast<double>(std::sqrt(x));
}

}  // namespace

// The square root is exact, not a transcendental: the double root is taken only where it has the
// extended root's bits.
void StepSqrt(PCalcStep Step) {
    const double x = *Step->Arg1;
    const double root = std::sqrt(x);
    if (__builtin_expect(RootIsExact(x, root), 1)) {
        *Step->Dest = root;
        return;
    }
    ExtendedSqrt(Step);
}

}  // namespace quenmar::detail
