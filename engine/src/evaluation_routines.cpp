// The evaluation routines of the operator steps and the square root. Each takes the plain double
// operation and keeps it when a test shows it has the bits of the extended one; otherwise, and
// for every fault, it runs the step's own routine, which decides exactly. Machines with a fused
// multiply-add get the same routines with the shorter tests built on it.
#include <cmath>

#include "evaluation_step.h"
#include "exact_double.h"
#include "functions_routines.h"

#if defined(__x86_64__) || defined(__i386__)
// Gives each step a routine specialised on its operation, its argument sources and the processor:
// EvaluationRoutine picks it by kind, through the tables in BinaryRoutine and UnaryRoutine. This
// attribute lets the compiler use fused multiply-add instructions in the marked functions alone,
// while the rest of the file still runs on processors without them. A marked function must
// therefore be called only where HasFusedMultiplyAdd() is true.
#define QUENMAR_FUSED_TARGET [[gnu::target("fma")]]
#else
#define QUENMAR_FUSED_TARGET
#endif

namespace quenmar::detail {
namespace {

// The step's routine gets only the step, not Previous, so it depends on the cells being up to
// date. Its result is read back from Dest, so that the next step receives the right Previous on
// this path too. Kept out of line so that the quick routines stay small.
[[gnu::noinline]] double RunOwnRoutine(const TEvaluationStep& Step) {
    Step.Step->Proc(Step.Step);
    return *Step.Dest;
}

// Function steps and the operators without a quicker form.
double OwnRoutine(const TEvaluationStep& Step, double) { return RunOwnRoutine(Step); }

// Variables and constants: the value is already in the cell.
double CellValue(const TEvaluationStep& Step, double) { return *Step.Dest; }

// The source is fixed at compile time, which leaves no branch at run time. With FromPrevious set
// the cell is not read at all, so Previous must equal what that cell holds.
template <bool FromPrevious>
[[gnu::always_inline]] inline double Operand(const double* Cell, double Previous) {
    return FromPrevious ? Previous : *Cell;
}

struct TAddition {
    static double Apply(double A, double B) { return A + B; }
    static bool Exact(double A, double B, double Sum) { return SumIsExact(A, B, Sum); }
    static bool FusedExact(double A, double B, double Sum) { return SumIsExact(A, B, Sum); }
};

struct TSubtraction {
    static double Apply(double A, double B) { return A - B; }
    // A - B is the same as A + (-B), and changing a sign never rounds, so the test for sums serves
    // here: 5 - 3 is checked as SumIsExact(5, -3, 2).
    static bool Exact(double A, double B, double Sum) { return SumIsExact(A, -B, Sum); }
    static bool FusedExact(double A, double B, double Sum) { return SumIsExact(A, -B, Sum); }
};

struct TMultiplication {
    static double Apply(double A, double B) { return A * B; }
    static bool Exact(double A, double B, double Product) { return ProductIsExact(A, B, Product); }
    // Forced inline so that the test is compiled inside FusedBinary, which has the fused target;
    // this function does not carry it itself.
    [[gnu::always_inline]] static bool FusedExact(double A, double B, double Product) {
        return FusedProductIsExact(A, B, Product);
    }
};

struct TDivision {
    static double Apply(double A, double B) { return A / B; }
    static bool Exact(double A, double B, double Quotient) {
        return QuotientIsExact(A, B, Quotient);
    }
    [[gnu::always_inline]] static bool FusedExact(double A, double B, double Quotient) {
        return FusedQuotientIsExact(A, B, Quotient);
    }
};

struct TNegation {
    static double Apply(double A) { return -A; }
    // Flipping the sign cannot round, so a negation never falls back to the step's own routine.
    static bool Exact(double, double) { return true; }
    static bool FusedExact(double, double) { return true; }
};

struct TSquaring {
    static double Apply(double A) { return A * A; }
    static bool Exact(double A, double Square) { return ProductIsExact(A, A, Square); }
    [[gnu::always_inline]] static bool FusedExact(double A, double Square) {
        return FusedProductIsExact(A, A, Square);
    }
};

struct TRoot {
    static double Apply(double A) { return std::sqrt(A); }
    static bool Exact(double A, double Root) { return RootIsExact(A, Root); }
    [[gnu::always_inline]] static bool FusedExact(double A, double Root) {
        return FusedRootIsExact(A, Root);
    }
};

// Both operands are read before Dest is written, so Dest may be one of the argument cells. Dest is
// stored even though the value is also returned: a later step may read the cell, and so may a
// fallback that cannot see Previous. When the test fails nothing has been stored yet, and the
// step's own routine starts from unchanged arguments.
template <class TOperation, bool Previous1, bool Previous2>
double Binary(const TEvaluationStep& Step, double Previous) {
    const double a = Operand<Previous1>(Step.Arg1, Previous);
    const double b = Operand<Previous2>(Step.Arg2, Previous);
    const double result = TOperation::Apply(a, b);
    if (__builtin_expect(TOperation::Exact(a, b, result), 1)) {
        *Step.Dest = result;
        return result;
    }
    return RunOwnRoutine(Step);
}

// A separate template from Binary because the target applies to a whole function. Apart from that
// only the test differs.
template <class TOperation, bool Previous1, bool Previous2>
QUENMAR_FUSED_TARGET double FusedBinary(const TEvaluationStep& Step, double Previous) {
    const double a = Operand<Previous1>(Step.Arg1, Previous);
    const double b = Operand<Previous2>(Step.Arg2, Previous);
    const double result = TOperation::Apply(a, b);
    if (__builtin_expect(TOperation::FusedExact(a, b, result), 1)) {
        *Step.Dest = result;
        return result;
    }
    return RunOwnRoutine(Step);
}

template <class TOperation, bool Previous1>
double Unary(const TEvaluationStep& Step, double Previous) {
    const double a = Operand<Previous1>(Step.Arg1, Previous);
    const double result = TOperation::Apply(a);
    if (__builtin_expect(TOperation::Exact(a, result), 1)) {
        *Step.Dest = result;
        return result;
    }
    return RunOwnRoutine(Step);
}

template <class TOperation, bool Previous1>
QUENMAR_FUSED_TARGET double FusedUnary(const TEvaluationStep& Step, double Previous) {
    const double a = Operand<Previous1>(Step.Arg1, Previous);
    const double result = TOperation::Apply(a);
    if (__builtin_expect(TOperation::FusedExact(a, result), 1)) {
        *Step.Dest = result;
        return result;
    }
    return RunOwnRoutine(Step);
}

// The flags index the tables as 0 or 1, so the order of the entries must match the template
// arguments: with only Arg2IsPrevious set and Fused false, plain[0][1] is Binary<TOperation,
// false, true>. Both flags set covers a step that uses the previous result twice.
template <class TOperation>
TEvaluationProc BinaryRoutine(TArgumentSources Sources, bool Fused) {
    static constexpr TEvaluationProc plain[2][2] = {
        {Binary<TOperation, false, false>, Binary<TOperation, false, true>},
        {Binary<TOperation, true, false>, Binary<TOperation, true, true>}};
    static constexpr TEvaluationProc fused[2][2] = {
        {FusedBinary<TOperation, false, false>, FusedBinary<TOperation, false, true>},
        {FusedBinary<TOperation, true, false>, FusedBinary<TOperation, true, true>}};
    return (Fused ? fused : plain)[Sources.Arg1IsPrevious][Sources.Arg2IsPrevious];
}

// Arg2IsPrevious is ignored, as these steps read Arg1 alone.
template <class TOperation>
TEvaluationProc UnaryRoutine(TArgumentSources Sources, bool Fused) {
    static constexpr TEvaluationProc plain[2] = {Unary<TOperation, false>,
                                                 Unary<TOperation, true>};
    static constexpr TEvaluationProc fused[2] = {FusedUnary<TOperation, false>,
                                                 FusedUnary<TOperation, true>};
    return (Fused ? fused : plain)[Sources.Arg1IsPrevious];
}

}  // namespace

bool HasFusedMultiplyAdd() {
#if defined(__x86_64__) || defined(__i386__)
    // The processor is asked once, on the first call; later calls return the stored answer. The
    // explicit init makes the query valid even during static initialisation.
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("fma") != 0;
    }();
    return available;
#else
    return false;
#endif
}

