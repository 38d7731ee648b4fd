#include "steps/step_list.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "arithmetic/exact_double.h"
#include "arithmetic/fault_policy.h"

namespace quenmar {

using detail::IsInfinite;
using detail::StoreResult;

PCalcStep NewStep(TStepKind Kind, TStepProc Proc) {
    auto* step = new TCalcStep;
    step->Kind = Kind;
    step->Proc = Proc;
    return step;
}

void StepNone(PCalcStep) noexcept {}

void StepNegate(PCalcStep Step) noexcept { *Step->Dest = -*Step->Arg1; }

// The extended routes: each operation with a 64-bit significand, rounded once at the store. The
// fast routes below fall back on them whenever a plain double result could differ in a bit, and
// for every non-finite or subnormal case, so the faults are all decided here.
namespace {

[[gnu::noinline]] void ExtendedAdd(PCalcStep Step) {
    const double a = *Step->Arg1, b = *Step->Arg2;
    detail::StoreChecked(Step->Dest, static_cast<long double>(a) + b, a, b);
}

[[gnu::noinline]] void ExtendedSubtract(PCalcStep Step) {
    const double a = *Step->Arg1, b = *Step->Arg2;
    detail::StoreChecked(Step->Dest, static_cast<long double>(a) - b, a, b);
}

[[gnu::noinline]] void ExtendedMultiply(PCalcStep Step) {
    const double a = *Step->Arg1, b = *Step->Arg2;
    detail::StoreChecked(Step->Dest, static_cast<long double>(a) * b, a, b);
}

[[gnu::noinline]] void ExtendedSquare(PCalcStep Step) {
    const double a = *Step->Arg1;
    detail::StoreChecked(Step->Dest, static_cast<long double>(a) * a, a, 0);
}

[[gnu::noinline]] void ExtendedDivide(PCalcStep Step) {
    const long double a = *Step->Arg1, b = *Step->Arg2;
    const long double q = a / b;
    if (std::fabs(q) < detail::kFirstOverflow) {
        *Step->Dest = static_cast<double>(q);
        return;
    }
    // 0/0 and inf/inf are NaN here; an infinite dividend is carried, also over zero.
    if (std::isnan(q)) detail::RaiseInvalidOp();
    if (b == 0 && !IsInfinite(a)) detail::RaiseZeroDivide();
    *Step->Dest = detail::StoreNonFinite(q, IsInfinite(a));
}

}  // namespace

// The fast routes: one double operation, then one test that the extended route would give the
// same bits; that test also fails for every fault, so it is the only branch taken per step.
void StepAdd(PCalcStep Step) {
    const double a = *Step->Arg1, b = *Step->Arg2;
    const double sum = a + b;
    if (__builtin_expect(detail::SumIsExact(a, b, sum), 1)) {
        *Step->Dest = sum;
        return;
    }
    ExtendedAdd(Step);
}

void StepSubtract(PCalcStep Step) {
    const double a = *Step->Arg1, b = *Step->Arg2;
    const double difference = a - b;
    if (__builtin_expect(detail::SumIsExact(a, -b, difference), 1)) {
        *Step->Dest = difference;
        return;
    }
    ExtendedSubtract(Step);
}

void StepMultiply(PCalcStep Step) {
    const double a = *Step->Arg1, b = *Step->Arg2;
    const double product = a * b;
    if (__builtin_expect(detail::ProductIsExact(a, b, product), 1)) {
        *Step->Dest = product;
        return;
    }
    ExtendedMultiply(Step);
}

void StepDivide(PCalcStep Step) {
    const double a = *Step->Arg1, b = *Step->Arg2;
    const double quotient = a / b;
    if (__builtin_expect(detail::QuotientIsExact(a, b, quotient), 1)) {
        *Step->Dest = quotient;
        return;
    }
    ExtendedDivide(Step);
}

namespace {

// The two integer operands of MOD and DIV, the left one converted first.
struct TIntOperands {
    std::int32_t Left, Right;
};

TIntOperands TruncOperands(PCalcStep Step) {
    const std::int32_t a = detail::TruncToInt32(*Step->Arg1);
    const std::int32_t b = detail::TruncToInt32(*Step->Arg2);
    if (b == 0) detail::RaiseDivByZero();
    if (a == INT32_MIN && b == -1) detail::RaiseIntOverflow();
    return {a, b};
}

}  // namespace

void StepModulo(PCalcStep Step) {
    const auto [a, b] = TruncOperands(Step);
    *Step->Dest = a % b;  // C++ truncates toward zero: the remainder has the sign of a
}

void StepIntDivide(PCalcStep Step) {
    const auto [a, b] = TruncOperands(Step);
    *Step->Dest = a / b;
}

namespace {

// Extended-precision repeated squaring; an intermediate beyond the extended range overflows as
// the trapping unit would report it.
long double ExtendedIntegerPower(long double Base, std::int32_t N) {
    if (N == 0) return 1;
    const bool baseInfinite = IsInfinite(Base);
    std::uint32_t m = N < 0 ? 0u - static_cast<std::uint32_t>(N) : static_cast<std::uint32_t>(N);
    long double r = 1, p = Base;
    for (;;) {
        const bool bit = m & 1u;
        m >>= 1;
        if (bit) {
            r *= p;
            if (IsInfinite(r) && !baseInfinite) detail::RaiseOverflow();
        }
        if (m == 0) break;
        p *= p;
        if (IsInfinite(p) && !baseInfinite) detail::RaiseOverflow();
    }
    if (N < 0) {
        if (r == 0) detail::RaiseZeroDivide();
        r = 1 / r;
    }
    return r;
}

}  // namespace

double IntegerPower(long double Base, std::int32_t N) {
    return StoreResult(ExtendedIntegerPower(Base, N), IsInfinite(Base));
}

double RealPower(double Base, double X) {
    if (X == 0) return 1;
    if (Base == 0 && X > 0) return 0;
    if (X == std::trunc(X) && std::fabs(X) <= 2147483647.0)
        return IntegerPower(Base, static_cast<std::int32_t>(X));
    if (Base < 0) detail::RaiseInvalidOp();
    if (Base == 0) detail::RaiseZeroDivide();
    // e^(x·ln b): x·ln b is infinite or 0·∞ exactly when an operand is infinite, and the
    // exponential of either is an invalid operation.
    if (IsInfinite(X) || IsInfinite(Base)) detail::RaiseInvalidOp();
    // The exponential and the logarithm are transcendental, so their last bit is the library's:
    // the double pow evaluates e^(x·ln b) with an extra-precise product inside, at least as
    // closely as the extended formula and several times faster. Overflow is the only fault left.
    const double result = std::pow(Base, X);
    if (std::isinf(result)) detail::RaiseOverflow();
    return result;
}

void StepIntPower(PCalcStep Step) {
    const std::int32_t n = detail::TruncToInt32(*Step->Arg2);
    *Step->Dest = IntegerPower(*Step->Arg1, n);
}

void StepPower(PCalcStep Step) { *Step->Dest = RealPower(*Step->Arg1, *Step->Arg2); }

void StepSquare(PCalcStep Step) {
    const double a = *Step->Arg1;
    const double square = a * a;
    if (__builtin_expect(detail::ProductIsExact(a, a, square), 1)) {
        *Step->Dest = square;
        return;
    }
    ExtendedSquare(Step);
}

void StepCube(PCalcStep Step) {
    const double a = *Step->Arg1;
    const long double extended = a;
    detail::StoreChecked(Step->Dest, extended * extended * extended, a, 0);
}

void StepFourthPower(PCalcStep Step) {
    const double a = *Step->Arg1;
    const long double square = static_cast<long double>(a) * a;
    detail::StoreChecked(Step->Dest, square * square, a, 0);
}

TStepProc RoutineOfKind(TStepKind Kind) noexcept {
    static constexpr TStepProc routines[] = {
        StepNone,     StepNone,   StepNegate, StepAdd,         StepSubtract,
        StepMultiply, StepDivide, StepModulo, StepIntDivide,   StepIntPower,
        StepPower,    StepSquare, StepCube,   StepFourthPower,
    };
    return Kind <= skFourthPower ? routines[Kind] : nullptr;
}

void BindSteps(PCalcStep First) noexcept {
    for (PCalcStep step = First; step; step = step->Next)
        if (step->Kind <= skFourthPower) step->Proc = RoutineOfKind(step->Kind);
}

long double EvaluateSteps(PCalcStep First) {
    if (!First) return 0;
    PCalcStep step = First, last = First;
    do {
        step->Proc(step);
        last = step;
        step = step->Next;
    } while (step);
    return *last->Dest;
}

void ReleaseStepList(PCalcStep First,
                     const std::vector<const double*>& SortedVariableCells) noexcept {
    auto isVariable = [&](const double* cell) {
        return std::binary_search(SortedVariableCells.begin(), SortedVariableCells.end(), cell);
    };
    for (PCalcStep step = First; step;) {
        // Cells shared with later steps are forgotten there, so each is freed once, here.
        for (PCalcStep later = step->Next; later; later = later->Next) {
            for (double** field : {&later->Arg1, &later->Arg2, &later->Dest})
                if (*field &&
                    (*field == step->Arg1 || *field == step->Arg2 || *field == step->Dest))
                    *field = nullptr;
        }
        for (double** field : {&step->Arg1, &step->Arg2, &step->Dest})
            if (*field && isVariable(*field)) *field = nullptr;
        if (step->Dest && step->Dest != step->Arg2 && step->Dest != step->Arg1) delete step->Dest;
        if (step->Arg2 && step->Arg2 != step->Arg1) delete step->Arg2;
        delete step->Arg1;
        PCalcStep next = step->Next;
        delete step;
        step = next;
    }
}

}  // namespace quenmar
