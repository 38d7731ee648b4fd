// The evaluation form of a block: one entry per step, each with the routine that suits its kind
// and where its operands come from, run by a loop that passes each result on in a register.
#include "evaluate/evaluation_operations.h"

namespace quenmar {

void TEvaluationStepsDelete::operator()(TEvaluationStep* Steps) const noexcept { delete[] Steps; }

namespace detail {

namespace {

// Which operand of Step the previous step's result is. Both at once cannot happen (one cell read
// twice is a square, which has one argument); reading the cells is then right.
TSources SourcesAfter(const TCalcStep& Step, const double* PreviousDest) {
    const bool first = PreviousDest && Step.Arg1 == PreviousDest;
    const bool second = PreviousDest && Step.Arg2 == PreviousDest;
    if (first == second) return kFromCells;
    return first ? kFirstFromPrevious : kSecondFromPrevious;
}

}  // namespace

void PrepareEvaluation(TStepBlock& Block, bool Fused) {
    TEvaluationStep* program = Block.Program.get();
    const double* previousDest = nullptr;
    for (std::size_t i = 0; i < Block.Count; ++i) {
        TCalcStep& step = Block.Steps[i];
        program[i] = {step.Arg1, step.Arg2, step.Dest,
                      EvaluationRoutine(step, SourcesAfter(step, previousDest), Fused), &step};
        previousDest = step.Dest;
    }
    if (!Fused) return;
    // Pairs of neighbours from the front: the loop then jumps from a pair's first entry to the one
    // after its second, whose routine stays for the rare case where the first step needs its own.
    for (std::size_t i = 0; i + 1 < Block.Count;) {
        const TCalcStep& first = Block.Steps[i];
        const TCalcStep& second = Block.Steps[i + 1];
        const TSources firstSources = SourcesAfter(first, i ? Block.Steps[i - 1].Dest : nullptr);
        const TSources secondSources = SourcesAfter(second, first.Dest);
        const TEvaluationProc pair = FusedPairRoutine(first, firstSources, second, secondSources);
        if (!pair) {
            ++i;
            continue;
        }
        program[i].Proc = pair;
        i += 2;
    }
}

}  // namespace detail

}  // namespace quenmar
