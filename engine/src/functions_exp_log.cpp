#include <cmath>
#include <numbers>

#include "fault_policy.h"
#include "functions_routines.h"

namespace quenmar::detail {

namespace {

constexpr long double kLog2OfE = std::numbers::log2e_v<long double>;
constexpr long double kLnOf2 = std::numbers::ln2_v<long double>;
constexpr long double kLog10Of2 = 0.301029995663981195213738894724493027L;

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

void StepExp(PCalcStep Step) { *Step->Dest = StoreResult(ExtendedExp(*Step->Arg1), false); }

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

void StepLn(PCalcStep Step) {
    const long double x = *Step->Arg1;
    *Step->Dest = StoreResult(BinaryLog(x) * kLnOf2, IsInfinite(x));
}

void StepLog10(PCalcStep Step) {
    const long double x = *Step->Arg1;
    *Step->Dest = StoreResult(BinaryLog(x) * kLog10Of2, IsInfinite(x));
}

void StepLog2(PCalcStep Step) {
    const long double x = *Step->Arg1;
    *Step->Dest = StoreResult(BinaryLog(x), IsInfinite(x));
}

void StepLogN(PCalcStep Step) {
    // The argument's logarithm comes first, so its fault wins over the base's.
    const long double ofArgument = BinaryLog(*Step->Arg2);
    const long double ofBase = BinaryLog(*Step->Arg1);
    const long double quotient = ofArgument / ofBase;
    if (std::isnan(quotient)) RaiseInvalidOp();  // LOGN(1, 1) is 0/0; two infinite logarithms too
    // Base 1: a finite logarithm over 0. An infinite one is carried, as in any division.
    if (ofBase == 0 && !IsInfinite(ofArgument)) RaiseZeroDivide();
    *Step->Dest = StoreResult(quotient, IsInfinite(ofArgument) || IsInfinite(ofBase));
}

void StepSqrt(PCalcStep Step) {
    const long double x = *Step->Arg1;
    if (x < 0) RaiseInvalidOp();  // -0 is not negative: its root is -0
    *Step->Dest = StoreResult(std::sqrt(x), IsInfinite(x));
}

}  // namespace quenmar::detail
