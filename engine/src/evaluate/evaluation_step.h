#pragma once

#include "evaluate/step_block.h"

namespace quenmar {

struct TEvaluationResult;

// A routine of the evaluation form: performs its step (or its two steps), stores their Dest
// cells and returns the value it stored last with the step to run next. Previous is the value
// the routine before returned, so a step that reads that result takes it from a register instead
// of waiting for the cell to be written and read back.
using TEvaluationProc = TEvaluationResult (*)(const TEvaluationStep& Step, double Previous);

struct TEvaluationResult {
    double Value;
    const TEvaluationStep* Next;
};

// The evaluation form of one step of a block.
struct TEvaluationStep {
    const double* Arg1 = nullptr;
    const double* Arg2 = nullptr;
    double* Dest = nullptr;
    TEvaluationProc Proc = nullptr;
    // The step it stands for: rare cases run its own routine.
    PCalcStep Step = nullptr;
};

namespace detail {

// Where a routine takes its operands from: both cells, or the previous step's result for the
// first or the second one. The values index the routine tables.
enum TSources { kFromCells, kFirstFromPrevious, kSecondFromPrevious };

// Whether this processor has the fused multiply-add that the quicker routines use.
bool HasFusedMultiplyAdd();

// The evaluation routine for one bound step: a specialised one for the operators, the square
// root and real powers, the step's own routine otherwise. Fused selects the routines built on
// the fused multiply-add; it must only be true when HasFusedMultiplyAdd() is.
TEvaluationProc EvaluationRoutine(const TCalcStep& Step, TSources Sources, bool Fused);

// Fills the block's evaluation form from its bound steps; with Fused, a step whose result the
// next one reads may share one routine with it.
void PrepareEvaluation(TStepBlock& Block, bool Fused);

}  // namespace detail
}  // namespace quenmar