TEvaluationProc EvaluationRoutine(const TCalcStep& Step, TArgumentSources Sources, bool Fused) {
    switch (Step.Kind) {
        // Nothing is computed, but the cell's value is returned so that the next step can take it
        // as Previous.
        case skVariable:
        case skConstant:
            return CellValue;
        case skNegate:
            return UnaryRoutine<TNegation>(Sources, Fused);
        case skAdd:
            return BinaryRoutine<TAddition>(Sources, Fused);
        case skSubtract:
            return BinaryRoutine<TSubtraction>(Sources, Fused);
        case skMultiply:
            return BinaryRoutine<TMultiplication>(Sources, Fused);
        case skDivide:
            return BinaryRoutine<TDivision>(Sources, Fused);
        case skSquare:
            return UnaryRoutine<TSquaring>(Sources, Fused);
        case skFunction1:
            // The kind says only that it is a function of one argument, so the routine's address
            // tells the root from the others. A step with StepSin, for instance, leaves the switch
            // and gets OwnRoutine.
            if (Step.Proc == StepSqrt) return UnaryRoutine<TRoot>(Sources, Fused);
            break;
        default:
            break;
    }
    // OwnRoutine ignores Sources and works for whatever Proc the step has, so a kind without a
    // case here still evaluates, only without the quick path.
    return OwnRoutine;
}

}  // namespace quenmar::detail
