// Routines for two steps at once: one call instead of two, and where the second step reads the
// first one's result, it takes it from a register. Each step keeps its own test and fault; when
// the first one needs its own routine, the pair stops there and the second step runs from its
// own entry.
#include <array>
#include <tuple>
#include <utility>

#include "evaluate/evaluation_operations.h"
#include "functions/function_table.h"

namespace quenmar::detail {
namespace {

template <class TFirst, TSources FirstSources, class TSecond, TSources SecondSources>
QUENMAR_FUSED_TARGET TEvaluationResult FusedPair(const TEvaluationStep& Step, double Previous) {
    const double a = FirstOperand<TFirst, FirstSources>(Step, Previous);
    const double b = SecondOperand<TFirst, FirstSources>(Step, Previous);
    const double first = TFirst::Apply(a, b);
    if (__builtin_expect(!TFirst::FusedExact(a, b, first), 0))
        return {RunOwnRoutine(Step), &Step + 1};
    *Step.Dest = first;
    const TEvaluationStep& next = (&Step)[1];
    const double c = FirstOperand<TSecond, SecondSources>(next, first);
    const double d = SecondOperand<TSecond, SecondSources>(next, first);
    const double second = TSecond::Apply(c, d);
    if (__builtin_expect(!TSecond::FusedExact(c, d, second), 0))
        return {RunOwnRoutine(next), &Step + 2};
    *next.Dest = second;
    return {second, &Step + 2};
}

using TOperations =
    std::tuple<TAddition, TSubtraction, TMultiplication, TDivision, TRealPower, TSquaring, TRoot>;
constexpr int kOperations = std::tuple_size_v<TOperations>;
constexpr int kSourceKinds = 3;

// The operation's place in TOperations, -1 when it has no pair routines.
int OperationIndex(const TCalcStep& Step) {
    switch (Step.Kind) {
        case skAdd:
            return 0;
        case skSubtract:
            return 1;
        case skMultiply:
            return 2;
        case skDivide:
            return 3;
        case skPower:
            return 4;
        case skSquare:
            return 5;
        case skFunction1:
            return Step.Function == fnSqrt ? 6 : -1;
        default:
            return -1;
    }
}

template <int First, int FirstSources, int Second, int SecondSources>
constexpr TEvaluationProc PairAt() {
    using TFirst = std::tuple_element_t<First, TOperations>;
    using TSecond = std::tuple_element_t<Second, TOperations>;
    // A one-argument step has no second operand to read the previous result as.
    if constexpr ((TFirst::kArity == 1 && FirstSources == kSecondFromPrevious) ||
                  (TSecond::kArity == 1 && SecondSources == kSecondFromPrevious))
        return nullptr;
    else
        return FusedPair<TFirst, TSources(FirstSources), TSecond, TSources(SecondSources)>;
}

template <std::size_t... I>
constexpr auto PairTable(std::index_sequence<I...>) {
    constexpr int perFirst = kSourceKinds * kOperations * kSourceKinds;
    constexpr int perSources = kOperations * kSourceKinds;
    return std::array<TEvaluationProc, sizeof...(I)>{
        PairAt<I / perFirst, I / perSources % kSourceKinds, I / kSourceKinds % kOperations,
               I % kSourceKinds>()...};
}

constexpr auto kPairs =
    PairTable(std::make_index_sequence<kOperations * kSourceKinds * kOperations * kSourceKinds>{});

}  // namespace

TEvaluationProc FusedPairRoutine(const TCalcStep& First, TSources FirstSources,
                                 const TCalcStep& Second, TSources SecondSources) {
    const int first = OperationIndex(First), second = OperationIndex(Second);
    if (first < 0 || second < 0) return nullptr;
    return kPairs[((first * kSourceKinds + FirstSources) * kOperations + second) * kSourceKinds +
                  SecondSources];
}

}  // namespace quenmar::detail
