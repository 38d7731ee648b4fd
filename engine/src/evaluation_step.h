#pragma once

#include "quenmar/step_list.h"

namespace quenmar {

// A routine of the evaluation form: performs one step, stores Dest and returns what it stored.
// Previous is what the step before returned, so a step that reads that result takes it from a
// register instead of waiting for the cell to be written and read back.
using TEvaluationProc = double (*)(const TEvaluationStep& Step, double Previous);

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

// Which arguments a routine takes from the previous step's result rather than from its cell.
struct TArgumentSources {
    bool Arg1IsPrevious = false;
    bool Arg2IsPrevious = false;
};

// Whether this processor has the fused multiply-add that the quicker exactness tests use.
bool HasFusedMultiplyAdd();

// The evaluation routine for a bound step: a specialised one for the operators and the square
// root, the step's own routine otherwise. Fused selects the routines built on the fused
// multiply-add; it must only be true when HasFusedMultiplyAdd() is.
TEvaluationProc EvaluationRoutine(const TCalcStep& Step, TArgumentSources Sources, bool Fused);

}  // namespace detail
}  // namespace quenmar
