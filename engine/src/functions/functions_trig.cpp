#include <cmath>
#include <cstdint>
#include <numbers>

#include "arithmetic/fault_policy.h"
#include "functions/functions_routines.h"

namespace quenmar::detail {

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;
constexpr long double kHalfPi = kPi / 2;
constexpr long double kTwoPi = kPi * 2;
// ARG answers a point on the vertical axis with the double nearest pi/2 (bit pattern
// 3FF921FB54442D18) or its negation, without computing anything.
constexpr double kHalfPiDouble = 1.5707963267948966;

// Arguments from 2^63 on lie outside the range where the trigonometric functions reduce them:
// there sine and cosine answer 0 while tangent and cotangent fault.
constexpr double kReductionLimit = 0x1p63;

bool Reducible(long double X) { return std::fabs(X) < kReductionLimit; }

// Tangent of a reducible argument; anything else (an infinity included) is invalid.
long double CheckedTan(long double X) {
    if (!Reducible(X)) RaiseInvalidOp();
    return std::tan(X);
}

// Sine or cosine by the double library function inside the reduction range; beyond it 0, and
// an infinity is invalid.
template <double (*TFunction)(double)>
void StoreSineOrCosine(PCalcStep Step) {
    const double x = *Step->Arg1;
    if (__builtin_expect(std::fabs(x) < kReductionLimit, 1)) {
        *Step->Dest = TFunction(x);
        return;
    }
    if (std::isinf(x)) RaiseInvalidOp();
    *Step->Dest = 0;
}

double Sine(double X) { return std::sin(X); }
double Cosine(double X) { return std::cos(X); }

}  // namespace

// Sine, cosine, tangent and arc tangent use the double library functions, whose last bit may
// differ from an extended computation. The tangent of a double is never infinite.
void StepSin(PCalcStep Step) { StoreSineOrCosine<Sine>(Step); }
void StepCos(PCalcStep Step) { StoreSineOrCosine<Cosine>(Step); }

void StepTan(PCalcStep Step) {
    const double x = *Step->Arg1;
    if (!__builtin_expect(std::fabs(x) < kReductionLimit, 1)) RaiseInvalidOp();
    *Step->Dest = std::tan(x);
}

void StepCotan(PCalcStep Step) {
    const long double tangent = CheckedTan(*Step->Arg1);
    if (tangent == 0) RaiseZeroDivide();
    // A subnormal argument has a reciprocal beyond the double range: an overflow at the store.
    *Step->Dest = StoreResult(1 / tangent, false);
}

void StepArcTan(PCalcStep Step) { *Step->Dest = std::atan(*Step->Arg1); }

void StepArg(PCalcStep Step) {
    const long double x = *Step->Arg1, y = *Step->Arg2;
    if (x == 0) {
        *Step->Dest = y > 0 ? kHalfPiDouble : -kHalfPiDouble;
        return;
    }
    const long double slope = y / x;
    if (std::isnan(slope)) RaiseInvalidOp();  // both coordinates infinite
    const long double angle = std::atan(slope);
    // The left half-plane is turned by pi, so the angles run from -pi/2 to 3pi/2.
    *Step->Dest = StoreResult(x < 0 ? angle + kPi : angle, false);
}

void StepPhase(PCalcStep Step) {
    const long double x = *Step->Arg1;
    // t is rounded to double before the nearest integer is taken; its overflow traps there.
    const double t = StoreLazily(x * kHalfPi, [&] { return IsInfinite(x); });
    // The engine never leaves the default rounding mode, so this rounds ties to even.
    const long double nearest = std::nearbyint(static_cast<long double>(t));
    if (!(nearest >= INT32_MIN && nearest <= INT32_MAX)) RaiseInvalidOp();
    const auto n = static_cast<std::int32_t>(nearest);
    // t - n is exact: both lie within half a unit of each other.
    *Step->Dest = StoreResult((t - n) * kTwoPi, false);
}

}  // namespace quenmar::detail
