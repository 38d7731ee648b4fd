// The evaluation routines of single steps. The operators, the square root and real powers take
// the plain double operation and keep it when the test of their kind shows it has the bits of the
// extended one; otherwise, and for every fault, they run the step's own routine.
#include "evaluate/evaluation_operations.h"
#include "functions/function_table.h"

namespace quenmar::detail {

double RunOwnRoutine(const TEvaluationStep& Step) {
    Step.Step->Proc(Step.Step);
    return *Step.Dest;
}

namespace {

// Function steps and the operators without a quicker form.
TEvaluationResult OwnRoutine(const TEvaluationStep& Step, double) {
    return {RunOwnRoutine(Step), &Step + 1};
}

// Variables and constants: the value is already in the cell.
TEvaluationResult CellValue(const TEvaluationStep& Step, double) { return {*Step.Dest, &Step + 1}; }

// One step: the plain operation, kept when the test of its kind passes (the fused test when
// Fused, inlined into a routine compiled for that instruction).
template <class TOperation, TSources Sources, bool Fused>
[[gnu::always_inline]] inline TEvaluationResult RunSingle(const TEvaluationStep& Step,
                                                          double Previous) {
    const double a = FirstOperand<TOperation, Sources>(Step, Previous);
    const double b = SecondOperand<TOperation, Sources>(Step, Previous);
    const double result = TOperation::Apply(a, b);
    const bool exact =
        Fused ? TOperation::FusedExact(a, b, result) : TOperation::Exact(a, b, result);
    if (__builtin_expect(exact, 1)) {
        *Step.Dest = result;
        return {result, &Step + 1};
    }
    return {RunOwnRoutine(Step), &Step + 1};
}

template <class TOperation, TSources Sources>
TEvaluationResult Single(const TEvaluationStep& Step, double Previous) {
    return RunSingle<TOperation, Sources, false>(Step, Previous);
}

template <class TOperation, TSources Sources>
QUENMAR_FUSED_TARGET TEvaluationResult FusedSingle(const TEvaluationStep& Step, double Previous) {
    return RunSingle<TOperation, Sources, true>(Step, Previous);
}

template <class TOperation>
TEvaluationProc SingleRoutine(TSources Sources, bool Fused) {
    static constexpr TEvaluationProc plain[] = {Single<TOperation, kFromCells>,
                                                Single<TOperation, kFirstFromPrevious>,
                                                Single<TOperation, kSecondFromPrevious>};
    static constexpr TEvaluationProc fused[] = {FusedSingle<TOperation, kFromCells>,
                                                FusedSingle<TOperation, kFirstFromPrevious>,
                                                FusedSingle<TOperation, kSecondFromPrevious>};
    if (TOperation::kArity == 1 && Sources == kSecondFromPrevious) Sources = kFromCells;
    return (Fused ? fused : plain)[Sources];
}

// The quicker routine of a function by its identity; the step's own routine for the others and
// for the functions parsers add.
TEvaluationProc FunctionRoutine(std::uint32_t Function, TSources Sources, bool Fused) {
    switch (Function) {
        case fnSqrt:
            return SingleRoutine<TRoot>(Sources, Fused);
        case fnSin:
            return SingleRoutine<TSine>(Sources, Fused);
        case fnCos:
            return SingleRoutine<TCosine>(Sources, Fused);
        case fnTan:
            return SingleRoutine<TTangent>(Sources, Fused);
        case fnArcTan:
            return SingleRoutine<TArcTangent>(Sources, Fused);
        case fnExp:
            return SingleRoutine<TExponential>(Sources, Fused);
        case fnLn:
            return SingleRoutine<TNaturalLog>(Sources, Fused);
        case fnLog10:
            return SingleRoutine<TDecimalLog>(Sources, Fused);
        case fnLog2:
            return SingleRoutine<TBinaryLog>(Sources, Fused);
        case fnAbs:
            return SingleRoutine<TAbsolute>(Sources, Fused);
        case fnMax:
            return SingleRoutine<TMaximum>(Sources, Fused);
        case fnMin:
            return SingleRoutine<TMinimum>(Sources, Fused);
        default:
            break;
    }
    return OwnRoutine;
}

}  // namespace

bool HasFusedMultiplyAdd() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("fma") != 0;
    }();
    return available;
#else
    return false;
#endif
}

TEvaluationProc EvaluationRoutine(const TCalcStep& Step, TSources Sources, bool Fused) {
    switch (Step.Kind) {
        case skVariable:
        case skConstant:
            return CellValue;
        case skNegate:
            return SingleRoutine<TNegation>(Sources, Fused);
        case skAdd:
            return SingleRoutine<TAddition>(Sources, Fused);
        case skSubtract:
            return SingleRoutine<TSubtraction>(Sources, Fused);
        case skMultiply:
            return SingleRoutine<TMultiplication>(Sources, Fused);
        case skDivide:
            return SingleRoutine<TDivision>(Sources, Fused);
        case skSquare:
            return SingleRoutine<TSquaring>(Sources, Fused);
        case skPower:
            return SingleRoutine<TRealPower>(Sources, Fused);
        case skFunction1:
        case skFunction2:
            return FunctionRoutine(Step.Function, Sources, Fused);
        default:
            break;
    }
    return OwnRoutine;
}

}  // namespace quenmar::detail
